#include "window/PimWindowController.h"

#include "DateEntryList.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "day/PimDateTextCell.h"
#include "list/PimDayContainerView.h"
#include "print/PimJournalExport.h"
#include "print/PimPageSetupDialog.h"
#include "window/PimJournalWindow.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMap>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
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
                                "Appointments\tDentist\n\tBarber\n"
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

// The printed text of a PDF in the order it was drawn, white space left
// out, as pdftotext reads it:
// all of it, or only what lies inside `inside` (in points, the same on
// every page).
QString pdfText(const QString& file, const std::optional<QRectF>& inside = std::nullopt) {
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-raw")};
    if (inside) {
        const QRect r = inside->toRect();
        arguments << QStringLiteral("-r") << QStringLiteral("72") << QStringLiteral("-x")
                  << QString::number(r.x()) << QStringLiteral("-y") << QString::number(r.y())
                  << QStringLiteral("-W") << QString::number(r.width()) << QStringLiteral("-H")
                  << QString::number(r.height());
    }
    arguments << file << QStringLiteral("-");
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), arguments);
    if (!pdftotext.waitForFinished(60000))
        return QString();
    QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// Text with its white space taken out: lines wrap wherever they must.
QString unspaced(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// The printed text of each page of a PDF, white space left out.
QStringList pdfPageTexts(const QString& file) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-q"), QStringLiteral("-raw"), file, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000))
        return {};
    QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && unspaced(pages.last()).isEmpty())
        pages.removeLast();
    for (QString& page : pages)
        page = unspaced(page);
    return pages;
}

// Whether `text` is printed whole on one page, or begins on a page and goes
// on over the next ones, as a field's text that breaks between two lines.
bool printedInOrder(const QStringList& pages, const QString& text) {
    for (qsizetype first = 0; first < pages.size(); ++first) {
        QString rest = text;
        for (qsizetype page = first; page < pages.size() && !rest.isEmpty(); ++page) {
            if (pages[page].contains(rest))
                return true;
            // The longest start of the rest on this page; the remainder goes
            // on over the next page.
            qsizetype low = 0;
            qsizetype high = rest.size();
            while (low < high) {
                const qsizetype mid = (low + high + 1) / 2;
                if (pages[page].contains(rest.left(mid)))
                    low = mid;
                else
                    high = mid - 1;
            }
            if (low == 0)
                break;
            rest = rest.mid(low);
        }
    }
    return false;
}

// Three days of December whose fields all hold long texts, the middle one
// with a picture, shown in the year view.
struct LongDays {
    QList<int32_t> days{20261213, 20261214, 20261215};
    // The text of each field of each day.
    QMap<std::pair<int32_t, int>, QString> texts;
};

LongDays fillThreeLongDays(const QString& picture) {
    static const char* words[] = {"morning", "harbour", "garden",  "letters", "market", "rainy",
                                  "quiet",   "walked",  "bicycle", "kitchen", "smooth", "tide"};
    LongDays result;
    int word = 0;
    for (const int32_t day : result.days) {
        PimDateEntry& entry = dateEntries().insert(std::make_unique<PimDateEntry>(day));
        for (int field = 0; field < kJournalFieldCount; ++field) {
            if (field == kFieldDate || field == kFieldPicture || field == kFieldAnniversaries)
                continue;
            QStringList text{QStringLiteral("f%1d%2").arg(field).arg(day % 100)};
            // Long enough to need several lines in the widest field; the
            // narrow fields of the first row hold a few words.
            const bool narrow = field == kFieldHome || field == kFieldFlags || field == kFieldFun ||
                                field == kFieldExercise || field == kFieldWeight;
            for (int i = 0; i < (narrow ? 3 : 14 + field % 5); ++i)
                text.append(QString::fromLatin1(words[word++ % std::size(words)]));
            // A word wider than its field breaks inside.
            if (field == kFieldLunch)
                text.append(QStringLiteral("supercalifragilisticexpialidociousmorningharbour"));
            entry.setValue(text.join(u' '), field);
            result.texts[{day, field}] = text.join(u' ');
        }
        const QString anniversary = QStringLiteral("f0d%1 birthday of the old lighthouse keeper "
                                                   "down by the harbour wall")
                                        .arg(day % 100);
        g_anniversaries.insert(day % 10000, anniversary);
        result.texts[{day, kFieldAnniversaries}] = anniversary;
    }
    dateEntries().findDay(20261214)->setImagePath(picture);
    g_dayIndex = 20261214;
    return result;
}

QString printedDate(int32_t day) {
    PimDateTextCell cell;
    cell.setPrinting(true);
    cell.setDayIndex(day);
    return cell.dateText();
}

// A 3-day journal of long texts printed on several papers and scales: every
// field's whole text is on the pages, labels and dates whole, no "No
// Picture", and nothing outside the 54-point margins.
TEST_F(PrintExport, PrintedDaysShowEveryTextWholeInsideTheMargins) {
    QImage photo(120, 90, QImage::Format_RGB32);
    photo.fill(QColor(40, 120, 200));
    ASSERT_TRUE(photo.save(path("photo.jpg")));
    const LongDays journal = fillThreeLongDays(path("photo.jpg"));
    controller().setView(kViewYear);
    ASSERT_EQ(controller().dayIndexes().size(), 3);

    struct Case {
        const char* name;
        QPageSize::PageSizeId paper;
        QPageLayout::Orientation orientation;
        double scale;
        bool labelsWhole; // the page is wide enough for every label
    };
    const Case cases[] = {
        {"A4 portrait", QPageSize::A4, QPageLayout::Portrait, 1.0, true},
        {"Letter landscape", QPageSize::Letter, QPageLayout::Landscape, 1.0, true},
        {"A4 at 50 %", QPageSize::A4, QPageLayout::Portrait, 0.5, true},
        // Too narrow for the first row's labels beside the date.
        {"Letter landscape at 150 %", QPageSize::Letter, QPageLayout::Landscape, 1.5, false},
    };
    const auto paper = [](const Case& c) {
        return QPageLayout(QPageSize(c.paper), c.orientation, QMarginsF()).fullRectPoints().size();
    };
    PimPrefController& prefs = PimPrefController::sharedInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs.printInfo() =
            QPageLayout(QPageSize(c.paper), c.orientation, QMarginsF(), QPageLayout::Point);
        prefs.setPrintScale(c.scale);
        const QString file = path("long.pdf");
        QFile::remove(file);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        ASSERT_GT(controller().printDays(printer), 0);
        if (qEnvironmentVariableIsSet("DUDERUD_KEEP_PDF"))
            QFile::copy(file, qEnvironmentVariable("DUDERUD_KEEP_PDF") +
                                  QString::fromLatin1(c.name).remove(u' ') + ".pdf");

        QPdfDocument document;
        ASSERT_EQ(document.load(file), QPdfDocument::Error::None);
        const QList<QImage> rendered = renderPages(file);
        ASSERT_EQ(rendered.size(), document.pageCount());
        int right = 0;
        for (int page = 0; page < document.pageCount(); ++page) {
            SCOPED_TRACE(page);
            const QSizeF size = document.pagePointSize(page);
            EXPECT_NEAR(size.width(), paper(c).width(), 1);
            EXPECT_NEAR(size.height(), paper(c).height(), 1);
            const QRectF inside = QRectF(QPointF(0, 0), size).adjusted(53, 53, -53, -53);
            const QRect ink = inkBounds(rendered[page]);
            EXPECT_TRUE(inside.toRect().contains(ink))
                << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
            right = std::max(right, ink.right());
        }
        // The days reach across the printable width.
        EXPECT_GE(right, int(paper(c).width()) - 54 - 2);
        // Every printed letter lies between the margins.
        const QString all =
            pdfText(file, QRectF(QPointF(0, 0), paper(c)).adjusted(53, 53, -53, -53));
        EXPECT_EQ(all.size(), pdfText(file).size());

        const QStringList pages = pdfPageTexts(file);
        EXPECT_EQ(pages.join(QString()), all);
        for (auto it = journal.texts.cbegin(); it != journal.texts.cend(); ++it)
            EXPECT_TRUE(printedInOrder(pages, unspaced(it.value())))
                << "day " << it.key().first << " field " << it.key().second;
        EXPECT_FALSE(all.contains(QStringLiteral("NoPicture")));
        if (c.labelsWhole) {
            EXPECT_FALSE(all.contains(QChar(0x2026))) << all.toStdString();
            for (const int32_t day : journal.days)
                EXPECT_TRUE(all.contains(unspaced(printedDate(day))))
                    << printedDate(day).toStdString();
            for (int field = 0; field < kJournalFieldCount; ++field) {
                if (field == kFieldDate || field == kFieldPicture)
                    continue;
                EXPECT_EQ(all.count(unspaced(prefs.fieldName(field))), 3)
                    << prefs.fieldName(field).toStdString();
            }
        }
    }
}

// How tall the first Date field is on the first page, in points: the run of
// its fill down the page just inside the left margin.
int dateFieldHeight(const QString& file) {
    const QList<QImage> pages = renderPages(file);
    if (pages.isEmpty())
        return 0;
    const QColor fill = PimPrefController::sharedInstance().dateBackColor();
    const QImage page = pages.front().convertToFormat(QImage::Format_RGB32);
    int run = 0;
    for (int y = 0; y < page.height(); ++y) {
        const QColor dot = page.pixelColor(56, y);
        const bool filled = std::abs(dot.red() - fill.red()) <= 8 &&
                            std::abs(dot.green() - fill.green()) <= 8 &&
                            std::abs(dot.blue() - fill.blue()) <= 8;
        if (filled)
            ++run;
        else if (run > 0)
            break;
    }
    return run;
}

// The pictures of a printed PDF as `pdfimages -list` gives them: pixel size
// and dots an inch across and down, which are equal when a picture keeps
// its proportions.
struct PrintedPicture {
    QSize pixels;
    QString ppiAcross;
    QString ppiDown;
};

QList<PrintedPicture> printedPictures(const QString& file) {
    QProcess pdfimages;
    pdfimages.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    if (!pdfimages.waitForFinished(60000))
        return {};
    QList<PrintedPicture> pictures;
    const QStringList lines = QString::fromUtf8(pdfimages.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines.mid(2)) {
        const QStringList columns = line.simplified().split(u' ');
        if (columns.size() >= 14 && columns[2] == u"image")
            pictures.append(
                {QSize(columns[3].toInt(), columns[4].toInt()), columns[12], columns[13]});
    }
    return pictures;
}

TEST_F(PrintExport, PicturesPrintAtTheirProportions) {
    const QSize sizes[] = {QSize(512, 384), QSize(384, 512), QSize(512, 341)};
    for (const QSize size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        QImage photo(size, QImage::Format_RGB32);
        photo.fill(QColor(40, 120, 200));
        const QString picture = path("photo.jpg");
        ASSERT_TRUE(photo.save(picture));
        dateEntries().clear();
        fillThreeLongDays(picture);
        controller().setView(kViewYear);
        const QString file = path("picture.pdf");
        QFile::remove(file);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        ASSERT_GT(controller().printDays(printer), 0);
        const QList<PrintedPicture> printed = printedPictures(file);
        // A day longer than a page shows its picture again on the next.
        ASSERT_FALSE(printed.isEmpty());
        for (const PrintedPicture& shown : printed) {
            EXPECT_EQ(shown.pixels, size);
            EXPECT_EQ(shown.ppiAcross.toStdString(), shown.ppiDown.toStdString());
        }
    }
}

// A day whose field is too long for the page left on the first one is not
// moved whole to the next: its text breaks between two lines, and the first
// page is filled down to its bottom margin.
TEST_F(PrintExport, ALongFieldGoesOnOverTheNextPageAtALine) {
    // The newest day prints first.
    add(20261212).setValue(QStringLiteral("A short day"), kFieldEvents);
    QStringList words;
    for (int i = 0; i < 900; ++i)
        words << QStringLiteral("w%1").arg(i);
    const QString longText = words.join(u' ');
    PimDateEntry& longDay = add(20261211);
    longDay.setValue(QStringLiteral("Toast"), kFieldBreakfast);
    longDay.setValue(longText, kFieldEvents);
    g_dayIndex = 20261211;
    controller().setView(kViewYear);
    PimPrefController& prefs = PimPrefController::sharedInstance();
    prefs.printInfo() = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                                    QPageLayout::Point);
    prefs.setPrintScale(1);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path("long.pdf"));
    const int printed = controller().printDays(printer);
    if (qEnvironmentVariableIsSet("DUDERUD_KEEP_PDF"))
        QFile::copy(path("long.pdf"), qEnvironmentVariable("DUDERUD_KEEP_PDF"));
    ASSERT_GE(printed, 2);
    const QStringList pages = pdfPageTexts(path("long.pdf"));
    ASSERT_EQ(pages.size(), printed);
    // The long field starts on the first page, after the short day.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Ashortday")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("w0w1w2w3")));
    EXPECT_TRUE(printedInOrder(pages, unspaced(longText)));
    const QList<QImage> rendered = renderPages(path("long.pdf"));
    ASSERT_EQ(rendered.size(), printed);
    const int bottomMargin = rendered[0].height() - 54;
    EXPECT_GT(inkBounds(rendered[0]).bottom(), bottomMargin - 30);
    EXPECT_LE(inkBounds(rendered[0]).bottom(), bottomMargin);
}

// The words of a printed PDF read back as typed: no ligature glyph stands
// for "ff" or "fi", so a search in the PDF finds them.
TEST_F(PrintExport, PrintedWordsReadBackAsTyped) {
    const QString typed = QStringLiteral("coffee office fluffy fiord waffle");
    add(20261212).setValue(typed, kFieldBreakfast);
    g_dayIndex = 20261212;
    controller().setView(kViewYear);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path("words.pdf"));
    ASSERT_EQ(controller().printDays(printer), 1);
    const QString text = pdfText(path("words.pdf"));
    EXPECT_TRUE(text.contains(unspaced(typed))) << text.toStdString();
}

// A printed word and where it stands on its page, as pdftotext finds it.
struct PrintedWord {
    QString text;
    double left = 0;
    double right = 0;
    double top = 0;
};

QList<PrintedWord> printedWords(const QString& file) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-q"), QStringLiteral("-bbox"), file, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000))
        return {};
    const QString page = QString::fromUtf8(pdftotext.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    QList<PrintedWord> words;
    for (const QRegularExpressionMatch& m : word.globalMatch(page))
        words.append({m.captured(4), m.captured(1).toDouble(), m.captured(3).toDouble(),
                      m.captured(2).toDouble()});
    return words;
}

// A field of two paragraphs of two directions prints each in its own
// direction, in either order: on the Hebrew line the number stands left of
// every Hebrew letter, where a right-to-left paragraph puts it, and on the
// English line the full stop follows "world" on its right.
TEST_F(PrintExport, ParagraphsOfTwoDirectionsPrintEachInItsOwnDirection) {
    const QString english = QStringLiteral("Hello world.");
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 42.");
    const auto isHebrew = [](const QString& text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) {
            return c.script() == QChar::Script_Hebrew;
        });
    };
    for (const bool hebrewFirst : {false, true}) {
        SCOPED_TRACE(hebrewFirst);
        const QString value = hebrewFirst ? hebrew + u'\n' + english : english + u'\n' + hebrew;
        PimDateEntry* day = dateEntries().findDay(20261212);
        (day ? *day : add(20261212)).setValue(value, kFieldEvents);
        g_dayIndex = 20261212;
        controller().setView(kViewYear);
        const QString file = path(hebrewFirst ? "hebrew-first.pdf" : "english-first.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        ASSERT_EQ(controller().printDays(printer), 1);
        const QList<PrintedWord> words = printedWords(file);
        const auto number = std::find_if(words.begin(), words.end(), [](const PrintedWord& w) {
            return w.text.contains(QStringLiteral("42"));
        });
        ASSERT_NE(number, words.end());
        QStringList hebrewLine;
        for (const PrintedWord& w : words) {
            if (!isHebrew(w.text) || std::abs(w.top - number->top) > 2)
                continue;
            hebrewLine.append(w.text);
            EXPECT_LT(number->right, w.left + 1) << w.text.toStdString();
        }
        EXPECT_FALSE(hebrewLine.isEmpty());
        const auto world = std::find_if(words.begin(), words.end(), [](const PrintedWord& w) {
            return w.text.contains(QStringLiteral("world"));
        });
        ASSERT_NE(world, words.end());
        EXPECT_EQ(world->text, QStringLiteral("world."));
        const auto hello = std::find_if(words.begin(), words.end(), [](const PrintedWord& w) {
            return w.text.contains(QStringLiteral("Hello"));
        });
        ASSERT_NE(hello, words.end());
        EXPECT_EQ(hello->text, QStringLiteral("Hello"));
        EXPECT_LT(hello->right, world->left);
    }
}

// Print Preview shows the pages Print makes, with Page Setup's paper and
// scale, and printing from it writes those pages.
TEST_F(PrintExport, PreviewShowsThePagesThatPrintMakes) {
    QImage photo(120, 90, QImage::Format_RGB32);
    photo.fill(QColor(40, 120, 200));
    ASSERT_TRUE(photo.save(path("photo.jpg")));
    fillThreeLongDays(path("photo.jpg"));
    controller().setView(kViewYear);
    PimPrefController& prefs = PimPrefController::sharedInstance();
    prefs.printInfo() = QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(),
                                    QPageLayout::Point);
    prefs.setPrintScale(1.25);

    QPrinter direct(QPrinter::HighResolution);
    direct.setOutputFormat(QPrinter::PdfFormat);
    direct.setOutputFileName(path("direct.pdf"));
    const int printed = controller().printDays(direct);
    ASSERT_GT(printed, 1);

    QPrinter& shared = controller().printer();
    shared.setOutputFormat(QPrinter::PdfFormat);
    shared.setOutputFileName(path("preview.pdf"));
    QPrintPreviewDialog* dialog = controller().printPreview();
    ASSERT_NE(dialog, nullptr);
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    QTRY_COMPARE(preview->pageCount(), printed);
    preview->print();
    dialog->close();

    QPdfDocument fromPrint;
    QPdfDocument fromPreview;
    ASSERT_EQ(fromPrint.load(path("direct.pdf")), QPdfDocument::Error::None);
    ASSERT_EQ(fromPreview.load(path("preview.pdf")), QPdfDocument::Error::None);
    ASSERT_EQ(fromPreview.pageCount(), printed);
    EXPECT_EQ(fromPreview.pagePointSize(0), fromPrint.pagePointSize(0));
    const QString firstPage = fromPrint.getAllText(0).text();
    EXPECT_FALSE(firstPage.isEmpty());
    EXPECT_EQ(fromPreview.getAllText(0).text(), firstPage);
    EXPECT_EQ(pdfText(path("preview.pdf")), pdfText(path("direct.pdf")));

    // The month views print nothing, so they offer no preview either.
    controller().setView(kViewAllMonths);
    EXPECT_EQ(controller().printPreview(), nullptr);
}

// The preview's own tools: Landscape, the paper a print dialog sets on the
// printer, and Page Setup change what it shows and what its Print prints,
// and the next Print keeps them.
TEST_F(PrintExport, PreviewToolsChangeWhatItShowsAndPrints) {
    showTwentyDays();
    PimPrefController& prefs = PimPrefController::sharedInstance();
    prefs.printInfo() = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                                    QPageLayout::Point);
    prefs.setPrintScale(1);
    QPrinter& shared = controller().printer();
    shared.setOutputFormat(QPrinter::PdfFormat);
    QPrintPreviewDialog* dialog = controller().printPreview();
    ASSERT_NE(dialog, nullptr);
    // A test that stops half way leaves no preview open on the window.
    const auto closeLeftOpen = qScopeGuard([kept = QPointer<QPrintPreviewDialog>(dialog)] {
        if (kept)
            kept->close();
    });
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    QTRY_VERIFY(preview->pageCount() > 0);
    const auto tool = [dialog](const char* title) -> QAction* {
        const QString text = QCoreApplication::translate("QPrintPreviewDialog", title);
        for (QAction* action : dialog->findChildren<QAction*>()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    };
    // The size of the first page the preview's Print writes, in points.
    const auto printedPaper = [&](const char* name) {
        shared.setOutputFileName(path(name));
        preview->print();
        QPdfDocument document;
        return document.load(path(name)) == QPdfDocument::Error::None
                   ? document.pagePointSize(0)
                   : QSizeF();
    };
    const auto paper = [](QPageSize::PageSizeId id, QPageLayout::Orientation orientation) {
        const QSizeF size = QPageSize(id).size(QPageSize::Point);
        return orientation == QPageLayout::Landscape ? size.transposed() : size;
    };
    const auto near = [](QSizeF a, QSizeF b) {
        return std::abs(a.width() - b.width()) < 1 && std::abs(a.height() - b.height()) < 1;
    };

    QAction* landscape = tool("Landscape");
    ASSERT_NE(landscape, nullptr);
    landscape->trigger();
    EXPECT_EQ(preview->orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(near(printedPaper("landscape.pdf"), paper(QPageSize::A4, QPageLayout::Landscape)));

    // The paper a print dialog chooses on the printer.
    shared.setPageSize(QPageSize(QPageSize::Letter));
    preview->updatePreview();
    EXPECT_TRUE(near(printedPaper("letter.pdf"), paper(QPageSize::Letter, QPageLayout::Landscape)));

    // Page Setup is the journal's own, which works with the PDF printer too.
    QAction* pageSetup = tool("Page setup");
    ASSERT_NE(pageSetup, nullptr);
    pageSetup->trigger();
    auto* setup = dialog->findChild<PimPageSetupDialog*>();
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(setup->landscapeButton()->isChecked());
    EXPECT_EQ(setup->paperBox()->currentText(), QPageSize(QPageSize::Letter).name());
    const int a5 = setup->paperBox()->findText(QPageSize(QPageSize::A5).name());
    ASSERT_GE(a5, 0);
    setup->paperBox()->setCurrentIndex(a5);
    setup->portraitButton()->setChecked(true);
    setup->accept();
    EXPECT_EQ(preview->orientation(), QPageLayout::Portrait);
    EXPECT_TRUE(near(printedPaper("a5.pdf"), paper(QPageSize::A5, QPageLayout::Portrait)));
    landscape->trigger();
    EXPECT_TRUE(near(printedPaper("a5-landscape.pdf"), paper(QPageSize::A5, QPageLayout::Landscape)));
    dialog->close();

    // The next Print keeps what the preview showed last.
    EXPECT_EQ(prefs.printInfo().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(prefs.printInfo().orientation(), QPageLayout::Landscape);
    QPrinter next(QPrinter::HighResolution);
    next.setOutputFormat(QPrinter::PdfFormat);
    next.setOutputFileName(path("next.pdf"));
    ASSERT_GT(controller().printDays(next), 0);
    QPdfDocument document;
    ASSERT_EQ(document.load(path("next.pdf")), QPdfDocument::Error::None);
    EXPECT_TRUE(near(document.pagePointSize(0), paper(QPageSize::A5, QPageLayout::Landscape)));
}

// Page Setup as a person uses it, with the PDF printer Qt's own dialog
// refuses: A5, landscape and 150 % are chosen, the next Print uses them and
// they are there after a restart; the margins stay the journal's.
TEST_F(PrintExport, PageSetupChoosesPaperOrientationAndScaleForThePdfPrinter) {
    showTwentyDays();
    PimPrefController::sharedInstance().printInfo() =
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(72, 72, 72, 72),
                    QPageLayout::Point);
    const auto printTo = [this](const char* name) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path(name));
        return controller().printDays(printer);
    };
    ASSERT_GT(printTo("before.pdf"), 0);

    controller().runPageLayout();
    auto* dialog = controller().window()->findChild<PimPageSetupDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // Paper, orientation and scale; no margins to set.
    EXPECT_TRUE(dialog->findChildren<QDoubleSpinBox*>().isEmpty());
    EXPECT_EQ(dialog->findChildren<QSpinBox*>().size(), 1);
    EXPECT_EQ(dialog->scaleBox()->minimum(), 50);
    EXPECT_EQ(dialog->scaleBox()->maximum(), 200);
    EXPECT_EQ(dialog->scaleBox()->value(), 100);
    EXPECT_TRUE(dialog->portraitButton()->isChecked());
    EXPECT_EQ(dialog->paperBox()->currentText(), QPageSize(QPageSize::A4).name());

    const int a5 = dialog->paperBox()->findText(QPageSize(QPageSize::A5).name());
    ASSERT_GE(a5, 0);
    dialog->paperBox()->setFocus();
    while (dialog->paperBox()->currentIndex() != a5) {
        const int before = dialog->paperBox()->currentIndex();
        QTest::keyClick(dialog->paperBox(), a5 > before ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_NE(dialog->paperBox()->currentIndex(), before);
    }
    QTest::mouseClick(dialog->landscapeButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->landscapeButton()->isChecked());
    dialog->scaleBox()->setFocus();
    dialog->scaleBox()->selectAll();
    QTest::keyClicks(dialog->scaleBox(), QStringLiteral("150"));
    QTest::keyClick(dialog, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(controller().window()->findChild<PimPageSetupDialog*>(), nullptr);

    PimPrefController& prefs = PimPrefController::sharedInstance();
    EXPECT_EQ(prefs.printInfo().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(prefs.printInfo().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(prefs.printScale(), 1.5);

    ASSERT_GT(printTo("after.pdf"), 0);
    EXPECT_EQ(prefs.printInfo().margins(QPageLayout::Point), QMarginsF(54, 54, 54, 54));
    QPdfDocument document;
    ASSERT_EQ(document.load(path("after.pdf")), QPdfDocument::Error::None);
    const QSizeF paper = QPageSize(QPageSize::A5).size(QPageSize::Point);
    EXPECT_NEAR(document.pagePointSize(0).width(), paper.height(), 1);
    EXPECT_NEAR(document.pagePointSize(0).height(), paper.width(), 1);
    // The days print half as large again.
    const double before = dateFieldHeight(path("before.pdf"));
    ASSERT_GT(before, 0);
    EXPECT_NEAR(dateFieldHeight(path("after.pdf")) / before, 1.5, 0.15);

    // A new settings object reads what was stored at the end of the run.
    ASSERT_TRUE(restart());
    const PimPrefController& again = PimPrefController::sharedInstance();
    EXPECT_EQ(again.printInfo().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(again.printInfo().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(again.printScale(), 1.5);
}

// Cancel changes nothing.
TEST_F(PrintExport, PageSetupCancelledKeepsTheSettings) {
    PimPrefController& prefs = PimPrefController::sharedInstance();
    const QPageLayout before = prefs.printInfo();
    controller().runPageLayout();
    auto* dialog = controller().window()->findChild<PimPageSetupDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->landscapeButton()->setChecked(true);
    dialog->scaleBox()->setValue(75);
    dialog->reject();
    EXPECT_EQ(prefs.printInfo(), before);
    EXPECT_EQ(prefs.printScale(), 1.0);
}

} // namespace
