/*
 * Builds the page setup dialog and reads the user's choices back from it. papersForPrinter
 * supplies the list of papers. The constructor looks for the layout's paper in that list, puts it
 * at the front when it is missing, fills the controls and keeps the layout's margins as they are.
 * pageLayout and scale read the controls afterwards, and the combo box index points into the same
 * list the box was filled from.
 */
#include "print/PimPageSetupDialog.h"

#include "HelpTopics.h"
#include "PimPageLayout.h"
#include "dialogs/PimDialogButtons.h"
#include "dialogs/PimHelp.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Two custom sizes are the same paper when their sizes in points are equal. In every other case
// the ids decide, so a custom size never matches a named paper.
bool samePaper(const QPageSize& a, const QPageSize& b) {
    if (a.id() != QPageSize::Custom || b.id() != QPageSize::Custom)
        return a.id() == b.id();
    return a.size(QPageSize::Point) == b.size(QPageSize::Point);
}

QString paperName(const QPageSize& paper) {
    const QSizeF points = paper.size(QPageSize::Point);
    // A custom or unnamed paper is labelled by its size rounded to whole points, so 595.3 by 841.9
    // reads "595 by 842 points".
    if (paper.id() == QPageSize::Custom || paper.name().isEmpty())
        return QObject::tr("%1 by %2 points")
            .arg(std::round(points.width()))
            .arg(std::round(points.height()));
    return paper.name();
}

} // namespace

QList<QPageSize> PimPageSetupDialog::papersForPrinter(const QPrinter& printer) {
    // Only a native printer is asked for its sizes. For PDF output, or a printer that reports
    // none, the fixed list of common papers below is used.
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        const QList<QPageSize> supported = QPrinterInfo(printer).supportedPageSizes();
        if (!supported.isEmpty())
            return supported;
    }
    QList<QPageSize> papers;
    for (const QPageSize::PageSizeId id :
         {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::A6, QPageSize::B5,
          QPageSize::Letter, QPageSize::Legal, QPageSize::Executive, QPageSize::Tabloid})
        papers.append(QPageSize(id));
    return papers;
}

PimPageSetupDialog::PimPageSetupDialog(const QPageLayout& layout, double scale,
                                       const QList<QPageSize>& papers, QWidget* parent)
    : QDialog(parent), m_papers(papers), m_margins(layout.margins(QPageLayout::Point)) {
    setWindowTitle(tr("Page Setup"));

    const QPageSize& current = layout.pageSize();
    qsizetype chosen = -1;
    // The loop stops at the first match, so if the list holds duplicates the earlier one is
    // chosen.
    for (qsizetype i = 0; i < m_papers.size() && chosen < 0; ++i) {
        if (samePaper(m_papers[i], current))
            chosen = i;
    }
    // An invalid current paper is not added to the list, and chosen stays -1.
    if (chosen < 0 && current.isValid()) {
        m_papers.prepend(current);
        chosen = 0;
    }
    m_paper = new QComboBox(this);
    for (const QPageSize& paper : m_papers)
        m_paper->addItem(paperName(paper));
    // When no paper was chosen, the box starts at its first item.
    m_paper->setCurrentIndex(int(std::max<qsizetype>(chosen, 0)));

    m_portrait = new QRadioButton(tr("Portrait"), this);
    m_landscape = new QRadioButton(tr("Landscape"), this);
    m_orientation = new QButtonGroup(this);
    m_orientation->addButton(m_portrait);
    m_orientation->addButton(m_landscape);
    (layout.orientation() == QPageLayout::Landscape ? m_landscape : m_portrait)->setChecked(true);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(m_portrait);
    orientation->addWidget(m_landscape);
    orientation->addStretch();

    m_scale = new QSpinBox(this);
    // The spin box counts whole percent, so the limits and the starting value are scales times
    // 100, rounded. The scale is clamped first, so 1.234 shows as 123 % and reads back as 1.23.
    m_scale->setRange(int(std::lround(kLeastPrintScale * 100)),
                      int(std::lround(kGreatestPrintScale * 100)));
    m_scale->setSingleStep(5);
    m_scale->setSuffix(QStringLiteral(" %"));
    m_scale->setValue(int(std::lround(ClampPrintScale(scale) * 100)));

    auto* form = new QFormLayout;
    form->addRow(tr("Paper size:"), m_paper);
    form->addRow(tr("Orientation:"), orientation);
    form->addRow(tr("Scale:"), m_scale);

    QDialogButtonBox* buttons = MakeDialogButtons(
        this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [] { showHelpTopic(HelpTopic::Printing); });

    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
    // With a fixed size constraint the dialog keeps the size its contents need and cannot be
    // resized.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

QPageLayout PimPageSetupDialog::pageLayout() const {
    const int at = m_paper->currentIndex();
    // An index outside the list, such as -1 from an empty box, gives a default QPageSize instead
    // of reading past the end of the list.
    const QPageSize paper = at >= 0 && at < m_papers.size() ? m_papers[at] : QPageSize();
    // The margins are given in points, the unit they were read in by the constructor, so they pass
    // through unchanged.
    return QPageLayout(paper,
                       m_landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       m_margins, QPageLayout::Point);
}

double PimPageSetupDialog::scale() const {
    // Turns percent back into a factor: 150 gives 1.5.
    return m_scale->value() / 100.0;
}
