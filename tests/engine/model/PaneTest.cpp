/*
 * Exercises pane bookkeeping on a KorvelDoc: SetupPane adding panes, CurrentPane repairing or
 * creating the current one, FreePane compacting the array, GetPaneRange picking a story's span,
 * InvalText dirtying cached lines, and SafeIndexOfCp mapping a cp to a line-table index. The tests
 * share no state; each builds its own document from NewKorvelDoc or MakeDocument. Several depend
 * on the numbers these documents produce, such as the first visible cp 14 in the view document.
 */
#include "document/Pane.h"
#include "EngineDocs.h"
#include "document/LineCacheEntry.h"

#include <QObject>
#include <gtest/gtest.h>

// After two successful setups the newest pane (index 1) is current. A third setup must fail and
// leave the pane count, current index, first pane's view and selection, and second pane's type
// exactly as they were; selStart 3 is planted so any reset would show.
TEST(PaneTest, AThirdPaneIsRefusedAndChangesNothing) {
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    QObject view;
    ASSERT_TRUE(SetupPane(doc.get(), &view, kMainPane, 0));
    ASSERT_TRUE(SetupPane(doc.get(), nullptr, kNotesPane, 0));
    EXPECT_EQ(doc->currentPaneIndex, 1u);
    doc->panes[0].selStart = 3;
    EXPECT_FALSE(SetupPane(doc.get(), &view, kMainPane, 0));
    EXPECT_EQ(doc->paneCount, 2u);
    EXPECT_EQ(doc->currentPaneIndex, 1u);
    EXPECT_EQ(doc->panes[0].view, &view);
    EXPECT_EQ(doc->panes[0].selStart, 3);
    EXPECT_EQ(doc->panes[1].paneType, kNotesPane);
}

// The view document's first visible cp is 14, so a new main pane's empty selection sits there,
// while topCp stays 0 and the line cache reaches cp 15.
TEST(PaneTest, ANewMainPaneStartsAtTheFirstVisibleCp) {
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(SetupPane(doc.get(), nullptr, kMainPane, 0));
    const Pane& pane = doc->panes[0];
    EXPECT_EQ(pane.storyIndex, kNone);
    EXPECT_FLOAT_EQ(pane.scale, 1.0f);
    EXPECT_FLOAT_EQ(pane.sideMargin, 12.0f);
    EXPECT_EQ(pane.topCp, 0);
    EXPECT_EQ(pane.selStart, 14);
    EXPECT_EQ(pane.selLimit, 14);
    EXPECT_EQ(pane.paraCacheStart, -1);
    EXPECT_EQ(pane.insertionProps.size, 48);
    ASSERT_TRUE(pane.lineCache);
    EXPECT_EQ(pane.lineCache->maxCp(), 15);
}

// Story 0 of the preference document spans 0..16, while story 1 and kNone get 0..15; once
// wholeTextPanes is set, story 0 is clipped to the same 0..15.
TEST(PaneTest, StoriesOutsideTheChaptersShowTheWholeText) {
    KorvelDocPtr doc = NewKorvelDoc(kPrefDoc);
    ASSERT_TRUE(doc);
    Pane pane{};
    pane.paneType = kNotesPane;
    const struct {
        uint32_t story;
        uint32_t start;
        uint32_t limit;
    } cases[] = {{0, 0, 16}, {1, 0, 15}, {kNone, 0, 15}};
    for (const auto& c : cases) {
        pane.storyIndex = c.story;
        DocRange range;
        GetPaneRange(doc.get(), &pane, &range);
        EXPECT_EQ(range.doc, doc.get());
        EXPECT_EQ(range.start, c.start) << c.story;
        EXPECT_EQ(range.limit, c.limit) << c.story;
    }
    pane.storyIndex = 0;
    doc->wholeTextPanes = 1;
    DocRange whole;
    GetPaneRange(doc.get(), &pane, &whole);
    EXPECT_EQ(whole.limit, 15u);
}

// Index 5 points past the two panes, so CurrentPane falls back to pane 0 and stores that index.
TEST(PaneTest, CurrentPaneRepairsAStaleIndexAndFreeingClosesTheGap) {
    KorvelDocPtr doc = NewKorvelDoc(kViewDoc);
    ASSERT_TRUE(doc);
    QObject first;
    QObject second;
    ASSERT_TRUE(SetupPane(doc.get(), &first, kMainPane, 0));
    ASSERT_TRUE(SetupPane(doc.get(), &second, kMainPane, 0));
    doc->currentPaneIndex = 5;
    EXPECT_EQ(CurrentPane(doc.get()), &doc->panes[0]);
    EXPECT_EQ(doc->currentPaneIndex, 0u);

    // Freeing pane 0 shifts the second pane down without touching currentPaneIndex. Freeing the
    // last pane resets it to 0, and CurrentPane on a pane-less document makes a new pane.
    doc->currentPaneIndex = 1;
    FreePane(doc.get(), 0);
    EXPECT_EQ(doc->paneCount, 1u);
    EXPECT_EQ(doc->panes[0].view, &second);
    EXPECT_EQ(doc->currentPaneIndex, 1u);
    FreePane(doc.get(), 0);
    EXPECT_EQ(doc->paneCount, 0u);
    EXPECT_EQ(doc->currentPaneIndex, 0u);
    EXPECT_EQ(CurrentPane(nullptr), nullptr);
    Pane* made = CurrentPane(doc.get());
    EXPECT_EQ(made, &doc->panes[0]);
    EXPECT_EQ(doc->paneCount, 1u);
}

// Lines start at cps 14, 19 and 24 with the cache ending at 29. Range 20..21 falls in the second
// line, but only once the document has a window. The empty range at 16 with the flag set still
// dirties the first line (14..19).
TEST(PaneTest, InvalTextMarksTheLinesOfWindowedDocumentsOnly) {
    KorvelDocPtr doc = MakeDocument(QStringLiteral("aaaa\nbbbb\ncccc\n"));
    ASSERT_TRUE(doc);
    QObject view;
    FreeAllPanes(doc.get());
    ASSERT_TRUE(SetupPane(doc.get(), &view, kMainPane, 0));
    MKArrayCP& cache = *doc->panes[0].lineCache;
    cache.setMaxCp(29);
    for (const int32_t cp : {14, 19, 24}) {
        const LineCacheEntry line{};
        cache.insertEntry(&line, cache.count(), cp);
    }
    const auto dirty = [&] {
        std::vector<int> flags;
        for (uint64_t i = 0; i < cache.count(); ++i)
            flags.push_back(static_cast<const LineCacheEntry*>(cache.entryAtIndex(i))->dirty);
        return flags;
    };
    InvalText({doc.get(), 20, 21}, false);
    EXPECT_EQ(dirty(), (std::vector<int>{0, 0, 0}));
    QObject window;
    doc->window = &window;
    InvalText({doc.get(), 20, 21}, false);
    EXPECT_EQ(dirty(), (std::vector<int>{0, 1, 0}));
    InvalText({doc.get(), 16, 16}, true);
    EXPECT_EQ(dirty(), (std::vector<int>{1, 1, 0}));
}

// With pastEnd, cp 39 lands on the last line (start 30), while cp 40 (the table's max) and kNone
// give the count, 3. Without it, cp 40 gives 0, and cp 5, before the first start, also gives 0.
TEST(PaneTest, SafeIndexOfCpScansTheTable) {
    auto table = MKArrayCP::create(0, 4, 40, 0);
    for (const int32_t cp : {10, 20, 30})
        table->insertEntry(nullptr, table->count(), cp);
    const struct {
        uint32_t cp;
        bool pastEnd;
        uint32_t index;
    } cases[] = {{5, false, 0}, {10, false, 0}, {25, false, 1},  {39, true, 2},
                 {40, true, 3}, {40, false, 0}, {kNone, true, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(SafeIndexOfCp(*table, c.cp, c.pastEnd), c.index) << c.cp;

    // Entries sharing a start: the last of them holds the cp.
    auto shared = MKArrayCP::create(0, 4, 100, 0);
    for (const int32_t cp : {10, 20, 20, 20, 30, 50, 60, 70})
        shared->insertEntry(nullptr, shared->count(), cp);
    const struct {
        uint32_t cp;
        uint32_t index;
    } sharedCases[] = {{19, 0}, {20, 3}, {29, 3}, {30, 4}, {49, 4}, {50, 5}, {70, 7}, {99, 7}};
    for (const auto& c : sharedCases)
        EXPECT_EQ(SafeIndexOfCp(*shared, c.cp, false), c.index) << c.cp;
}
