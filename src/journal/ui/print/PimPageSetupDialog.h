// The Page Setup sheet of the journal window: the paper, its orientation and
// the scale the days print at. It works the same for every printer, the PDF
// file included; the margins are the journal's own and are not offered.
#pragma once

#include <QDialog>
#include <QList>
#include <QPageLayout>
#include <QPageSize>

class QButtonGroup;
class QComboBox;
class QPrinter;
class QRadioButton;
class QSpinBox;

class PimPageSetupDialog : public QDialog {
public:
    // Shows `layout` and `scale` (0.5 to 2) with `papers` to choose from;
    // the layout's own paper is offered too when it is not among them.
    PimPageSetupDialog(const QPageLayout& layout, double scale, const QList<QPageSize>& papers,
                       QWidget* parent = nullptr);

    // The layout chosen: the paper and orientation of the controls with the
    // margins of the layout the dialog was given.
    QPageLayout pageLayout() const;
    // The scale chosen, 0.5 to 2.
    double scale() const;

    QComboBox* paperBox() const { return m_paper; }
    QRadioButton* portraitButton() const { return m_portrait; }
    QRadioButton* landscapeButton() const { return m_landscape; }
    QSpinBox* scaleBox() const { return m_scale; }

    // The papers to offer for `printer`: what a system printer says it takes,
    // else (the PDF file, a printer that says nothing) the common papers.
    static QList<QPageSize> papersForPrinter(const QPrinter& printer);

private:
    QList<QPageSize> m_papers;
    QMarginsF m_margins;
    QComboBox* m_paper;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
    QButtonGroup* m_orientation;
    QSpinBox* m_scale;
};
