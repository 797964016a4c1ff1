#include "FormattedLine.h"

#include "FontNames.h"
#include "Properties.h"

#include "KorvelDoc.h"
#include "Pane.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

LineRun runOf(uint32_t kind, uint32_t sequence) {
    LineRun run;
    run.kind = kind;
    run.sequence = sequence;
    return run;
}

} // namespace

TEST(FormattedLineTest, InitClearsTheRecordAndMarksSmallPanes) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(doc);
    const struct {
        uint32_t paneType;
        uint32_t flags;
        uint32_t expected;
    } cases[] = {
        {0, kFormatKeepRuns, kFormatKeepRuns | kFormatSmallPane},
        {1, kFormatMeasurePass, kFormatMeasurePass | kFormatSmallPane},
        {2, kFormatMeasurePass | kFormatKeepRuns, kFormatMeasurePass | kFormatKeepRuns},
        {3, kFormatTableCell, kFormatTableCell},
    };
    for (const auto& c : cases) {
        Pane pane{};
        pane.paneType = c.paneType;
        FormattedLine line;
        line.nextCp = 40;
        line.endKind = kLineEndParagraphEnd;
        line.hotSpotCount = 3;
        line.groundColor = 0x64FFFFFF;
        line.runs.push_back(runOf(kRunTextSegment, 1));
        ASSERT_TRUE(InitFormatLine(doc.get(), &pane, &line, c.flags));
        EXPECT_EQ(line.flags, c.expected) << c.paneType;
        EXPECT_EQ(line.document, doc.get());
        EXPECT_EQ(line.pane, &pane);
        EXPECT_EQ(line.listCache, doc->listNumberCache.get());
        EXPECT_EQ(line.nextCp, 0);
        EXPECT_EQ(line.endKind, kLineEndOpen);
        EXPECT_EQ(line.hotSpotCount, 0u);
        EXPECT_EQ(line.groundColor, 0u);
        EXPECT_TRUE(line.runs.empty());
    }
}

TEST(FormattedLineTest, ReleasingRunsKeepsTheirRoom) {
    FormattedLine line;
    ASSERT_TRUE(InitFormatLine(nullptr, nullptr, &line, kFormatKeepRuns));
    for (uint32_t i = 0; i < 30; ++i) {
        line.runs.push_back(runOf(kRunTab, i));
    }
    const size_t capacity = line.runs.capacity();
    ReleaseLineRuns(&line);
    EXPECT_TRUE(line.runs.empty());
    EXPECT_EQ(line.runs.capacity(), capacity);
}

TEST(FormattedLineTest, RunsSortIntoDrawingClassesThenFlowOrder) {
    FormattedLine line;
    ASSERT_TRUE(InitFormatLine(nullptr, nullptr, &line, kFormatKeepRuns));
    // Made in flow order as a formatter would: text, a mark, a background,
    // a tab, a selection, a decoration, a find band, more text.
    const LineRun made[] = {runOf(kRunTextSegment, 0), runOf(kRunMark, 1),
                            runOf(kRunBackground, 1),  runOf(kRunTab, 2),
                            runOf(kRunSelection, 2),   runOf(kRunDecoration, 3),
                            runOf(kRunFindMark, 3),    runOf(kRunTextSegment, 3)};
    line.runs.assign(std::begin(made), std::end(made));
    SortLineRuns(&line);
    const std::pair<uint32_t, uint32_t> expected[] = {
        {kRunBackground, 1}, {kRunFindMark, 3},    {kRunSelection, 2}, {kRunTextSegment, 0},
        {kRunTab, 2},        {kRunTextSegment, 3}, {kRunMark, 1},      {kRunDecoration, 3}};
    ASSERT_EQ(line.runs.size(), std::size(expected));
    for (size_t i = 0; i < line.runs.size(); ++i) {
        EXPECT_EQ(line.runs[i].kind, expected[i].first) << i;
        EXPECT_EQ(line.runs[i].sequence, expected[i].second) << i;
    }
    EXPECT_TRUE(CompareLineRuns(runOf(kRunMark, 0), runOf(kRunTextSegment, 9)));
    EXPECT_FALSE(CompareLineRuns(runOf(kRunTab, 4), runOf(kRunTab, 4)));
}

TEST(FormattedLineTest, ParagraphMarkKindsAreSixToTen) {
    for (uint32_t kind = 0; kind <= 12; ++kind) {
        EXPECT_EQ(LineEndsWithMark(kind), kind >= 6 && kind <= 10) << kind;
    }
}

namespace {

class LineXTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFontNames();
        m_font = static_cast<uint16_t>(IndexOfFont(QStringLiteral("DejaVu Sans")));
        ASSERT_TRUE(InitFormatLine(nullptr, nullptr, &m_line, kFormatKeepRuns));
    }
    void TearDown() override { ResetFontNames(); }

    // Appends a text-segment run of `parts`, each one piece of text covering
    // the cps given, fitted into `width` points.
    LineRun& addText(std::initializer_list<std::tuple<QString, int32_t, int32_t>> parts,
                     float width = 10000) {
        PropertyRecord chr;
        SetBaseProperties(kCharGroup, &chr);
        chr.body.chr.font = m_font;
        chr.body.chr.size = 48;
        std::shared_ptr<LineSegment> segment =
            NewLineSegment(std::get<1>(*parts.begin()), uint32_t(m_line.runs.size()));
        for (const auto& [text, first, limit] : parts) {
            AddRunToLineSegment(segment.get(), reinterpret_cast<const char16_t*>(text.utf16()),
                                uint32_t(text.size()), first, limit, chr);
        }
        EndLineSegment(segment.get(), std::get<1>(*parts.begin()), nullptr, width);
        LineRun run;
        run.kind = kRunTextSegment;
        run.firstCp = std::get<1>(*parts.begin());
        run.limitCp = std::get<2>(*std::prev(parts.end()));
        run.width = segment->width;
        run.segment = std::move(segment);
        m_line.runs.push_back(run);
        return m_line.runs.back();
    }
    void addObject(uint32_t kind, int32_t cp, float width) {
        LineRun run;
        run.kind = kind;
        run.firstCp = cp;
        run.limitCp = cp + 1;
        run.width = width;
        m_line.runs.push_back(run);
    }
    float position(size_t run, uint32_t index) const {
        return PositionOfLineSegmentIndex(m_line.runs[run].segment->line.get(), index);
    }

    FormattedLine m_line;
    uint16_t m_font = 0;
};

} // namespace

TEST_F(LineXTest, ALineWithoutRunsKeepsRoomForItsMark) {
    const struct {
        uint32_t endKind;
        float right;
    } cases[] = {{kLineEndFull, 0},
                 {kLineEndRunLimit, 0},
                 {kLineEndDocumentEnd, 12},
                 {kLineEndParagraphEnd, 12},
                 {kLineEndVerticalTab, 12}};
    for (const auto& c : cases) {
        m_line.endKind = c.endKind;
        float right = -1;
        EXPECT_EQ(LineXFromCpCore(&m_line, 40, &right), 0) << c.endKind;
        EXPECT_EQ(right, c.right) << c.endKind;
    }
}

TEST_F(LineXTest, CpsMapThroughTextObjectsAndTheLineEnd) {
    // A 20-point checkbox at 99, "Hello world" at cps 100-111, a 30-point
    // picture at 111, "ab" at 112-114.
    addObject(kRunCheckbox, 99, 20);
    addText({{QStringLiteral("Hello world"), 100, 111}});
    addObject(kRunPicture, 111, 30);
    addText({{QStringLiteral("ab"), 112, 114}});
    m_line.endKind = kLineEndParagraphEnd;
    const float hello = 20 + m_line.runs[1].width;
    ASSERT_GT(hello, 60);
    const float total = hello + 30 + m_line.runs[3].width;
    const struct {
        int32_t cp;
        float x;
        float right;
    } cases[] = {
        {99, 0, 20},
        {100, 20, 20 + position(1, 1)},
        {105, 20 + position(1, 5), 20 + position(1, 6)},
        {110, 20 + position(1, 10), hello},
        // The text run before the picture answers for its own limit.
        {111, hello, hello},
        {112, hello + 30, hello + 30 + position(3, 1)},
        {113, hello + 30 + position(3, 1), total},
        {90, 0, 0},
        {200, total, total + 12},
    };
    for (const auto& c : cases) {
        float right = -1;
        EXPECT_FLOAT_EQ(LineXFromCpCore(&m_line, c.cp, &right), c.x) << c.cp;
        EXPECT_FLOAT_EQ(right, c.right) << c.cp;
    }
}

TEST_F(LineXTest, AVariablesTextSpansItsOneCp) {
    addText({{QStringLiteral("Total "), 100, 106},
             {QStringLiteral("1,234"), 106, 107},
             {QStringLiteral(" kg"), 107, 110}});
    float right = 0;
    EXPECT_FLOAT_EQ(LineXFromCpCore(&m_line, 106, &right), position(0, 6));
    EXPECT_FLOAT_EQ(right, position(0, 11));
    EXPECT_FLOAT_EQ(LineXFromCpCore(&m_line, 107, &right), position(0, 11));
    EXPECT_FLOAT_EQ(right, position(0, 12));
}

TEST_F(LineXTest, PiecesPastTheFittedTextAreDropped) {
    // Only "aaa " fits; the piece of "bbbbbbbb" is dropped and a cp in it
    // maps to the end of the fitted text.
    LineRun& run =
        addText({{QStringLiteral("aaa "), 100, 104}, {QStringLiteral("bbbbbbbb"), 104, 112}}, 40);
    ASSERT_EQ(run.segment->fittedLength, 4u);
    float right = 0;
    EXPECT_FLOAT_EQ(LineXFromCpCore(&m_line, 106, &right), position(0, 4));
    EXPECT_EQ(run.segment->pieces->size(), 1u);
}
