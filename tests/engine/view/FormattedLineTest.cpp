#include "FormattedLine.h"

#include "KorvelDoc.h"
#include "Pane.h"

#include <gtest/gtest.h>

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
