/*
 * Tests ExtractPlainText, which turns a range of a composed document into plain text. Each test
 * builds its text with DocComposer, reads it back through ReadComposed into a temporary directory,
 * and compares the extracted string for chosen ranges. The ranges are given as offsets from
 * kMainStart. The cases cover hidden text, paragraph ends, paragraph prefixes and suffixes, inline
 * knots, dividers and tables. The engine is set up before each test and reset after it, so the
 * tests share no engine state.
 */
#include "ComposedDocs.h"

#include "document/EngineSetUp.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "export/PlainTextExtraction.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

class PlainText : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SetUpEngine()); }
    void TearDown() override { ResetEngineSetUp(); }

    // Each document is written into and read from this fixture's own temporary directory, which is
    // removed with the fixture.
    KorvelDocPtr read(const DocComposer& composer) { return ReadComposed(composer, m_dir.path()); }
    // The main text, without the final paragraph mark.
    static DocRange mainText(KorvelDoc* doc) {
        // userLength stops before the final paragraph mark, so the last paragraph's own line feed
        // in these texts is still inside the range.
        return {doc, kMainStart, uint32_t(doc->userLength)};
    }

    QTemporaryDir m_dir;
};

// Encodes each UTF-16 unit as two bytes, low byte first, and then base64-encodes them. This is the
// form that the prefix and suffix elements of a property record are read in. For example, "> "
// becomes the bytes 3E 00 20 00.
QString base64Units(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return QString::fromLatin1(bytes.toBase64());
}

TEST_F(PlainText, HiddenTextAloneIsNothingNotAnEmptyString) {
    DocComposer composer;
    composer.marker(kShortKnot, kFirstKink, kMarker0)
        .text(QStringLiteral("secret"))
        .marker(kShortKnot, kLastKink, kMarker1)
        .text(QStringLiteral("shown\n"));
    KorvelDocPtr doc = read(composer);
    ASSERT_TRUE(doc);
    // The marker, the six units of "secret" and the closing marker make 8 units. A range that
    // holds only that hidden knot gives no text at all, as does an empty range, rather than an
    // empty string.
    EXPECT_EQ(ExtractPlainText({doc.get(), kMainStart, kMainStart + 8}, true), std::nullopt);
    EXPECT_EQ(ExtractPlainText({doc.get(), kMainStart, kMainStart}, true), std::nullopt);
    EXPECT_EQ(ExtractPlainText(mainText(doc.get()), true), QStringLiteral("shown\n"));
}

TEST_F(PlainText, ParagraphsEndInALineFeedOnlyWhenTheRangeHoldsTheirEnd) {
    DocComposer composer;
    composer.text(QStringLiteral("one\ntwo\n"));
    KorvelDocPtr doc = read(composer);
    ASSERT_TRUE(doc);
    // Offsets are relative to kMainStart. "one\n" spans 0..4 and "two\n" spans 4..8, so a limit of
    // 7 cuts off the second line feed and a limit of 3 cuts off the first.
    const struct {
        uint32_t start;
        uint32_t limit;
        const char* text;
    } cases[] = {
        {0, 8, "one\ntwo\n"}, {0, 7, "one\ntwo"}, {0, 3, "one"},
        {0, 4, "one\n"},      {1, 6, "ne\ntw"},   {4, 8, "two\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractPlainText({doc.get(), kMainStart + c.start, kMainStart + c.limit}, true),
                  QString::fromLatin1(c.text))
            << c.start << "-" << c.limit;
}

TEST_F(PlainText, PrefixAndSuffixOnlyWhenAskedAndAtTheParagraphsEnds) {
    DocComposer composer;
    // Registers a paragraph record whose prefix is "> " and whose suffix is " <", and keeps its
    // index for paraRun.
    const int affixed = composer.record(
        QStringLiteral("<prop type=\"para\"><prefix>%1</prefix><suffix>%2</suffix></prop>")
            .arg(base64Units(QStringLiteral("> ")), base64Units(QStringLiteral(" <"))));
    // The first paragraph takes the affixed record. paraRun(0) returns the second paragraph to
    // record 0, so "two\n" gets no affixes.
    composer.paraRun(affixed)
        .text(QStringLiteral("one\n"))
        .paraRun(0)
        .text(QStringLiteral("two\n"));
    KorvelDocPtr doc = read(composer);
    ASSERT_TRUE(doc);
    const struct {
        uint32_t start;
        uint32_t limit;
        bool affixes;
        const char* text;
    } cases[] = {
        {0, 8, true, "> one <\ntwo\n"},
        {0, 8, false, "one\ntwo\n"},
        {1, 8, true, "ne <\ntwo\n"},
        {0, 3, true, "> one"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            ExtractPlainText({doc.get(), kMainStart + c.start, kMainStart + c.limit}, c.affixes),
            QString::fromLatin1(c.text))
            << c.start << "-" << c.limit << " " << c.affixes;
}

// Knots in the middle of a paragraph, each with what it contributes.
TEST_F(PlainText, KnotsGiveTheirVisibleTextOnly) {
    // Each case inserts one knot between "a " and " b\n". The expected text shows what that knot
    // adds: the link its shown text, the chapter-name variable a question mark, and the picture,
    // checkbox and hidden span nothing.
    const struct {
        const char* name;
        std::function<void(DocComposer&)> knot;
        const char* text;
    } cases[] = {
        {"link",
         [](DocComposer& c) {
             c.link(QStringLiteral("https://example.org/"), QStringLiteral("shown"));
         },
         "a shown b\n"},
        {"picture",
         [](DocComposer& c) {
             QImage image(4, 3, QImage::Format_RGB32);
             image.fill(Qt::red);
             c.marker(kPictureKnot, kSingleKink, kMarker0,
                      QStringLiteral("<image>%1</image>").arg(c.picture(image)));
         },
         "a  b\n"},
        {"checkbox", [](DocComposer& c) { c.marker(kCheckboxKnot, kSingleKink, kMarker0); },
         "a  b\n"},
        {"chapter name",
         [](DocComposer& c) {
             c.marker(kVariableKnot, kSingleKink, kMarker0,
                      QStringLiteral("<type>chapname</type>"));
         },
         "a ? b\n"},
        {"hidden",
         [](DocComposer& c) {
             c.marker(kShortKnot, kFirstKink, kMarker0)
                 .text(QStringLiteral("no"))
                 .marker(kShortKnot, kLastKink, kMarker1);
         },
         "a  b\n"},
    };
    for (const auto& c : cases) {
        DocComposer composer;
        composer.text(QStringLiteral("a "));
        c.knot(composer);
        composer.text(QStringLiteral(" b\n"));
        KorvelDocPtr doc = read(composer);
        ASSERT_TRUE(doc) << c.name;
        EXPECT_EQ(ExtractPlainText(mainText(doc.get()), true), QString::fromLatin1(c.text))
            << c.name;
    }
}

TEST_F(PlainText, ADividerParagraphGivesNothing) {
    DocComposer composer;
    // The divider marker sits as a paragraph of its own between the two lines. It adds neither
    // text nor a line feed.
    composer.text(QStringLiteral("one\n"))
        .marker(kDividerKnot, kSingleKink, kMarker1)
        .text(QStringLiteral("two\n"));
    KorvelDocPtr doc = read(composer);
    ASSERT_TRUE(doc);
    EXPECT_EQ(ExtractPlainText(mainText(doc.get()), true), QStringLiteral("one\ntwo\n"));
}

TEST_F(PlainText, TablesOfOneParagraphCellsComeOutTabbed) {
    // A table is tabbed only when every cell is a single paragraph. Its cells are then joined by
    // tabs and its rows end in line feeds, and empty cells still keep their tabs. One cell of two
    // paragraphs makes every cell paragraph come out on its own line.
    const struct {
        const char* name;
        std::vector<QStringList> rows;
        bool tabbed;
        const char* text;
    } cases[] = {
        {"one paragraph each",
         {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c"), QStringLiteral("d")}},
         true,
         "before\na\tb\nc\td\nafter\n"},
        {"a cell of two paragraphs",
         {{QStringLiteral("a"), QStringLiteral("b1\nb2")},
          {QStringLiteral("c"), QStringLiteral("d")}},
         false,
         "before\na\nb1\nb2\nc\nd\nafter\n"},
        {"an empty cell",
         {{QStringLiteral("a"), QString()}, {QString(), QStringLiteral("d")}},
         true,
         "before\na\t\n\td\nafter\n"},
    };
    for (const auto& c : cases) {
        DocComposer composer;
        composer.text(QStringLiteral("before\n"));
        // The current offset before the table is written is where the table knot is expected to
        // begin.
        const uint32_t tableCp = composer.cp();
        composer.table(c.rows).text(QStringLiteral("after\n"));
        KorvelDocPtr doc = read(composer);
        ASSERT_TRUE(doc) << c.name;
        DocRange table;
        // An offset two units into the table must fall inside a table knot, and the returned range
        // must start exactly at the recorded offset.
        ASSERT_TRUE(CpIsWithinKnot(doc.get(), tableCp + 2, kTableKnot, &table)) << c.name;
        EXPECT_EQ(table.start, tableCp) << c.name;
        EXPECT_EQ(IsTabbedTable(table), c.tabbed) << c.name;
        EXPECT_EQ(ExtractPlainText(mainText(doc.get()), true), QString::fromLatin1(c.text))
            << c.name;
    }
}

} // namespace
