// Printing the shown days, the page setup and the text export of the
// journal window.
#include "window/PimWindowController.h"

#include "DateEntryList.h"
#include "JournalState.h"
#include "alerts/MKAlert.h"
#include "PimPrefController.h"
#include "PimPrefSettings.h"
#include "day/PimDayView.h"
#include "list/PimDayContainerView.h"
#include "print/PimJournalExport.h"
#include "print/PimPageSetupDialog.h"
#include "window/PimJournalWindow.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSaveFile>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace {

constexpr double kPrintMargin = 54;

PimPrefController& printingPrefs() {
    return PimPrefController::sharedInstance();
}

// A tool of Qt's print preview, found by the title Qt gives it.
QAction* previewTool(const QPrintPreviewDialog& dialog, const char* title) {
    const QString text = QCoreApplication::translate("QPrintPreviewDialog", title);
    const QList<QAction*> tools = dialog.findChildren<QAction*>();
    const auto found = std::find_if(tools.begin(), tools.end(),
                                    [&text](const QAction* tool) { return tool->text() == text; });
    return found == tools.end() ? nullptr : *found;
}

// Qt's preview leaves its tools out of the Tab order and its page and zoom
// fields, its page area and the button that shows the tools a narrow window
// has no room for without names: Tab reaches every tool (Space presses it)
// and a reader hears what each part is.
void openPreviewToKeys(QPrintPreviewDialog& dialog) {
    for (QToolButton* tool : dialog.findChildren<QToolButton*>()) {
        tool->setFocusPolicy(Qt::TabFocus);
        if (tool->objectName() == QLatin1String("qt_toolbar_ext_button"))
            tool->setAccessibleName(PimWindowController::tr("More Tools"));
    }
    if (auto* preview = dialog.findChild<QPrintPreviewWidget*>()) {
        // The pages lie on a view that takes the keyboard (its arrows
        // scroll), as does the area it draws them in.
        for (QAbstractScrollArea* pages : preview->findChildren<QAbstractScrollArea*>()) {
            pages->setAccessibleName(PimWindowController::tr("Pages"));
            pages->viewport()->setAccessibleName(pages->accessibleName());
        }
    }
    const QList<QComboBox*> zooms = dialog.findChildren<QComboBox*>();
    for (QComboBox* zoom : zooms) {
        zoom->setAccessibleName(PimWindowController::tr("Zoom"));
        if (zoom->lineEdit())
            zoom->lineEdit()->setAccessibleName(zoom->accessibleName());
    }
    for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
        if (field->accessibleName().isEmpty())
            field->setAccessibleName(PimWindowController::tr("Page"));
    }
}

} // namespace

QPrinter& PimWindowController::printer() {
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

int PimWindowController::printDays(QPrinter& target) {
    // The margins are the journal's own, and they stay in the settings.
    QPageLayout& info = printingPrefs().printInfo();
    info.setUnits(QPageLayout::Point);
    info.setMargins(QMarginsF(kPrintMargin, kPrintMargin, kPrintMargin, kPrintMargin));
    target.setPageLayout(info);
    return printPages(target);
}

int PimWindowController::printPages(QPrinter& target) {
    // The paper and the orientation are the printer's as they stand; the
    // margins are the journal's.
    QPageLayout layout = target.pageLayout();
    layout.setUnits(QPageLayout::Point);
    layout.setMargins(QMarginsF(kPrintMargin, kPrintMargin, kPrintMargin, kPrintMargin));
    target.setFullPage(false);
    target.setPageLayout(layout);

    // Page Setup's scale: the days are laid out on a page that many times
    // smaller (or larger), and drawn that many times larger (or smaller).
    const double scale = printingPrefs().printScale();
    PimDayContainerView view;
    view.setWindowController(this);
    view.setPrinting(true);
    const PimPageRange range = view.knowsPageRange(layout, scale);
    if (range.count == 0)
        return 0;
    int first = range.first;
    int last = range.first + range.count - 1;
    if (target.printRange() == QPrinter::PageRange && target.fromPage() > 0) {
        first = std::max(first, target.fromPage());
        last = std::min(last, target.toPage() > 0 ? target.toPage() : last);
    }
    if (first > last)
        return 0;
    QPainter painter;
    if (!painter.begin(&target))
        return 0;
    // The program counts one point as one unit; the printer counts dots.
    const double dots = target.resolution() / 72.0 * scale;
    PimDayView::DrawState state;
    state.printing = true;
    int printed = 0;
    for (int page = first; page <= last; ++page) {
        if (printed > 0 && !target.newPage())
            break;
        const QRectF area = view.rectForPage(page);
        const QList<PimPrintedDay>& days = view.printedDays();
        for (qsizetype i = 0; i < days.size(); ++i) {
            const PimPrintedDay& day = days[i];
            // The part of the day on this page: all of it, or a run of its
            // rows when it is taller than a page.
            const double top = std::max<double>(day.y, area.top());
            const double bottom = std::min<double>(day.y + day.height, area.bottom());
            if (bottom <= top)
                continue;
            const PimDayView* dayView = view.printedDayView(i);
            if (!dayView)
                continue;
            const QRectF part(0, top - day.y, area.width(), bottom - top);
            painter.save();
            painter.scale(dots, dots);
            painter.translate(0, day.y - area.top());
            painter.setClipRect(part);
            dayView->drawDay(painter, part, state);
            painter.restore();
        }
        ++printed;
    }
    painter.end();
    return printed;
}

void PimWindowController::printJournal() {
    if (showingMonths())
        return;
    QPrinter& target = printer();
    target.setPageLayout(printingPrefs().printInfo());
    auto* dialog = new QPrintDialog(&target, m_window.get());
    // A printer or a PDF file. The scale is Page Setup's: Qt's dialog has none.
    dialog->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                       QAbstractPrintDialog::PrintShowPageSize |
                       QAbstractPrintDialog::PrintCollateCopies);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    resetNewEntryWithDisplay(false);
    target.setDocName(QCoreApplication::applicationName());
    connect(dialog, &QDialog::accepted, this, [this, &target] {
        // Paper and orientation as chosen in the dialog, kept for the next time.
        keepPrinterPaper(target);
        printDays(target);
    });
    dialog->open();
}

void PimWindowController::keepPrinterPaper(const QPrinter& target) {
    QPageLayout info = printingPrefs().printInfo();
    const QPageLayout chosen = target.pageLayout();
    if (info.pageSize().isEquivalentTo(chosen.pageSize()) &&
        info.orientation() == chosen.orientation())
        return;
    info.setPageSize(chosen.pageSize());
    info.setOrientation(chosen.orientation());
    printingPrefs().setPrintInfo(info);
    printingPrefs().savePreferences();
}

QPrintPreviewDialog* PimWindowController::printPreview() {
    if (showingMonths())
        return nullptr;
    QPrinter& target = printer();
    target.setPageLayout(printingPrefs().printInfo());
    target.setDocName(QCoreApplication::applicationName());
    resetNewEntryWithDisplay(false);
    auto* dialog = new QPrintPreviewDialog(&target, m_window.get());
    dialog->setWindowTitle(tr("Print Preview"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The preview and its Print button draw through the same pages as Print,
    // on the paper and in the orientation its tools (and the print dialog
    // behind its Print button) set on the printer.
    connect(dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* pages) { printPages(*pages); });
    openPreviewToKeys(*dialog);
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    // Its Page Setup is the journal's, with the scale, which works with the
    // PDF printer too; Qt's own refuses it.
    if (QAction* pageSetup = previewTool(*dialog, "Page setup"); pageSetup && preview) {
        disconnect(pageSetup, &QAction::triggered, dialog, nullptr);
        connect(pageSetup, &QAction::triggered, dialog, [this, dialog, preview, &target] {
            keepPrinterPaper(target);
            openPageSetup(dialog, [dialog, preview, &target] {
                const QPageLayout::Orientation turned = target.pageLayout().orientation();
                const bool landscape = turned == QPageLayout::Landscape;
                if (QAction* tool = previewTool(*dialog, landscape ? "Landscape" : "Portrait"))
                    tool->setChecked(true);
                // Setting the orientation draws the pages again, on the new paper too.
                preview->setOrientation(turned);
            });
        });
    }
    // What it showed last is what the next Print prints.
    connect(dialog, &QDialog::finished, this, [this, &target] { keepPrinterPaper(target); });
    dialog->open();
    return dialog;
}

void PimWindowController::runPageLayout() {
    openPageSetup(m_window.get(), {});
}

void PimWindowController::openPageSetup(QWidget* parent, std::function<void()> chosen) {
    // Qt's own page setup refuses every printer but the system's (the PDF
    // file among them), and offers margins the journal does not use.
    QPrinter& target = printer();
    auto* dialog =
        new PimPageSetupDialog(printingPrefs().printInfo(), printingPrefs().printScale(),
                               PimPageSetupDialog::papersForPrinter(target), parent);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [dialog, &target, chosen = std::move(chosen)] {
        printingPrefs().setPrintInfo(dialog->pageLayout());
        printingPrefs().setPrintScale(dialog->scale());
        printingPrefs().savePreferences();
        target.setPageLayout(printingPrefs().printInfo());
        if (chosen)
            chosen();
    });
    dialog->open();
}

void PimWindowController::exportJournal() {
    auto* dialog = new QFileDialog(m_window.get());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Select a name for the exported journal"));
    dialog->setNameFilter(QStringLiteral("*.txt"));
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->setDirectory(
        ChooserFolder(PimDirectPref::ExportFolder, QStandardPaths::DocumentsLocation));
    dialog->selectFile(tr("Duderud Export"));
    connect(dialog, &QFileDialog::fileSelected, this, [this, dialog](const QString& path) {
        dialog->hide();
        RememberChooserFolder(PimDirectPref::ExportFolder, path);
        writeExport(path);
    });
    dialog->open();
}

bool PimWindowController::writeExport(const QString& path) {
    // The chosen file is replaced only by a complete export: a failed write
    // leaves whatever was there before.
    const QByteArray text = JournalExportText(dateEntries());
    QSaveFile file(path);
    // Unbuffered, a write the disk cuts short is seen here; a buffered one
    // can be lost in the flush at commit, which would then keep a cut file.
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    for (qint64 done = 0; written && done < text.size();) {
        const qint64 step = file.write(text.constData() + done, text.size() - done);
        written = step > 0;
        done += std::max<qint64>(step, 0);
    }
    if (written)
        written = file.commit();
    const QString reason = file.errorString();
    if (!written) {
        file.cancelWriting();
        MKAlert::sharedInstance().giveAlertMessage(
            tr("Export failed"), tr("The export file could not be created; %1").arg(reason));
    }
    return written;
}
