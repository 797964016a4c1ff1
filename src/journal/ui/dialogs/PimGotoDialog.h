// The Go to Date dialog of the journal window: it asks for a date from
// 1 January 1900 to 31 December 2100, starting at a given day, and hands the
// chosen day back. The date is shown in the journal's English form and may
// be typed section by section or whole (PimDateEdit). Its help button opens
// the guide's chapter on going to a day.
#pragma once

#include <QDialog>

#include <cstdint>

class PimDateEdit;
class QDate;
class QPushButton;

class PimGotoDialog : public QDialog {
    Q_OBJECT
public:
    // Runs the dialog modally, centred on `parent`, starting at `day`: the
    // chosen day on OK; 0 on Cancel.
    static int32_t getGotoDay(int32_t day, QWidget* parent = nullptr);

    explicit PimGotoDialog(QWidget* parent = nullptr);

    QDate date() const;
    void setDate(const QDate& date);
    PimDateEdit* dateEdit() const { return m_dateEdit; }
    QPushButton* helpButton() const { return m_helpButton; }

    // OK takes a date typed whole; one that names no date keeps the dialog
    // open with the text selected.
    void accept() override;

private:
    PimDateEdit* m_dateEdit = nullptr;
    QPushButton* m_helpButton = nullptr;
};
