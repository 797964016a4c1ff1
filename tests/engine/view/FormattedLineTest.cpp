#include "layout/FormattedLine.h"
#include "layout/LineAlignment.h"

#include "EngineDocs.h"
#include "properties/FontNames.h"
#include "properties/Properties.h"

#include "document/KorvelDoc.h"
#include "document/Pane.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Only kind and sequence are set; every other field keeps its LineRun default. Sequence is the
// flow-order key the sort uses between runs of the same drawing class.
LineRun runOf(uint32_t kind, uint32_t sequence) {
    LineRun run;
    run.kind = kind;
    run.sequence = sequence;
    return run;
}

} // namespace

// For pane types 0 and 1, InitFormatLine adds kFormatSmallPane to the caller's flags. Types 2 and
// 3 get the flags back unchanged.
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
        // Stale values planted before the call, so each check below proves that InitFormatLine
        // cleared them.
        line.nextCp = 40;
        line.endKind = kLineEndParagraphEnd;
        line.hotSpotCount = 3;
        line.groundColor = 0x64FFFFFF;
        line.runs.push_back(runOf(kRunTextSegment, 1));
        ASSERT_TRUE(InitFormatLine(doc.get(), &pane, &line, c.flags));
        EXPECT_EQ(line.flags, c.expected) << c.paneType;
        EXPECT_EQ(line.document, doc.get());
        EXPECT_EQ(line.pane, &pane);
        // The line borrows the document's list number cache pointer rather than holding one of its
        // own.
        EXPECT_EQ(line.listCache, doc->listNumberCache.get());
        EXPECT_EQ(line.nextCp, 0);
        EXPECT_EQ(line.endKind, kLineEndOpen);
        EXPECT_EQ(line.hotSpotCount, 0u);
        EXPECT_EQ(line.groundColor, 0u);
        EXPECT_TRUE(line.runs.empty());
    }
}

// The capacity survives the release, so a line reused for another format pass can refill up to 30
// runs without growing the vector again.
TEST(FormattedLineTest, ReleasingRunsKeepsTheirRoom) {
    FormattedLine line;
    // A null document and pane are accepted here, because only the run list is exercised.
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
    // The expected order puts the background, find band and selection first, in that order even
    // though their sequences are 1, 3 and 2. Text and tabs follow interleaved by sequence (0, 2,
    // 3), and the mark and decoration come last.
    SortLineRuns(&line);
    const std::pair<uint32_t, uint32_t> expected[] = {
        {kRunBackground, 1}, {kRunFindMark, 3},    {kRunSelection, 2}, {kRunTextSegment, 0},
        {kRunTab, 2},        {kRunTextSegment, 3}, {kRunMark, 1},      {kRunDecoration, 3}};
    ASSERT_EQ(line.runs.size(), std::size(expected));
    for (size_t i = 0; i < line.runs.size(); ++i) {
        EXPECT_EQ(line.runs[i].kind, expected[i].first) << i;
        EXPECT_EQ(line.runs[i].sequence, expected[i].second) << i;
    }
    // Two identical runs compare false, as a strict ordering must. A mark of sequence 0 compares
    // true against text of sequence 9.
    EXPECT_TRUE(CompareLineRuns(runOf(kRunMark, 0), runOf(kRunTextSegment, 9)));
    EXPECT_FALSE(CompareLineRuns(runOf(kRunTab, 4), runOf(kRunTab, 4)));
}

TEST(FormattedLineTest, ParagraphMarkKindsAreSixToTen) {
    // Among end kinds 0 to 12, exactly 6 through 10 count as ending with a paragraph mark.
    for (uint32_t kind = 0; kind <= 12; ++kind) {
        EXPECT_EQ(LineEndsWithMark(kind), kind >= 6 && kind <= 10) << kind;
    }
}

namespace {

// Fixture that assembles a line's runs directly. Text runs get a real shaped segment, so x
// positions can be read back with position().
class LineRunsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFontNames();
        // The index is looked up after the reset, so it refers to the fresh font table. It is
        // stored as uint16_t because that is how the character property keeps a font.
        m_font = static_cast<uint16_t>(IndexOfFont(QStringLiteral("DejaVu Sans")));
        ASSERT_TRUE(InitFormatLine(nullptr, nullptr, &m_line, kFormatKeepRuns));
    }
    void TearDown() override { ResetFontNames(); }

    // Appends a text-segment run of `parts`, each one piece of text covering
    // the cps given, fitted into `width` points.
    LineRun& addText(std::initializer_list<std::tuple<QString, int32_t, int32_t>> parts,
                     float width = 10000) {
        // Every part shares one character record: the base properties with the fixture's font at
        // size 48.
        PropertyRecord chr;
        SetBaseProperties(kCharGroup, &chr);
        chr.body.chr.font = m_font;
        chr.body.chr.size = 48;
        // The segment starts at the first part's first cp. Its second argument is the index the
        // new run will take in m_line.runs.
        std::shared_ptr<LineSegment> segment =
            NewLineSegment(std::get<1>(*parts.begin()), uint32_t(m_line.runs.size()));
        // Each part is added with its own cp range, so a part may cover fewer cps than it has
        // characters, as the variable test relies on.
        for (const auto& [text, first, limit] : parts) {
            AddRunToLineSegment(segment.get(), reinterpret_cast<const char16_t*>(text.utf16()),
                                uint32_t(text.size()), first, limit, chr);
        }
        // Fitting happens here. With the default width of 10000 every part fits, while a narrow
        // width drops the pieces past the fit, as in PiecesPastTheFittedTextAreDropped.
        EndLineSegment(segment.get(), std::get<1>(*parts.begin()), nullptr, width);
        LineRun run;
        run.kind = kRunTextSegment;
        run.firstCp = std::get<1>(*parts.begin());
        // The run spans from the first part's first cp to the last part's limit.
        run.limitCp = std::get<2>(*std::prev(parts.end()));
        run.width = segment->width;
        run.segment = std::move(segment);
        m_line.runs.push_back(run);
        // The returned reference stays valid only until the next run is added, because push_back
        // may reallocate.
        return m_line.runs.back();
    }
    // An object run covers exactly one cp, has the given width and carries no segment.
    void addObject(uint32_t kind, int32_t cp, float width) {
        LineRun run;
        run.kind = kind;
        run.firstCp = cp;
        run.limitCp = cp + 1;
        run.width = width;
        m_line.runs.push_back(run);
    }
    // The x offset of a UTF-16 index within a text run's typeset line. The run at `run` must be a
    // text run.
    float position(size_t run, uint32_t index) const {
        return PositionOfLineSegmentIndex(m_line.runs[run].segment->line.get(), index);
    }

    FormattedLine m_line;
    uint16_t m_font = 0;
};

} // namespace

TEST_F(LineRunsTest, ALineWithoutRunsKeepsRoomForItsMark) {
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
        // With no runs the x is always 0. The right edge is 0 for full and run-limit endings, and
        // 12 for document, paragraph and vertical-tab endings, which is the room kept for the end
        // mark.
        EXPECT_EQ(LineXFromCpCore(&m_line, 40, &right), 0) << c.endKind;
        EXPECT_EQ(right, c.right) << c.endKind;
    }
}

TEST_F(LineRunsTest, CpsMapThroughTextObjectsAndTheLineEnd) {
    // A 20-point checkbox at 99, "Hello world" at cps 100-111, a 30-point
    // picture at 111, "ab" at 112-114.
    addObject(kRunCheckbox, 99, 20);
    addText({{QStringLiteral("Hello world"), 100, 111}});
    addObject(kRunPicture, 111, 30);
    addText({{QStringLiteral("ab"), 112, 114}});
    m_line.endKind = kLineEndParagraphEnd;
    // The end of "Hello world": the 20-point checkbox plus the text run's width.
    const float hello = 20 + m_line.runs[1].width;
    ASSERT_GT(hello, 60);
    const float total = hello + 30 + m_line.runs[3].width;
    // For example, cp 105 starts 20 + position(1, 5) and ends where index 6 begins. Cp 110 is the
    // last character, so its right edge is the end of the run. Cp 90 lies before the line and maps
    // to 0; cp 200 lies past it and maps to the end, with 12 more for the paragraph mark.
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

TEST_F(LineRunsTest, AVariablesTextSpansItsOneCp) {
    addText({{QStringLiteral("Total "), 100, 106},
             {QStringLiteral("1,234"), 106, 107},
             {QStringLiteral(" kg"), 107, 110}});
    float right = 0;
    // "Total " has 6 characters and "1,234" has 5 but covers only cp 106, so cp 106 spans indices
    // 6 to 11. Cp 107 then starts at index 11 and ends at index 12.
    EXPECT_FLOAT_EQ(LineXFromCpCore(&m_line, 106, &right), position(0, 6));
    EXPECT_FLOAT_EQ(right, position(0, 11));
    EXPECT_FLOAT_EQ(LineXFromCpCore(&m_line, 107, &right), position(0, 11));
    EXPECT_FLOAT_EQ(right, position(0, 12));
}

TEST_F(LineRunsTest, PiecesPastTheFittedTextAreDropped) {
    // Only "aaa " fits; the piece of "bbbbbbbb" is dropped and a cp in it
    // maps to the end of the fitted text.
    LineRun& run =
        addText({{QStringLiteral("aaa "), 100, 104}, {QStringLiteral("bbbbbbbb"), 104, 112}}, 40);
    // The fitted length counts the UTF-16 characters kept, the 4 of "aaa ". Cp 106, inside the
    // dropped piece, maps to index 4.
    ASSERT_EQ(run.segment->fittedLength, 4u);
    float right = 0;
    EXPECT_FLOAT_EQ(LineXFromCpCore(&m_line, 106, &right), position(0, 4));
    EXPECT_EQ(run.segment->pieces->size(), 1u);
}

namespace {

// Builds a span run over [first, limit) with an optional fill and underline. Any other field keeps
// its default.
LineRun spanOf(uint32_t kind, int32_t first, int32_t limit, Kolor fill = kNoKolor,
               uint32_t underline = kUnderlineNone) {
    LineRun run;
    run.kind = kind;
    run.firstCp = first;
    run.limitCp = limit;
    run.fill = fill;
    run.underline = underline;
    return run;
}

} // namespace

TEST_F(LineRunsTest, SpansMergeAndLeaveOutTrailingWhiteSpace) {
    // "ab  cd" at cps 14-20 with its paragraph mark at 20, laid out from
    // leftX 10 with the pen ending at 70.
    KorvelDocPtr doc = MakeDocument(QStringLiteral("ab  cd\n"));
    ASSERT_TRUE(doc);
    m_line.document = doc.get();
    const LineRun text = addText({{QStringLiteral("ab  cd"), 14, 20}});
    const auto at = [&text](uint32_t index) {
        return PositionOfLineSegmentIndex(text.segment->line.get(), index);
    };
    // nextCp 21 places the paragraph mark at cp 20 inside the line.
    m_line.nextCp = 21;
    m_line.endKind = kLineEndParagraphEnd;
    m_line.leftX = 10;
    const Kolor red = MakeKolor(255, 0, 0);
    const Kolor blue = MakeKolor(0, 0, 255);
    m_line.runs.push_back(spanOf(kRunBackground, 14, 15, red));
    m_line.runs.push_back(spanOf(kRunBackground, 15, 18, red));
    m_line.runs.push_back(spanOf(kRunBackground, 18, 20, blue));
    m_line.runs.push_back(spanOf(kRunDecoration, 14, 16, kNoKolor, kUnderlineSingle));
    m_line.runs.push_back(spanOf(kRunDecoration, 16, 20, kNoKolor, kUnderlineSingle));
    // This decoration lies past the line's nextCp, and the expected list has no run for it.
    m_line.runs.push_back(spanOf(kRunDecoration, 30, 31, kNoKolor, kUnderlineSingle));
    LineRun mark = spanOf(kRunMark, 20, 21);
    mark.markClass = kMarkCharacter;
    mark.markCode = 10;
    m_line.runs.push_back(mark);
    LineRun space = spanOf(kRunMark, 16, 17);
    space.markClass = kMarkCharacter;
    space.markCode = 32;
    m_line.runs.push_back(space);

    // The mark at 20 lands at x 60, the pen's 70 less leftX 10, so placed x values are relative to
    // leftX. The red spans 14-15 and 15-18 merge into 14-18 and lose the spaces at 16-18. The two
    // underlines merge into 14-20.
    OrderLineRuns(&m_line, 10, 70);

    const struct {
        uint32_t kind;
        int32_t first, limit;
        float x, width;
    } expected[] = {
        // The red span over "ab  " is drawn over "ab" only.
        {kRunBackground, 14, 16, 0, at(2)},
        {kRunBackground, 18, 20, at(4), at(6) - at(4)},
        {kRunTextSegment, 14, 20, 0, text.width},
        {kRunDecoration, 14, 20, 0, at(6)},
        {kRunMark, 20, 21, 60, 12},
        {kRunMark, 16, 17, at(2), at(3) - at(2)},
    };
    ASSERT_EQ(m_line.runs.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const LineRun& run = m_line.runs[i];
        EXPECT_EQ(run.kind, expected[i].kind) << i;
        EXPECT_EQ(run.firstCp, expected[i].first) << i;
        EXPECT_EQ(run.limitCp, expected[i].limit) << i;
        EXPECT_FLOAT_EQ(run.x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(run.width, expected[i].width) << i;
    }
}

// The prefix run has no cps and sequence 0, so it is placed first at x 0, and the text follows at
// 7.
TEST_F(LineRunsTest, FlowRunsFollowEachOtherAndTabsBecomeRelative) {
    addText({{QStringLiteral("ab"), 14, 16}});
    LineRun tab = spanOf(kRunTab, 16, 17);
    tab.sequence = 2;
    tab.x = 50; // the pen's x where the tab began
    tab.width = 30;
    m_line.runs.push_back(tab);
    addObject(kRunPicture, 17, 25);
    m_line.runs.back().sequence = 3;
    LineRun prefix = spanOf(kRunTextSegment, -1, -1);
    prefix.width = 7;
    prefix.sequence = 0;
    m_line.runs.insert(m_line.runs.begin(), prefix);
    // After the insert the text run sits at index 1 and is given sequence 1, which keeps the flow
    // order prefix, text, tab, picture.
    m_line.runs[1].sequence = 1;
    m_line.nextCp = 18;
    // The tab's absolute x of 50 less leftX 10 gives 40. The picture follows at 7 plus the text's
    // width plus the tab's 30.
    OrderLineRuns(&m_line, 10, 0);
    ASSERT_EQ(m_line.runs.size(), 4u);
    EXPECT_FLOAT_EQ(m_line.runs[0].x, 0);
    EXPECT_FLOAT_EQ(m_line.runs[1].x, 7);
    EXPECT_FLOAT_EQ(m_line.runs[2].x, 40);
    EXPECT_FLOAT_EQ(m_line.runs[3].x, 7 + m_line.runs[1].width + 30);
}

TEST_F(LineRunsTest, CentredAndRightAlignedLinesShareOutTheRoom) {
    // 50 points of text followed by 10 points of spaces, right limit 200.
    const struct {
        uint32_t alignment;
        float leftX;
        float penX;
    } cases[] = {{kAlignLeft, 0, 60}, {kAlignCentre, 75, 135}, {kAlignRight, 150, 200}};
    for (const auto& c : cases) {
        m_line.leftX = 0;
        LinePen pen{60, 50};
        // The room is measured from the trimmed x of 50, so the trailing spaces do not count: 200
        // - 50 = 150. Centring moves leftX by 75 and the pen to 135; right alignment moves them by
        // 150 to 150 and 200. naturalRightX keeps the untrimmed 60.
        AlignLine(&m_line, c.alignment, true, 200, &pen);
        EXPECT_FLOAT_EQ(m_line.naturalRightX, 60) << c.alignment;
        EXPECT_FLOAT_EQ(m_line.leftX, c.leftX) << c.alignment;
        EXPECT_FLOAT_EQ(pen.x, c.penX) << c.alignment;
    }
}

TEST_F(LineRunsTest, JustifiedTextAfterTheLastTabReachesTheRightLimit) {
    addText({{QStringLiteral("before tab "), 10, 21}});
    addObject(kRunTab, 21, 20);
    addText({{QStringLiteral("one two "), 22, 30}});
    addText({{QStringLiteral("three four "), 30, 41}});
    const float before = m_line.runs[0].width;
    const float first = m_line.runs[2].width;
    const float second = m_line.runs[3].width;
    const float trailing = m_line.runs[3].segment->trailingWhitespace;
    const float innerTrailing = m_line.runs[2].segment->trailingWhitespace;
    ASSERT_GT(trailing, 0);
    ASSERT_GT(innerTrailing, 0);
    const float gap = position(2, 4) - position(2, 3);
    // The line's width without its final trailing whitespace. The right limit sits 30 points
    // beyond it, so justification has 30 to share.
    const float trimmed = before + 20 + first + second - trailing;
    const float rightLimit = trimmed + 30;
    LinePen pen{trimmed + trailing, trimmed};
    AlignLine(&m_line, kAlignJustify, true, rightLimit, &pen);
    EXPECT_FLOAT_EQ(pen.x, rightLimit);
    EXPECT_FLOAT_EQ(pen.trimmedX, rightLimit);
    EXPECT_FLOAT_EQ(m_line.runs[0].width, before);
    const float total = first - innerTrailing + second - trailing;
    // Only text after the last tab stretches, in proportion to each run's width without trailing
    // whitespace. The run before the tab keeps its width.
    EXPECT_FLOAT_EQ(m_line.runs[2].width, first + 30 * (first - innerTrailing) / total);
    EXPECT_NEAR(before + 20 + m_line.runs[2].width + m_line.runs[3].width - trailing, rightLimit,
                1e-3);
    // The space between the words took the extra width.
    const TypesetLine* line = m_line.runs[2].segment->line.get();
    // In "one two " index 3 is the space, so the gap it opens is the original gap plus the run's
    // share.
    EXPECT_NEAR(line->offsetForStringIndex(4) - line->offsetForStringIndex(3),
                30 * (first - innerTrailing) / total + gap, 0.01);
    // A line that may not be justified stays as it is.
    const float stretched = m_line.runs[3].width;
    LinePen last{10, 10};
    // With justification not allowed, the run widths and the pen stay as they were.
    AlignLine(&m_line, kAlignJustify, false, 500, &last);
    EXPECT_FLOAT_EQ(m_line.runs[3].width, stretched);
    EXPECT_FLOAT_EQ(last.x, 10);
}
