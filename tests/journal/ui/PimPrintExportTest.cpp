#include "PimWindowController.h"

#include "DateEntryList.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "PimDayContainerView.h"
#include "PimFields.h"
#include "PimJournalExport.h"
#include "PimJournalWindow.h"
#include "PimPrefController.h"
#include "PimViewModes.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

class PrintExport : public JournalApp {
protected:
    void SetUp() override {
        JournalApp::SetUp();
        ASSERT_TRUE(startWithEmptyJournal());
        ASSERT_TRUE(m_files.isValid());
    }

    static PimDateEntry& add(int32_t day) {
        return dateEntries().insert(std::make_unique<PimDateEntry>(day));
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Twenty days of March 2021 with texts of different lengths, shown in
    // the year view.
    static void showTwentyDays() {
        for (int32_t day = 20210301; day <= 20210320; ++day) {
            PimDateEntry& entry = add(day);
            entry.setValue(QStringLiteral("Soup and bread %1").arg(day % 100), kFieldLunch);
            entry.setValue(
                QString(QStringLiteral("A long walk by the river. ")).repeated(day % 7 * 6),
                kFieldEvents);
        }
        g_dayIndex = 20210310;
        controller().setView(kViewYear);
        ASSERT_EQ(controller().dayIndexes().size(), 20);
    }
    QString path(const char* name) const { return m_files.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_files;
};

// Two entries with values, a picture, user field names and an anniversary,
// against the text written by hand.
TEST_F(PrintExport, ExportIsTheHandMadeTextInEitherLayout) {
    PimDateEntry& first = add(20230704);
    first.setValue(QStringLiteral("Hot dogs"), kFieldLunch);
    PimDateEntry& second = add(20230705);
    second.setValue(QStringLiteral("Home"), kFieldHome);
    second.setValue(QStringLiteral("Dentist\nBarber"), kFieldAppointments);
    second.setValue(QStringLiteral("First steps"), kFieldMilestones);
    second.setValue(QStringLiteral("Blue Öyster Cult"), kFieldConcerts);
    second.setValue(QStringLiteral("Toast"), kFieldBreakfast);
    second.setImagePath(QStringLiteral("/tmp/none.jpg"));
    g_anniversaries.insert(705, QStringLiteral("Mum's birthday"));
    g_fieldNames = QStringList(kJournalFieldCount, QString());
    g_fieldNames[kFieldLunch] = QStringLiteral("Midday");

    const QByteArray expected = "Date\t2023 July 4\n"
                                "Midday\tHot dogs\n"
                                "\n"
                                "Date\t2023 July 5\n"
                                "Home\tHome\n"
                                "Milestones\tFirst steps\n"
                                "Appointments\tDentist\nBarber\n"
                                "Anniversaries\tMum's birthday\n"
                                "Concerts\tBlue \xC3\x96yster Cult\n"
                                "Breakfast\tToast\n"
                                "\n";
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact);
        g_compactLayout = compact;
        EXPECT_EQ(JournalExportText(dateEntries()), expected);
        ASSERT_TRUE(controller().writeExport(path("export.txt")));
        EXPECT_EQ(read(path("export.txt")), expected);
    }
    g_compactLayout = false;
    EXPECT_TRUE(m_alerts.messages.isEmpty());
}

TEST_F(PrintExport, AFailedExportLeavesTheOldFileAsItWas) {
    for (int32_t day = 20210301; day <= 20210320; ++day)
        add(day).setValue(QStringLiteral("Soup and bread"), kFieldLunch);
    const QByteArray old = "the export of last year\n";
    write(path("old.txt"), old);
    {
        // Files may grow to 64 bytes: the export's write fails partway.
        const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        small.rlim_cur = 64;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = controller().writeExport(path("old.txt"));
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousSignal);
        EXPECT_FALSE(written);
    }
    EXPECT_EQ(read(path("old.txt")), old);
    EXPECT_EQ(QDir(m_files.path()).entryList(QDir::Files), QStringList{"old.txt"});
    ASSERT_EQ(m_alerts.messages.size(), 1);
    EXPECT_EQ(m_alerts.messages.front(), QStringLiteral("Export failed"));
    EXPECT_TRUE(m_alerts.explanations.front().startsWith(
        QStringLiteral("The export file could not be created; ")));
}

TEST_F(PrintExport, ExportAsksForATextFileOnTheWindow) {
    add(20230704).setValue(QStringLiteral("Hot dogs"), kFieldLunch);
    controller().exportJournal();
    QFileDialog* dialog = controller().window()->findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"*.txt"});
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("txt"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select a name for the exported journal"));
    ASSERT_EQ(dialog->selectedFiles().size(), 1);
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().front()).completeBaseName(),
              QStringLiteral("Duderud Export"));
    dialog->setDirectory(m_files.path());
    dialog->selectFile(QStringLiteral("journal"));
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_EQ(read(path("journal.txt")), QByteArray("Date\t2023 July 4\nLunch\tHot dogs\n\n"));
}

// Renders every page of the PDF at 72 dots an inch, so a dot is a point.
QList<QImage> renderPages(const QString& file) {
    QPdfDocument document;
    if (document.load(file) != QPdfDocument::Error::None)
        return {};
    QList<QImage> pages;
    for (int page = 0; page < document.pageCount(); ++page)
        pages.append(document.render(page, document.pagePointSize(page).toSize()));
    return pages;
}

// The smallest rectangle holding every dot that is not white, the page
// laid on white paper.
QRect inkBounds(const QImage& page) {
    QImage image(page.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).drawImage(0, 0, page);
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(line[x]) < 250)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

TEST_F(PrintExport, TwentyDaysPrintOnTheirPagesInsideTheMargins) {
    showTwentyDays();
    PimPrefController::sharedInstance().printInfo().setMargins(QMarginsF(5, 5, 5, 5));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path("days.pdf"));
    const int printed = controller().printDays(printer);
    if (qEnvironmentVariableIsSet("DUDERUD_KEEP_PDF"))
        QFile::copy(path("days.pdf"), qEnvironmentVariable("DUDERUD_KEEP_PDF"));

    PimDayContainerView pages;
    pages.setWindowController(&controller());
    pages.setPrinting(true);
    const QPageLayout& info = PimPrefController::sharedInstance().printInfo();
    EXPECT_EQ(info.margins(QPageLayout::Point), QMarginsF(54, 54, 54, 54));
    const int expected = pages.knowsPageRange(info, 1).count;
    ASSERT_GT(expected, 1);
    EXPECT_EQ(printed, expected);

    const QList<QImage> rendered = renderPages(path("days.pdf"));
    ASSERT_EQ(rendered.size(), expected);
    for (const QImage& page : rendered) {
        const QRect ink = inkBounds(page);
        ASSERT_FALSE(ink.isEmpty());
        const QRect inside = QRect(QPoint(0, 0), page.size()).adjusted(53, 53, -53, -53);
        EXPECT_TRUE(inside.contains(ink))
            << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    }
}

TEST_F(PrintExport, PageSetupKeepsPaperAndOrientationWhilePrintingKeepsTheMargins) {
    showTwentyDays();
    QPageLayout& info = PimPrefController::sharedInstance().printInfo();
    controller().runPageLayout();
    auto* dialog = controller().window()->findChild<QPageSetupDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // What the dialog's controls set, on the printer it edits.
    dialog->printer()->setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape,
                                                 QMarginsF(20, 20, 20, 20), QPageLayout::Point));
    dialog->accept();
    EXPECT_EQ(info.pageSize().id(), QPageSize::A5);
    EXPECT_EQ(info.orientation(), QPageLayout::Landscape);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path("a5.pdf"));
    ASSERT_GT(controller().printDays(printer), 0);
    EXPECT_EQ(info.pageSize().id(), QPageSize::A5);
    EXPECT_EQ(info.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(info.margins(QPageLayout::Point), QMarginsF(54, 54, 54, 54));
    QPdfDocument document;
    ASSERT_EQ(document.load(path("a5.pdf")), QPdfDocument::Error::None);
    const QSizeF a5 = QPageSize(QPageSize::A5).size(QPageSize::Point);
    EXPECT_NEAR(document.pagePointSize(0).width(), a5.height(), 1);
    EXPECT_NEAR(document.pagePointSize(0).height(), a5.width(), 1);
}

} // namespace
