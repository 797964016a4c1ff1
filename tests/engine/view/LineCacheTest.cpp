/*
 * Exercises the pane's line cache: how wide draft lines are laid out, which lines CalculateLines
 * stores from topCp down to the view's bottom, and how vertical scrolling by line, page or cp
 * moves topCp and partialOffset. Each test opens a document in a TestPaneView of a given size and
 * zoom, fills the cache, then calls the scroll, repair or drawing function under test. It then
 * reads the cache entries, the pane fields, and what the view recorded as redrawn rectangles and
 * scroll positions. Tests that scroll several times call calculate() between steps so the cache
 * matches the new top.
 */
#include "scroll/LineCache.h"

#include "EngineDocs.h"
#include "document/KorvelConfig.h"
#include "document/KorvelDoc.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/RangeOps.h"
#include "text/Replace.h"
#include "TestPaneView.h"
#include "layout/FormattedLine.h"
#include "scroll/VerticalScroll.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kLineCacheStart = int32_t(kMainStart);

class LineCacheTest : public ::testing::Test {
protected:
    // The help-inset test writes the global g_korvelConfig, so every test restores the defaults on
    // teardown to keep later tests unaffected.
    void TearDown() override { ResetKorvelConfig(); }

    void open(const QString& text, double width = 300, double height = 200, double zoom = 1.0,
              int32_t kind = kPrefDoc) {
        m_view = std::make_unique<TestPaneView>(width, height, zoom);
        m_doc = MakeDocument(text, {}, kind);
        ASSERT_TRUE(m_doc);
        m_doc->window = m_view.get();
        // ignorem 1 makes lines wrap to the window width, as the DraftWidth cases show by setting
        // it from wrapToWindow.
        m_doc->docProps.ignorem = 1;
        ASSERT_TRUE(SetupPane(m_doc.get(), m_view.get(), kMainPane, 0));
        // The test takes the last entry in panes as its pane once SetupPane succeeds.
        m_pane = &m_doc->panes[m_doc->paneCount - 1];
        m_pane->scale = float(zoom);
    }
    // Changes the paragraph holding cp.
    template <typename Change> void setPara(uint32_t cp, Change change) {
        DocRange range;
        PropertyRecord record;
        // The properties and the range they cover are fetched at cp, changed in place and written
        // back over that same range, so the change spans the whole paragraph holding cp.
        FetchParaProps(m_doc.get(), m_pane, cp, &range, &record);
        change(record.body.para);
        ASSERT_TRUE(ApplyPropsToRange(range, record));
        // Both paragraph cache bounds are set to -1 after the write, so they cover no cp.
        m_pane->paraCacheStart = m_pane->paraCacheLimit = -1;
    }
    MKArrayCP& cache() { return *m_pane->lineCache; }
    const LineCacheEntry& entry(uint64_t index) { return *CacheEntryAt(m_pane, index); }
    uint32_t calculate() {
        uint32_t count = 0;
        // A failed calculation is reported by EXPECT_TRUE without stopping the test; count is then
        // 0 unless CalculateLines wrote it.
        EXPECT_TRUE(CalculateLines(m_doc.get(), m_pane, &count));
        return count;
    }
    // Paragraphs "Line 00", "Line 01", ... of eight units each.
    static QString shortLines(int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("Line %1\n").arg(i, 2, 10, QChar(u'0'));
        return text;
    }

    std::unique_ptr<TestPaneView> m_view;
    KorvelDocPtr m_doc;
    Pane* m_pane = nullptr;
};

TEST_F(LineCacheTest, DraftWidthFollowsTheWindowOrThePaper) {
    struct Case {
        bool wrapToWindow;
        double viewWidth;
        float sideMargin;
        double zoom;
        int32_t expected;
    };
    // The paper case works out as 612 × 12700 − 2 × 914400 = 7772400 − 1828800 = 5943600; a view
    // narrower than its margins gives 0 rather than a negative width.
    const Case cases[] = {
        {true, 300, 8, 2.0, 3708400},                    // (300 - 8) × 12700
        {true, 300, 12, 1.0, (300 - 24) * 12700},        // both margins at scale 1
        {true, 10, 12, 1.0, 0},                          // narrower than its margins
        {false, 300, 12, 1.0, 612 * 12700 - 2 * 914400}, // paper less one inch each side
    };
    for (const Case& c : cases) {
        open(QStringLiteral("Some text\n"), c.viewWidth, 100, c.zoom);
        m_doc->docProps.ignorem = c.wrapToWindow;
        // Paper size and margins are set on every case, so only ignorem decides whether they or
        // the window width count.
        m_doc->paperWidth = 612;
        m_doc->docProps.left = m_doc->docProps.right = 914400;
        m_pane->sideMargin = c.sideMargin;
        EXPECT_EQ(DraftWidth(m_doc.get(), m_pane), c.expected)
            << c.wrapToWindow << " " << c.viewWidth << " " << c.zoom;
    }
}

TEST_F(LineCacheTest, TheFirstLineStartsBelowTheHelpInset) {
    struct Case {
        int32_t kind;
        double zoom;
        bool forAll;
        double top;
    };
    const Case cases[] = {
        {kHelpDoc, 1.0, false, 6.0},
        {kHelpDoc, 2.0, false, 3.0},
        {kViewDoc, 1.0, false, 0.0},
        {kViewDoc, 1.0, true, 6.0},
    };
    for (const Case& c : cases) {
        // The inset is 6 in every case; at zoom 2 a help document's first line is expected at 3,
        // and a view document gets the inset only when topInsetForAll is set.
        g_korvelConfig.helpTopInset = 6.0f;
        g_korvelConfig.topInsetForAll = c.forAll;
        open(shortLines(3), 300, 200, c.zoom, c.kind);
        ASSERT_GE(calculate(), 3u);
        EXPECT_DOUBLE_EQ(entry(0).top, c.top) << c.kind << " " << c.zoom;
        // Lines stack with no gap: each top is the previous top plus its height.
        EXPECT_DOUBLE_EQ(entry(1).top, entry(0).top + entry(0).height);
    }
}

TEST_F(LineCacheTest, TheCacheHoldsTheLinesDownToTheViewsBottom) {
    open(shortLines(40), 300, 100);
    const uint32_t count = calculate();
    ASSERT_GT(count, 2u);
    EXPECT_EQ(cache().cpAtIndex(0), m_pane->topCp);
    const LineCacheEntry& last = entry(count - 1);
    // The cache stops at the first line that reaches the bottom: that line starts above 100 and
    // ends at or below it.
    EXPECT_LT(last.top, 100.0);
    EXPECT_GE(last.top + last.height, 100.0);
    // The final position is the first cp after the last cached line.
    EXPECT_EQ(cache().cpAtIndex(count), cache().cpAtIndex(count - 1) + 8);
    // After a fresh calculation each stored line is clean, starts at x 12 and is at least 1 wide.
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(entry(i).dirty, 0);
        EXPECT_DOUBLE_EQ(entry(i).x, 12.0);
        EXPECT_GE(entry(i).width, 1.0);
    }
}

TEST_F(LineCacheTest, AViewWithNoHeightCachesNothingAndDoesNotScroll) {
    open(shortLines(10), 300, 0);
    // With zero height nothing is laid out, and no scroll unit or direction moves topCp or sets
    // partialOffset.
    EXPECT_EQ(calculate(), 0u);
    const int32_t top = m_pane->topCp;
    for (const auto& [amount, unit] :
         {std::pair{1, kScrollByLine}, std::pair{1, kScrollByPage}, std::pair{-1, kScrollByLine},
          std::pair{-1, kScrollByPage}}) {
        ScrollVertDraft(m_doc.get(), m_pane, amount, unit);
        EXPECT_EQ(m_pane->topCp, top);
        EXPECT_EQ(m_pane->partialOffset, 0.0f);
    }
}

TEST_F(LineCacheTest, ScrollingBackFromThePanesStartChangesNothing) {
    open(shortLines(10), 300, 60);
    calculate();
    const int32_t top = m_pane->topCp;
    // Scrolling back by a line or a page from the pane's first position leaves topCp where it was.
    for (const int unit : {kScrollByLine, kScrollByPage}) {
        ScrollVertDraft(m_doc.get(), m_pane, -1, unit);
        EXPECT_EQ(m_pane->topCp, top);
    }
}

TEST_F(LineCacheTest, ScrollingByLinesMovesOneLineEachWayAndReportsThePosition) {
    open(shortLines(20), 300, 60);
    calculate();
    const int32_t paneStart = m_pane->topCp;
    const int32_t second = cache().cpAtIndex(1);
    ScrollVertDraft(m_doc.get(), m_pane, 1, kScrollByLine);
    EXPECT_EQ(m_pane->topCp, second);
    // The scroll must already have reported a position to the view before the next calculate().
    ASSERT_FALSE(m_view->positions.isEmpty());
    calculate();
    NoteNewScrollPosition(m_doc.get(), m_pane);
    // The reported position counts positions from the pane start: one line of eight units gives 8,
    // the distance from paneStart to the second line.
    EXPECT_DOUBLE_EQ(m_view->positions.last(), double(second - paneStart));
    ScrollVertDraft(m_doc.get(), m_pane, -1, kScrollByLine);
    EXPECT_EQ(m_pane->topCp, paneStart);
}

TEST_F(LineCacheTest, PageForwardKeepsTheLastWholeLineInView) {
    open(shortLines(40), 300, 100);
    const uint32_t count = calculate();
    ASSERT_GE(count, 3u);
    const LineCacheEntry& last = entry(count - 1);
    // The last cached line must be cut off here, so the one before it is the last whole line.
    ASSERT_GT(last.top + last.height, 100.0) << "the last line must be cut off";
    const int32_t secondToLast = cache().cpAtIndex(count - 2);
    const double lineHeight = entry(0).height;
    ScrollVertDraft(m_doc.get(), m_pane, 1, kScrollByPage);
    // Paging forward makes that last whole line the new top, so it stays in view.
    EXPECT_EQ(m_pane->topCp, secondToLast);

    // A view that ends exactly at a line's bottom makes that line the top.
    open(shortLines(40), 300, lineHeight * 5);
    // With the height set to exactly five line heights the fifth line ends at the bottom and is
    // whole, so paging makes it the top.
    ASSERT_EQ(calculate(), 5u);
    const int32_t fifth = cache().cpAtIndex(4);
    ScrollVertDraft(m_doc.get(), m_pane, 1, kScrollByPage);
    EXPECT_EQ(m_pane->topCp, fifth);
}

TEST_F(LineCacheTest, PageBackwardLeavesTheOldFirstLineAtTheBottom) {
    open(shortLines(40), 300, 100);
    calculate();
    // Twelve line scrolls, each followed by calculate(), move the top far enough from the pane
    // start for a page back to have room.
    for (int i = 0; i < 12; ++i) {
        ScrollVertDraft(m_doc.get(), m_pane, 1, kScrollByLine);
        calculate();
    }
    const int32_t oldTop = m_pane->topCp;
    ScrollVertDraft(m_doc.get(), m_pane, -1, kScrollByPage);
    ASSERT_LT(m_pane->topCp, oldTop);
    const uint32_t count = calculate();
    // The old first line is in view and the last whole line of the view.
    uint64_t index = cache().indexOfCp(oldTop);
    ASSERT_LT(index, count);
    EXPECT_EQ(cache().cpAtIndex(index), oldTop);
    EXPECT_LE(entry(index).top + entry(index).height, 100.0);
    // The check of the following line is skipped when the old top is the last cached line.
    if (index + 1 < count) {
        EXPECT_GT(entry(index + 1).top + entry(index + 1).height, 100.0);
    }
}

TEST_F(LineCacheTest, ATallLineScrollsByItsFontStepFirst) {
    // Lines enough below the tall one that the end stays out of view.
    open(QStringLiteral("Tall line\nNext line\nMore\nThree\nFour\nFive\nSix\n"), 300, 40);
    // A negative paragraph height gives an exact height, here 60 points, taller than the 40-point
    // view.
    setPara(kMainStart, [](ParaBody& para) { para.height = -60 * 12700; });
    ASSERT_GE(calculate(), 1u);
    ASSERT_FLOAT_EQ(float(entry(0).height), 60.0f);
    const int32_t tallTop = m_pane->topCp;
    const int32_t next = cache().cpAtIndex(1);
    std::vector<float> offsets;
    // Line scrolls repeat until topCp leaves the tall line, stopping after 20 tries so a pane that
    // never moves on cannot loop forever.
    while (m_pane->topCp == tallTop && offsets.size() < 20) {
        ScrollVertDraft(m_doc.get(), m_pane, 1, kScrollByLine);
        offsets.push_back(m_pane->partialOffset);
    }
    ASSERT_GE(offsets.size(), 3u);
    // The step is one 12-point line, the same every time.
    const float step = offsets[0];
    EXPECT_GE(step, 7.0f);
    EXPECT_LE(step, 14.0f);
    EXPECT_EQ(step, std::ceil(step));
    // Each offset is a whole multiple of the step: with a step of 12 the offsets run 12, 24, 36,
    // 48, and since 48 + 12 reaches 60 the next scroll moves to the next line with offset 0.
    for (size_t i = 1; i + 1 < offsets.size(); ++i)
        EXPECT_FLOAT_EQ(offsets[i], step * float(i + 1));
    // Only when less than a step remains does the next line become the top.
    EXPECT_GE(offsets[offsets.size() - 2] + step, 60.0f);
    EXPECT_EQ(m_pane->topCp, next);
    EXPECT_EQ(offsets.back(), 0.0f);

    // Back again: the tall line comes back shifted, then steps down.
    ScrollVertDraft(m_doc.get(), m_pane, -1, kScrollByLine);
    EXPECT_EQ(m_pane->topCp, tallTop);
    // Scrolling back re-enters the tall line one step above its bottom, at 60 − step, and each
    // further back scroll lowers the offset by one step.
    EXPECT_FLOAT_EQ(m_pane->partialOffset, 60.0f - step);
    ScrollVertDraft(m_doc.get(), m_pane, -1, kScrollByLine);
    EXPECT_FLOAT_EQ(m_pane->partialOffset, 60.0f - 2 * step);
}

TEST_F(LineCacheTest, ALineBelowTheTallHeightNeverScrollsPartially) {
    // The view holds more than the line, so only the tall-line rule could
    // shift it.
    open(QStringLiteral("Fifty\nNext line\nMore\n"), 300, 60);
    setPara(kMainStart, [](ParaBody& para) { para.height = -50 * 12700; });
    calculate();
    ASSERT_FLOAT_EQ(float(entry(0).height), 50.0f);
    const int32_t next = cache().cpAtIndex(1);
    // A 50-point line in a 60-point view fits whole, so TallLinePartialScroll gives 0 and line
    // scrolls move topCp a whole line each way.
    EXPECT_EQ(TallLinePartialScroll(m_doc.get(), m_pane, m_pane->topCp, 50.0f), 0.0f);
    ScrollVertDraft(m_doc.get(), m_pane, 1, kScrollByLine);
    EXPECT_EQ(m_pane->partialOffset, 0.0f);
    EXPECT_EQ(m_pane->topCp, next);
    calculate();
    ScrollVertDraft(m_doc.get(), m_pane, -1, kScrollByLine);
    EXPECT_EQ(m_pane->partialOffset, 0.0f);
    EXPECT_EQ(m_pane->topCp, 0);
}

TEST_F(LineCacheTest, DraftLineStartFindsTheEndsOfAWrappedLine) {
    // Forty "word " repeats trimmed give 199 units, which wrap into at least three lines at width
    // 200.
    const QString words = QStringLiteral("word ").repeated(40);
    open(words.trimmed() + QStringLiteral("\nAfter\n"), 200, 300);
    const uint32_t count = calculate();
    ASSERT_GE(count, 3u);
    const int32_t first = cache().cpAtIndex(0);
    const int32_t second = cache().cpAtIndex(1);
    const int32_t inside = second + 3;
    struct Case {
        int32_t cp;
        int mode;
        int32_t expected;
    };
    const int32_t third = cache().cpAtIndex(2);
    // For a cp inside a wrapped line, kNextLineCp and kLineEndCp both give the next line's start;
    // kLineFirstCp on a cp that is already a line start returns it unchanged.
    const Case cases[] = {
        {inside, kLineFirstCp, second}, {inside, kNextLineCp, third},
        {inside, kLineEndCp, third},    {kLineCacheStart + 2, kLineFirstCp, kLineCacheStart},
        {first, kLineFirstCp, first},   {second, kLineFirstCp, second},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DraftLineStart(m_doc.get(), m_pane, c.cp, c.mode), c.expected)
            << c.cp << " mode " << c.mode;
    // A line ended by its paragraph mark ends before the mark.
    const int32_t after = kLineCacheStart + int32_t(words.trimmed().size()) + 1;
    EXPECT_EQ(DraftLineStart(m_doc.get(), m_pane, after + 1, kLineEndCp), after + 5);
}

TEST_F(LineCacheTest, ATopCpInsideALineMovesBackToTheLinesStart) {
    const QString words = QStringLiteral("word ").repeated(40);
    open(words.trimmed() + QStringLiteral("\n"), 200, 300);
    calculate();
    const int32_t second = cache().cpAtIndex(1);
    // The top is pushed four positions into the second line, with a partial offset and the first
    // entry dirty, which ShouldSetNewFirstCp must repair.
    m_pane->topCp = second + 4;
    m_pane->partialOffset = 5;
    CacheEntryAt(m_pane, 0)->dirty = 1;
    DocRange range;
    GetPaneRange(m_doc.get(), m_pane, &range);
    EXPECT_TRUE(
        ShouldSetNewFirstCp(m_doc.get(), m_pane, int32_t(range.start), int32_t(range.limit), true));
    EXPECT_EQ(m_pane->topCp, second);
    EXPECT_EQ(m_pane->partialOffset, 0.0f);
    EXPECT_EQ(cache().cpAtIndex(0), second);
    // Once repaired, a second call finds nothing to change and returns false.
    EXPECT_FALSE(
        ShouldSetNewFirstCp(m_doc.get(), m_pane, int32_t(range.start), int32_t(range.limit), true));
}

TEST_F(LineCacheTest, RepairAfterATextChangeRedrawsOnlyTheChangedLines) {
    open(shortLines(20), 300, 100);
    const uint32_t count = calculate();
    ASSERT_GE(count, 5u);
    // Only entry 2 is dirty, and its rectangle is taken now so it can be found among the redrawn
    // areas.
    CacheEntryAt(m_pane, 2)->dirty = 1;
    const QRectF changed = CacheEntryRect(entry(2));
    m_view->redrawn.clear();
    PostScrollCheck(m_doc.get(), m_pane);
    // The repair keeps the number of cached lines and clears every dirty flag.
    EXPECT_EQ(cache().count(), count);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(entry(i).dirty, 0) << i;
    // The first line is always checked again; the dirty one is redrawn; the
    // lines in between and after stay as they were.
    ASSERT_FALSE(m_view->redrawn.isEmpty());
    bool changedRedrawn = false;
    for (const QRectF& rect : m_view->redrawn) {
        // Every redrawn rectangle is as wide as the 300-point view.
        EXPECT_DOUBLE_EQ(rect.width(), 300.0);
        changedRedrawn = changedRedrawn || rect.contains(changed.center());
        for (const uint32_t kept : {1u, 3u, 4u})
            EXPECT_FALSE(rect.contains(CacheEntryRect(entry(kept)).center())) << kept;
    }
    EXPECT_TRUE(changedRedrawn);
}

TEST_F(LineCacheTest, TrashingEmptiesTheCacheAndRedrawsTheView) {
    open(shortLines(20), 300, 100);
    calculate();
    ScrollVertDraft(m_doc.get(), m_pane, 1, kScrollByLine);
    calculate();
    m_view->redrawn.clear();
    // TrashDraft with true empties the cache and resets topCp to the pane range's start; it also
    // redraws the whole view bounds in one rectangle and reports scroll position 0.
    TrashDraft(m_doc.get(), m_pane, true);
    EXPECT_EQ(cache().count(), 0u);
    DocRange range;
    GetPaneRange(m_doc.get(), m_pane, &range);
    EXPECT_EQ(m_pane->topCp, int32_t(range.start));
    ASSERT_EQ(m_view->redrawn.size(), 1);
    EXPECT_EQ(m_view->redrawn.first(), m_view->bounds());
    EXPECT_DOUBLE_EQ(m_view->positions.last(), 0.0);
}

TEST_F(LineCacheTest, ScrollingToACpMakesItsLineTheTop) {
    open(shortLines(40), 300, 100);
    calculate();
    // The target is offset 3 inside paragraph 20, which starts 8 × 20 units in; the scroll moves
    // topCp back to that paragraph's start.
    const int32_t target = kLineCacheStart + 8 * 20 + 3;
    ScrollVertDraft(m_doc.get(), m_pane, target, kScrollToCp);
    EXPECT_EQ(m_pane->topCp, kLineCacheStart + 8 * 20);
}

TEST_F(LineCacheTest, NewLinesAreDrawnWithinTheClipWhileTheCacheFillsToTheBottom) {
    open(shortLines(20), 200, 100);
    FormattedLine line;
    // The line is set up for a measuring pass with its runs kept before DrawNewLines formats lines
    // into it.
    ASSERT_TRUE(InitFormatLine(m_doc.get(), m_pane, &line, kFormatMeasurePass | kFormatKeepRuns));
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    int32_t cp = m_pane->topCp;
    const LineCacheEntry start{0, 0, 0, 0, 0, 0, 200, 0};
    // Only the top 40 points need drawing; the cache still goes to the bottom.
    const uint64_t count = DrawNewLines(m_doc.get(), m_pane, &line, &cp, start, false,
                                        QRectF(0, 0, 200, 40), 100, &painter);
    painter.end();
    ASSERT_EQ(count, cache().count());
    EXPECT_GE(entry(count - 1).top + entry(count - 1).height, 100.0);
    // cp ends past the last drawn line, at the position the cache stores after its final entry.
    EXPECT_EQ(cp, cache().cpAtIndex(count));
    const auto inked = [&](double top, double bottom) {
        // The scan stops at the image height, since the last line can reach below the 100-pixel
        // image.
        for (int y = int(top); y < std::min(int(bottom), image.height()); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    return true;
            }
        }
        return false;
    };
    for (uint64_t i = 0; i < count; ++i) {
        const LineCacheEntry& e = entry(i);
        // A line is inked exactly when its top lies above the 40-point clip; lines below it are
        // cached but left blank.
        EXPECT_EQ(inked(e.top, e.top + e.height), e.top < 40) << i;
    }
}

} // namespace
