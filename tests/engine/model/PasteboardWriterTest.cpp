/*
 * Tests copying a selection to the system clipboard or primary selection. The Pasteboard fixture
 * starts the engine and seeds the clipboard with known text. Each test composes a document with
 * DocComposer, reads it from a temporary directory and sets the current pane's selection. It then
 * calls CopySelectionToClipboard or CopySelectionToPasteboard. Results are checked in two places:
 * the clipboard document (g_clipboardDoc, or the one returned) for its knots, properties and
 * clipContent, and the QMimeData for which formats are offered and what they contain.
 * PictureCopySize is tested alone for how a picture's zoom sets its copied pixel size.
 */
#include "ComposedDocs.h"

#include "export/ClipboardDocument.h"
#include "DocInvariants.h"
#include "document/EngineSetUp.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/Pane.h"
#include "export/PasteboardWriter.h"
#include "properties/Properties.h"
#include "text/Replace.h"
#include "text/TextStore.h"

#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <cstring>

namespace {

const QString kTiff = QString::fromLatin1(kTiffMimeType);
const QString kGuid = QString::fromLatin1(kPictureGuidMimeType);
// Placed on the clipboard before every test, so a copy that should write nothing can be detected
// by this text surviving.
const QString kKept = QStringLiteral("what the user had");

class Pasteboard : public ::testing::Test {
protected:
    // The engine must be up before the clipboard is seeded and before any document is read.
    void SetUp() override {
        ASSERT_TRUE(SetUpEngine());
        QGuiApplication::clipboard()->setText(kKept);
    }
    void TearDown() override { ResetEngineSetUp(); }

    // Documents are written into m_dir, which lives as long as the fixture, so files a document
    // refers to stay present for the whole test.
    KorvelDocPtr read(const DocComposer& composer) { return ReadComposed(composer, m_dir.path()); }
    // Writes the selection into whatever CurrentPane returns, which also creates a pane on a
    // document that has none. Values are narrowed to int32_t, as the pane stores them.
    static void select(KorvelDoc* doc, uint32_t start, uint32_t limit) {
        Pane* pane = CurrentPane(doc);
        pane->selStart = int32_t(start);
        pane->selLimit = int32_t(limit);
    }
    static const QMimeData* clipboard() { return QGuiApplication::clipboard()->mimeData(); }

    QTemporaryDir m_dir;
};

// Scales 0, 16383 and -20 leave the natural size, and 1000 is 1x: 500 halves 5x3 to 2.5x1.5,
// rounded to 3x2, and 2000 doubles it. A long thin picture may reach 16384 on its long side, with
// the short side following the ratio (3 x 16384 / 2100 = 23.4, giving 23). A square one stops at
// 8192 a side.
TEST(PictureCopySize, ScaledUpRoundedAndCapped) {
    const struct {
        QSize natural;
        int16_t scale;
        QSize copied;
    } cases[] = {
        {{4, 4}, 0, {4, 4}},
        {{4, 4}, 1000, {4, 4}},
        {{4, 4}, 16383, {4, 4}},
        {{4, 4}, -20, {4, 4}},
        {{5, 3}, 500, {3, 2}},
        {{5, 3}, 2000, {10, 6}},
        // The zoom factor stops at 8, as the line formatter draws it.
        {{5, 3}, 32767, {40, 24}},
        {{2100, 3}, 32767, {16384, 23}},
        {{3, 2100}, 8000, {23, 16384}},
        {{4000, 4000}, 32767, {8192, 8192}},
        {{9000, 9000}, 1000, {8192, 8192}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureCopySize(c.natural, c.scale), c.copied)
            << c.natural.width() << "x" << c.natural.height() << " at " << c.scale;
}

// A selection of exactly the picture marker offers only TIFF and the picture's guid, with no plain
// text, and marks the clipboard document with clipContent 2 rather than the 3 seen for text.
TEST_F(Pasteboard, ALonePictureGoesAsTiffAndItsGuidOnly) {
    const struct {
        int16_t scale;
        QSize copied;
    } cases[] = {
        {0, {5, 3}},
        {500, {3, 2}},
        {16383, {5, 3}},
        {32767, {40, 24}},
    };
    for (const auto& c : cases) {
        DocComposer composer;
        QImage image(5, 3, QImage::Format_RGB32);
        image.fill(Qt::blue);
        composer.text(QStringLiteral("a"));
        // The marker takes one cp right after "a", so [at, at + 1) selects the picture alone.
        const uint32_t at = composer.cp();
        composer
            .marker(kPictureKnot, kSingleKink, kMarker0,
                    QStringLiteral("<image>%1</image><zoom>%2</zoom>")
                        .arg(composer.picture(image))
                        .arg(c.scale))
            .text(QStringLiteral("b\n"));
        KorvelDocPtr doc = read(composer);
        ASSERT_TRUE(doc);
        select(doc.get(), at, at + 1);
        ASSERT_TRUE(CopySelectionToClipboard(doc.get(), {})) << c.scale;
        EXPECT_EQ(g_clipboardDoc->clipContent, 2);
        const QMimeData* mime = clipboard();
        ASSERT_TRUE(mime);
        EXPECT_EQ(mime->formats(), (QStringList{kTiff, kGuid})) << c.scale;
        EXPECT_EQ(QString::fromUtf8(mime->data(kGuid)), doc->pictures[0].guid);
        const QImage copied = QImage::fromData(mime->data(kTiff), "TIFF");
        EXPECT_EQ(copied.size(), c.copied) << c.scale;
        EXPECT_EQ(copied.pixelColor(0, 0), QColor(Qt::blue)) << c.scale;
    }
}

// A copy that yields nothing visible must return false and leave the seeded text in place.
TEST_F(Pasteboard, NothingVisibleLeavesTheClipboardAsItWas) {
    DocComposer composer;
    composer.text(QStringLiteral("one "))
        .marker(kShortKnot, kFirstKink, kMarker0)
        .text(QStringLiteral("secret"))
        .marker(kShortKnot, kLastKink, kMarker1)
        .text(QStringLiteral("two\n"));
    KorvelDocPtr doc = read(composer);
    ASSERT_TRUE(doc);
    // "one " takes 4 cps, so +4 is the first marker. Then come "secret" (6) and the last marker,
    // which ends at +12. The selection holds only the markers and their hidden text.
    const struct {
        const char* name;
        uint32_t start;
        uint32_t limit;
    } cases[] = {
        {"empty", kMainStart + 2, kMainStart + 2},
        {"hidden text only", kMainStart + 4, kMainStart + 12},
    };
    for (const auto& c : cases) {
        select(doc.get(), c.start, c.limit);
        EXPECT_FALSE(CopySelectionToClipboard(doc.get(), {})) << c.name;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), kKept) << c.name;
    }
}

// With no flavours switched on, only plain text is offered. The link shows its visible text, and a
// table row becomes its cells joined by a tab and ended by a newline.
TEST_F(Pasteboard, TextGoesAsPlainTextOnly) {
    DocComposer composer;
    composer.text(QStringLiteral("one\n"))
        .link(QStringLiteral("https://example.org/"), QStringLiteral("two"))
        .text(QStringLiteral("\n"))
        .table({{QStringLiteral("a"), QStringLiteral("b")}})
        .text(QStringLiteral("three\n"));
    KorvelDocPtr doc = read(composer);
    ASSERT_TRUE(doc);
    select(doc.get(), kMainStart, uint32_t(doc->userLength));
    ASSERT_TRUE(CopySelectionToClipboard(doc.get(), {}));
    EXPECT_EQ(g_clipboardDoc->clipContent, 3);
    const QMimeData* mime = clipboard();
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->formats(), QStringList{QString::fromLatin1(kPlainTextMimeType)});
    EXPECT_EQ(mime->text(), QStringLiteral("one\ntwo\na\tb\nthree\n"));
}

// A selection crossing cell boundaries without covering whole cells produces no table in the
// clipboard document (tableStarts is empty), and the partial cells are separated by a newline, not
// a tab.
TEST_F(Pasteboard, APartOfATableGoesCellByCell) {
    DocComposer composer;
    composer.text(QStringLiteral("x\n"));
    const uint32_t table = composer.cp();
    composer
        .table({{QStringLiteral("ab"), QStringLiteral("cd")},
                {QStringLiteral("ef"), QStringLiteral("gh")}})
        .text(QStringLiteral("y\n"));
    KorvelDocPtr doc = read(composer);
    ASSERT_TRUE(doc);
    // From the middle of "cd" to the middle of "ef".
    select(doc.get(), table + 6, table + 10);
    ASSERT_TRUE(CopySelectionToClipboard(doc.get(), {}));
    EXPECT_EQ(DocumentFault(g_clipboardDoc.get()), "");
    EXPECT_EQ(g_clipboardDoc->tableStarts->count(), 0u);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("d\ne"));
}

// Runs once with a chapter name inserted at cp 1 and once with none. For the named run, shift
// moves the selection past the inserted name so it still covers "body". In both, the clipboard
// document's chapter knot carries the same name and 8 markers.
TEST_F(Pasteboard, TheChapterNameGoesIntoTheClipboardDocument) {
    for (const QString& name : {QStringLiteral("Getting started"), QString()}) {
        DocComposer composer;
        composer.text(QStringLiteral("body\n"));
        KorvelDocPtr doc = read(composer);
        ASSERT_TRUE(doc);
        uint32_t shift = 0;
        if (!name.isEmpty()) {
            ASSERT_TRUE(ReplaceRangeSimpleWithString({doc.get(), 1, 1}, nullptr, name));
            shift = uint32_t(name.size());
        }
        ASSERT_EQ(ChapterName(doc.get(), 0), name);
        select(doc.get(), kMainStart + shift, kMainStart + shift + 4);
        ASSERT_TRUE(CopySelectionToClipboard(doc.get(), {}));
        KorvelDoc* clip = g_clipboardDoc.get();
        EXPECT_EQ(ChapterName(clip, 0), name);
        KnotRecord chapter;
        FetchKnot(clip, 0, &chapter, kChapterKnot);
        ASSERT_TRUE(KnotFound(chapter));
        EXPECT_EQ(chapter.markerCount, 8u);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("body"));
    }
}

// Copying through CopySelectionToPasteboard hands back a fresh document and leaves g_clipboardDoc
// as it was. An empty selection returns nothing and also leaves it untouched.
TEST_F(Pasteboard, CopyingToAnotherPasteboardKeepsTheClipboardDocument) {
    DocComposer composer;
    composer.text(QStringLiteral("text\n"));
    KorvelDocPtr doc = read(composer);
    ASSERT_TRUE(doc);
    KorvelDoc* before = g_clipboardDoc.get();
    ASSERT_TRUE(before);
    select(doc.get(), kMainStart, kMainStart + 5);
    KorvelDocPtr made = CopySelectionToPasteboard(doc.get(), QClipboard::Clipboard, {});
    ASSERT_TRUE(made);
    EXPECT_NE(made.get(), before);
    EXPECT_EQ(g_clipboardDoc.get(), before);
    EXPECT_EQ(made->clipContent, 3);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("text\n"));

    select(doc.get(), kMainStart, kMainStart);
    EXPECT_FALSE(CopySelectionToPasteboard(doc.get(), QClipboard::Clipboard, {}));
    EXPECT_EQ(g_clipboardDoc.get(), before);
}

// RTF and HTML are each switched on separately, but HTML appears only together with RTF: {false,
// true} still gives plain text alone. Formats are offered in the order RTF, HTML, plain. RTF
// escapes the braces.
TEST_F(Pasteboard, RichFlavoursOnlyWhenSwitchedOn) {
    DocComposer composer;
    composer.text(QStringLiteral("one {two}\n"));
    KorvelDocPtr doc = read(composer);
    ASSERT_TRUE(doc);
    const QString plain = QString::fromLatin1(kPlainTextMimeType);
    const QString rtf = QString::fromLatin1(kRtfMimeType);
    const QString html = QString::fromLatin1(kHtmlMimeType);
    const struct {
        CopyFlavours flavours;
        QStringList formats;
    } cases[] = {
        {{false, false}, {plain}},
        {{false, true}, {plain}},
        {{true, false}, {rtf, plain}},
        {{true, true}, {rtf, html, plain}},
    };
    for (const auto& c : cases) {
        select(doc.get(), kMainStart, kMainStart + 10);
        ASSERT_TRUE(CopySelectionToClipboard(doc.get(), c.flavours));
        const QMimeData* mime = clipboard();
        ASSERT_TRUE(mime);
        EXPECT_EQ(mime->formats(), c.formats) << c.flavours.offerRtf << c.flavours.offerHtml;
        EXPECT_EQ(mime->text(), QStringLiteral("one {two}\n"));
        if (c.flavours.offerRtf) {
            EXPECT_TRUE(mime->data(rtf).startsWith("{\\rtf1"));
            EXPECT_TRUE(mime->data(rtf).contains("one \\{two\\}"));
        }
        if (c.formats.contains(html)) {
            EXPECT_TRUE(mime->html().contains(QStringLiteral("one {two}")));
        }
    }
}

// Where a selection inside a table starts and ends, and the table the
// clipboard document gets.
TEST_F(Pasteboard, PartsOfATableKeepTheStructureTheyCover) {
    // Offsets are counted from the table's begin marker. widths are in units of 12700, matching
    // the record's column edges c1..c4 = 1, 2, 3, 4 units. The copy keeps the widths of the
    // columns it covers and zero after them, e.g. cells b..d keep 2, 3, 4, then 0.
    const struct {
        const char* name;
        std::vector<QStringList> rows;
        uint32_t start; // from the table's begin marker
        uint32_t limit;
        uint32_t rows_;
        uint32_t cells; // in the first row
        std::vector<int32_t> widths;
        const char* text;
        // A block of cells selected by columns, [first, limit); none for text.
        std::pair<uint32_t, uint32_t> columns{kNone, kNone};
    } cases[] = {
        {"three cells of one row",
         {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}},
         4,
         9,
         1,
         3,
         {2, 3, 4, 0},
         "b\tc\td\n"},
        {"the last two rows",
         {{QStringLiteral("a"), QStringLiteral("b")},
          {QStringLiteral("c"), QStringLiteral("d")},
          {QStringLiteral("e"), QStringLiteral("f")}},
         6,
         15,
         2,
         2,
         {1, 2, 3, 4},
         "c\td\ne\tf\n"},
        {"columns two and three of every row",
         {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
          {QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")}},
         4,
         5,
         2,
         2,
         {2, 3, 0, 0},
         "b\tc\ne\tf\n",
         {1, 3}},
    };
    for (const auto& c : cases) {
        DocComposer composer;
        const int record = composer.record(QStringLiteral(
            "<prop type=\"table\"><cols>4</cols><c1>12700</c1><c2>25400</c2><c3>38100</c3>"
            "<c4>50800</c4></prop>"));
        composer.text(QStringLiteral("x\n"));
        const uint32_t table = composer.cp();
        composer.table(c.rows, record).text(QStringLiteral("y\n"));
        KorvelDocPtr doc = read(composer);
        ASSERT_TRUE(doc) << c.name;
        select(doc.get(), table + c.start, table + c.limit);
        Pane* pane = CurrentPane(doc.get());
        // A column block is chosen by cell granularity with cellSelStart/cellSelLimit. The cp
        // selection then only has to fall inside the table.
        if (!IsNone(c.columns.first)) {
            pane->granularity = 1;
            pane->cellSelStart = c.columns.first;
            pane->cellSelLimit = c.columns.second;
        }
        ASSERT_TRUE(CopySelectionToClipboard(doc.get(), {})) << c.name;
        KorvelDoc* clip = g_clipboardDoc.get();
        EXPECT_EQ(DocumentFault(clip), "") << c.name;
        ASSERT_EQ(clip->tableStarts->count(), 1u) << c.name;
        const auto copied = uint32_t(clip->tableStarts->cpAtIndex(0));
        KnotRecord knot;
        FetchKnot(clip, copied, &knot, kTableKnot);
        ASSERT_TRUE(KnotFound(knot)) << c.name;
        const PropertyRecord* stored = PropertiesAt(clip, knot.entry.propIndex);
        ASSERT_TRUE(stored) << c.name;
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_EQ(stored->body.table.widths[i], c.widths[i] * 12700) << c.name << " " << i;
        uint32_t rows = 0;
        KnotRecord row;
        // Walks the rows from just after the table's begin marker, jumping to each row's limit,
        // and stops before the table's end marker. Only the first row's marker count (cells plus
        // one) is checked.
        for (uint32_t at = copied + 1; at + 1 < knot.range.limit; at = row.range.limit) {
            FetchKnot(clip, at, &row, kRowKnot);
            ASSERT_TRUE(KnotFound(row)) << c.name;
            if (rows++ == 0) {
                EXPECT_EQ(row.markerCount, c.cells + 1) << c.name;
            }
        }
        EXPECT_EQ(rows, c.rows_) << c.name;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(c.text)) << c.name;
    }
}

// Whole paragraphs copy as a list whose ListBody matches the source byte for byte. That holds even
// when the selection runs one cp past the list's end marker. Starting inside a paragraph drops the
// list and copies plain text.
TEST_F(Pasteboard, WholeParagraphsOfAListStayAList) {
    DocComposer composer;
    const int list = composer.record(
        QStringLiteral("<prop type=\"list\"><levels>1</levels><mark type=\"bullet\"/></prop>"));
    composer.marker(kListKnot, kFirstKink, kMarker0, QStringLiteral("<prop>%1</prop>").arg(list));
    const uint32_t first = composer.cp();
    composer.text(QStringLiteral("one\ntwo\n"));
    const uint32_t end = composer.cp();
    composer.marker(kListKnot, kLastKink, kMarker1).text(QStringLiteral("after\n"));
    KorvelDocPtr doc = read(composer);
    ASSERT_TRUE(doc);
    const PropertyRecord* source = PropertiesAt(doc.get(), uint32_t(list));
    ASSERT_TRUE(source);
    const struct {
        const char* name;
        uint32_t start;
        uint32_t limit;
        bool list;
        const char* text;
    } cases[] = {
        {"both paragraphs", first, end, true, "one\ntwo\n"},
        {"through the list's end", first, end + 1, true, "one\ntwo\n"},
        {"the second paragraph", first + 4, end, true, "two\n"},
        {"from the middle of a paragraph", first + 1, end, false, "ne\ntwo\n"},
    };
    for (const auto& c : cases) {
        select(doc.get(), c.start, c.limit);
        ASSERT_TRUE(CopySelectionToClipboard(doc.get(), {})) << c.name;
        KorvelDoc* clip = g_clipboardDoc.get();
        EXPECT_EQ(DocumentFault(clip), "") << c.name;
        ASSERT_EQ(clip->listStarts->count(), c.list ? 1u : 0u) << c.name;
        if (c.list) {
            KnotRecord knot;
            FetchKnot(clip, uint32_t(clip->listStarts->cpAtIndex(0)), &knot, kListKnot);
            ASSERT_TRUE(KnotFound(knot)) << c.name;
            const PropertyRecord* copied = PropertiesAt(clip, knot.entry.propIndex);
            ASSERT_TRUE(copied) << c.name;
            EXPECT_EQ(std::memcmp(&copied->body.list, &source->body.list, sizeof(ListBody)), 0)
                << c.name;
        }
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(c.text)) << c.name;
    }
}

} // namespace

namespace {

// A guide-like document: each heading follows its bookmark, which holds a
// copy of the heading (a help document hides the bookmark whole); the
// paragraphs between refer to both bookmarks.
struct ReferenceDoc {
    DocComposer composer;
    uint32_t savingHeading = 0; // the first heading's bookmark
    uint32_t seeParagraph = 0;
    uint32_t alsoParagraph = 0;
    uint32_t buttonsHeading = 0;
    uint32_t end = 0;

    ReferenceDoc() {
        composer.text(QStringLiteral("Intro\n"));
        savingHeading = heading(QStringLiteral("saving"), QStringLiteral("Saving your journal"));
        seeParagraph = composer.cp();
        composer.text(QStringLiteral("See "));
        reference(0);
        composer.text(QStringLiteral(".\n"));
        alsoParagraph = composer.cp();
        composer.text(QStringLiteral("Then "));
        reference(1);
        composer.text(QStringLiteral(" and "));
        reference(0);
        composer.text(QStringLiteral(".\n"));
        buttonsHeading = heading(QStringLiteral("buttons"), QStringLiteral("The buttons"));
        composer.text(QStringLiteral("Last\n"));
        end = composer.cp();
    }
    // Returns the cp of the bookmark's first marker. The bookmark holds the guid, a middle marker
    // and the title, and the visible copy of the title follows its last marker as a paragraph.
    uint32_t heading(const QString& guid, const QString& title) {
        const uint32_t at = composer.cp();
        composer.marker(kBookmarkKnot, kFirstKink, kMarker0)
            .text(guid)
            .marker(kBookmarkKnot, kMiddleKink, kMarker0)
            .text(title)
            .marker(kBookmarkKnot, kLastKink, kMarker0)
            .text(title + QStringLiteral("\n"));
        return at;
    }
    // Inserts a link variable that refers to a bookmark by its order in the document: 0 is
    // "saving", 1 is "buttons".
    void reference(int bookmark) {
        composer.marker(kVariableKnot, kSingleKink, kMarker0,
                        QStringLiteral("<type>link</type><bookmark>%1</bookmark>").arg(bookmark));
    }
};

} // namespace

TEST_F(Pasteboard, ACopiedReferenceCarriesTheTextItShows) {
    const ReferenceDoc source;
    const QString rtfType = QString::fromLatin1(kRtfMimeType);
    const struct {
        const char* name;
        uint32_t start;
        uint32_t limit;
        const char* text;
        int savingInRtf; // times "Saving your journal" is in the RTF
    } cases[] = {
        {"bookmark outside", source.seeParagraph, source.buttonsHeading,
         "See Saving your journal.\nThen The buttons and Saving your journal.\n", 2},
        {"one bookmark inside", source.savingHeading, source.buttonsHeading,
         "Saving your journal\nSee Saving your journal.\nThen The buttons and Saving your "
         "journal.\n",
         3},
        {"both bookmarks inside", source.savingHeading, source.end,
         "Saving your journal\nSee Saving your journal.\nThen The buttons and Saving your "
         "journal.\nThe buttons\nLast\n",
         3},
        {"part of a paragraph", source.alsoParagraph + 2, source.alsoParagraph + 8,
         "en The buttons a", 0},
    };
    // Both document kinds are read from the same composer. Only the help kind is checked for how
    // often the hidden title appears.
    for (const int32_t kind : {int32_t(kHelpDoc), int32_t(kViewDoc)}) {
        KorvelDocPtr doc = ReadComposed(source.composer, m_dir.path(), kind);
        ASSERT_TRUE(doc);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " in kind " << kind);
            select(doc.get(), c.start, c.limit);
            ASSERT_TRUE(CopySelectionToClipboard(doc.get(), {true, true}));
            EXPECT_EQ(DocumentFault(g_clipboardDoc.get()), "");
            const QMimeData* mime = clipboard();
            ASSERT_TRUE(mime);
            EXPECT_EQ(mime->text(), QString::fromUtf8(c.text));
            EXPECT_FALSE(mime->html().contains(QStringLiteral("???")));
            EXPECT_TRUE(mime->html().contains(QStringLiteral("The buttons")));
            const QString rtf = QString::fromLatin1(mime->data(rtfType));
            EXPECT_FALSE(rtf.contains(QStringLiteral("???"))) << qPrintable(rtf);
            EXPECT_TRUE(rtf.contains(QStringLiteral("The buttons"))) << qPrintable(rtf);
            // A help document's copy holds no hidden bookmark text.
            if (kind == kHelpDoc) {
                EXPECT_EQ(rtf.count(QStringLiteral("Saving your journal")), c.savingInRtf)
                    << qPrintable(rtf);
            }
        }
    }
}

// In paragraphs with a hanging indent, the tab after a list marker becomes a single space in plain
// text and HTML. Other tabs, in "Intro\tkept" and "with\ta tab", are kept, which is why the RTF
// holds exactly two \tab.
TEST_F(Pasteboard, AListItemSetAsTextIsCopiedWithItsMarkerAndASpace) {
    DocComposer composer;
    const int hanging = composer.record(
        QStringLiteral("<prop type=\"para\"><indentl>228600</indentl><indent1>-177800</indent1>"
                       "<tab x=\"228600\" align=\"left\"/></prop>"));
    composer.text(QStringLiteral("Intro\tkept\n"));
    composer.paraRun(hanging).text(QStringLiteral("\u2022\tFirst item\n10.\tTenth, with\ta tab\n"));
    composer.paraRun(0).text(QStringLiteral("End\n"));
    KorvelDocPtr doc = read(composer);
    ASSERT_TRUE(doc);
    select(doc.get(), kMainStart, uint32_t(doc->userLength));
    ASSERT_TRUE(CopySelectionToClipboard(doc.get(), {true, true}));
    const QMimeData* mime = clipboard();
    ASSERT_TRUE(mime);
    const QString expected =
        QStringLiteral("Intro\tkept\n\u2022 First item\n10. Tenth, with\ta tab\nEnd\n");
    EXPECT_EQ(mime->text(), expected);
    QTextDocument html;
    html.setHtml(mime->html());
    EXPECT_EQ(html.toPlainText() + u'\n', expected);
    const QString rtf = QString::fromLatin1(mime->data(QString::fromLatin1(kRtfMimeType)));
    EXPECT_EQ(rtf.count(QStringLiteral("\\tab")), 2) << qPrintable(rtf);
    EXPECT_TRUE(rtf.contains(QStringLiteral("10. Tenth"))) << qPrintable(rtf);
}

// A selection ending inside a list item still turns that item's marker tab into a space, and it
// starts copying at the item's marker. The primary selection, copied with no rich flavours, gets
// the same text.
TEST_F(Pasteboard, AListItemCutByTheSelectionsEndIsCopiedLikeAWholeOne) {
    DocComposer composer;
    const int hanging = composer.record(
        QStringLiteral("<prop type=\"para\"><indentl>228600</indentl><indent1>-177800</indent1>"
                       "<tab x=\"228600\" align=\"left\"/></prop>"));
    composer.text(QStringLiteral("Intro\n"));
    composer.paraRun(hanging).text(QStringLiteral("\u2022\tFirst item\n10.\tTenth item\n"));
    composer.paraRun(0).text(QStringLiteral("End\n"));
    KorvelDocPtr doc = read(composer);
    ASSERT_TRUE(doc);
    // Maps phrases to cps by assuming one cp per character from kMainStart onward. Each phrase
    // must be present, since indexOf returning -1 would wrap the cp.
    const QString text = RawTextString(doc.get(), kMainStart, uint32_t(doc->userLength)).value();
    const auto at = [&](const QString& phrase) {
        return kMainStart + uint32_t(text.indexOf(phrase));
    };
    const struct {
        uint32_t start;
        uint32_t limit;
        QString copied;
    } cases[] = {
        {kMainStart, at(QStringLiteral(" item\n10")), QStringLiteral("Intro\n\u2022 First")},
        {at(QStringLiteral("\u2022")), at(QStringLiteral(" item\nEnd")),
         QStringLiteral("\u2022 First item\n10. Tenth")},
        {at(QStringLiteral("10.")), at(QStringLiteral("th item")), QStringLiteral("10. Ten")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copied.toStdString());
        select(doc.get(), c.start, c.limit);
        ASSERT_TRUE(CopySelectionToClipboard(doc.get(), {true, true}));
        ASSERT_TRUE(clipboard());
        EXPECT_EQ(clipboard()->text(), c.copied);
        // The primary selection's copy is made the same way.
        KorvelDocPtr primary =
            CopySelectionToPasteboard(doc.get(), QClipboard::Selection, {false, false});
        ASSERT_TRUE(primary);
        // The copied text runs from the end of the primary copy's first knot up to its last
        // character, which is left out.
        EXPECT_EQ(RawTextString(primary.get(), KnotLimitCp(primary.get(), 0),
                                uint32_t(primary->userLength) - 1),
                  c.copied);
    }
}
