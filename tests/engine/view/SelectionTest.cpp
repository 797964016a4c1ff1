/*
 * Tests how a pane's selection is set, shown and drawn. SelectCpsCore clamps ends to the pane's
 * visible text, widens a selection of all a list's items to the list, and resets the pane's
 * selection state. ShowSelection collapses to the origin or scrolls and asks for a flash. The
 * caret and highlight are drawn only over what they cover. The fixture lays out numbered lines in
 * a TestPaneView 200 by 100 whose redrawn list records each invalidated rectangle, so tests can
 * check exactly what was redrawn.
 */
#include "select/Selection.h"

#include "EngineDocs.h"
#include "text/KnotTypes.h"
#include "document/KorvelConfig.h"
#include "document/KorvelDoc.h"
#include "MKArrayCP.h"
#include "NotificationCenter.h"
#include "document/Pane.h"
#include "TestPaneView.h"
#include "scroll/LineCache.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kSelectionStart = int32_t(kMainStart);

class SelectionTest : public ::testing::Test {
protected:
    // Restores the config after each test so that settings do not leak into the next.
    void TearDown() override { ResetKorvelConfig(); }

    // Lines "Line 00" ... of eight units each, in a view 100 points high.
    void open(int lines = 40, double zoom = 1.0) {
        // Each "Line NN\n" is 8 units, which lineStart relies on; two-digit padding keeps that
        // true for up to 100 lines.
        QString text;
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("Line %1\n").arg(i, 2, 10, QChar(u'0'));
        m_view = std::make_unique<TestPaneView>(200, 100, zoom);
        m_doc = MakeDocument(text);
        ASSERT_TRUE(m_doc);
        m_doc->window = m_view.get();
        m_doc->active = 1;
        m_doc->docProps.ignorem = 1;
        ASSERT_TRUE(SetupPane(m_doc.get(), m_view.get(), kMainPane, 0));
        m_pane = CurrentPane(m_doc.get());
        ASSERT_EQ(m_pane->view, m_view.get());
        m_pane->scale = float(zoom);
        m_pane->drawable = 1;
        // Layout starts at the main text's first cp, so topCp stays kSelectionStart until
        // something scrolls.
        m_pane->topCp = kSelectionStart;
        ASSERT_TRUE(CalculateLines(m_doc.get(), m_pane, nullptr));
        // Cleared so that tests see only the redraws their own steps cause.
        m_view->redrawn.clear();
    }
    // For example, lineStart(3) is kMainStart + 24.
    static int32_t lineStart(int line) { return kSelectionStart + 8 * line; }
    QRectF lineRect(int line) {
        const MKArrayCP& cache = *m_pane->lineCache;
        // Finds the cache entry holding the line's first cp and returns that entry's rectangle.
        return CacheEntryRect(*CacheEntryAt(m_pane, cache.indexOfCp(lineStart(line))));
    }
    // True when any recorded redraw rectangle overlaps rect.
    bool redrawn(const QRectF& rect) {
        for (const QRectF& r : m_view->redrawn) {
            if (r.intersects(rect))
                return true;
        }
        return false;
    }

    std::unique_ptr<TestPaneView> m_view;
    KorvelDocPtr m_doc;
    Pane* m_pane = nullptr;
};

TEST_F(SelectionTest, ASelectionIsClampedToThePanesVisibleText) {
    open();
    struct Case {
        int32_t start;
        int32_t limit;
        int32_t selStart;
        int32_t selLimit;
    };
    // userLength is where a limit past the pane's end is clamped to.
    const int32_t userLength = m_doc->userLength;
    const Case cases[] = {
        {lineStart(1), lineStart(2), lineStart(1), lineStart(2)},
        {2, 2, kSelectionStart, kSelectionStart},                  // a caret in the hidden chapter knot moves on
        {2, lineStart(1), kSelectionStart, lineStart(1)}, // so does a start
        {lineStart(2), lineStart(1), lineStart(2), lineStart(2)}, // reversed: empty
        {lineStart(3), 1000000, lineStart(3), userLength},        // past the pane's end
    };
    for (const Case& c : cases) {
        SelectCpsCore(m_doc.get(), c.start, c.limit, false, false);
        EXPECT_EQ(m_pane->selStart, c.selStart) << c.start << "-" << c.limit;
        EXPECT_EQ(m_pane->selLimit, c.selLimit) << c.start << "-" << c.limit;
        // Every selection leaves the moving end undecided, clears any selected object and marks
        // the paragraph cache as empty with -1.
        EXPECT_EQ(m_pane->movingEnd, kMovingEndUndecided);
        EXPECT_TRUE(IsNone(m_pane->selectedObject));
        EXPECT_EQ(m_pane->paraCacheStart, -1);
    }
    // Field mode keeps the final paragraph mark out of the selection.
    m_doc->fieldMode = 1;
    SelectCpsCore(m_doc.get(), lineStart(3), userLength, false, false);
    // The clamped limit stops one unit short of userLength.
    EXPECT_EQ(m_pane->selLimit, userLength - 1);
}

TEST_F(SelectionTest, ASelectionOfAWholeListButItsMarkersTakesTheList) {
    open();
    // A list knot around two items, then a paragraph after it.
    const QString text =
        QChar(0) + QStringLiteral("Item one\nItem two") + QChar(1) + QStringLiteral("\nAfter\n");
    const uint32_t last = kMainStart + 18;
    // The list mark is at kMainStart, "Item one\n" at +1 to +9 and "Item two" at +10 to +17, so
    // the closing mark is at +18.
    m_doc = MakeDocument(text, {{kMainStart, kListKnot, kFirstKink}, {last, kListKnot, kLastKink}});
    ASSERT_TRUE(m_doc);
    m_doc->window = m_view.get();
    // The new document gets a pane on the fixture's view, but no lines are calculated for it here.
    ASSERT_TRUE(SetupPane(m_doc.get(), m_view.get(), kMainPane, 0));
    m_pane = CurrentPane(m_doc.get());
    struct Case {
        int32_t start;
        int32_t limit;
        int32_t selStart;
        int32_t selLimit;
    };
    // Selecting exactly the items, from +1 to last, widens to both marks, giving kMainStart to
    // last + 1; a selection that misses any item text at either end stays as given.
    const Case cases[] = {
        {kSelectionStart + 1, int32_t(last), kSelectionStart, int32_t(last) + 1},         // all the items
        {kSelectionStart + 1, int32_t(last) - 3, kSelectionStart + 1, int32_t(last) - 3}, // part of them
        {kSelectionStart + 2, int32_t(last), kSelectionStart + 2, int32_t(last)},
    };
    for (const Case& c : cases) {
        SelectCpsCore(m_doc.get(), c.start, c.limit, false, false);
        EXPECT_EQ(m_pane->selStart, c.selStart) << c.start << "-" << c.limit;
        EXPECT_EQ(m_pane->selLimit, c.selLimit) << c.start << "-" << c.limit;
    }
}

TEST_F(SelectionTest, TheOriginIsThePreviousStartAndCollapsingReturnsToIt) {
    open();
    SelectCpsCore(m_doc.get(), lineStart(1), lineStart(1), false, false);
    SelectCpsCore(m_doc.get(), lineStart(3), lineStart(4), false, false);
    EXPECT_EQ(m_pane->selectionOrigin, lineStart(1));
    // With its second argument true, ShowSelection collapses the selection to the origin, here a
    // caret at lineStart(1).
    ShowSelection(m_doc.get(), true, false);
    EXPECT_EQ(m_pane->selStart, lineStart(1));
    EXPECT_EQ(m_pane->selLimit, lineStart(1));
}

TEST_F(SelectionTest, AHighlightRedrawsOnlyTheLinesItCovers) {
    open();
    SelectCpsCore(m_doc.get(), lineStart(1) + 2, lineStart(3) + 1, false, false);
    for (int line = 0; line < 6; ++line)
        EXPECT_EQ(redrawn(lineRect(line).adjusted(0, 0.5, 0, -0.5)), line >= 1 && line <= 3)
            << line;
    // Turning it off redraws the same lines and keeps the selection.
    m_view->redrawn.clear();
    // TurnOffSel hides the highlight: it clears caretShown and redraws the covered lines, but
    // leaves the selection ends alone.
    TurnOffSel(m_doc.get());
    EXPECT_EQ(m_pane->caretShown, 0);
    EXPECT_TRUE(redrawn(lineRect(2)));
    EXPECT_FALSE(redrawn(lineRect(5).adjusted(0, 0.5, 0, -0.5)));
    EXPECT_EQ(m_pane->selStart, lineStart(1) + 2);
}

TEST_F(SelectionTest, TheCaretTogglesAThinStripAtItsPosition) {
    for (const double zoom : {1.0, 2.0}) {
        // Each zoom opens a fresh document and view.
        open(40, zoom);
        // This call passes true as its fourth argument, unlike the other tests; afterwards the
        // caret is shown and its strip is the last redraw.
        SelectCpsCore(m_doc.get(), lineStart(2) + 3, lineStart(2) + 3, true, false);
        EXPECT_EQ(m_pane->caretShown, 1);
        ASSERT_FALSE(m_view->redrawn.isEmpty());
        const QRectF strip = m_view->redrawn.last();
        // The strip is 5 device pixels wide, so in view units it is 5 at zoom 1 and 2.5 at zoom 2.
        EXPECT_NEAR(strip.width(), 5.0 / zoom, 1e-9);
        EXPECT_EQ(strip.top(), lineRect(2).top());
        EXPECT_EQ(strip.height(), lineRect(2).height());
        EXPECT_GT(strip.left(), lineRect(2).left());
        // Blinking: off, then on again at the same place.
        m_view->redrawn.clear();
        ToggleSel(m_doc.get());
        EXPECT_EQ(m_pane->caretShown, 0);
        ToggleSel(m_doc.get());
        EXPECT_EQ(m_pane->caretShown, 1);
        // Each toggle redraws exactly that strip once, whether hiding or showing it.
        ASSERT_EQ(m_view->redrawn.size(), 2);
        EXPECT_EQ(m_view->redrawn[0], strip);
        EXPECT_EQ(m_view->redrawn[1], strip);
    }
}

TEST_F(SelectionTest, NothingIsDrawnWhereTheSelectionMayNotShow) {
    struct Case {
        const char* what;
        void (*change)(KorvelDoc*, Pane*);
        bool shown;
    };
    // Each case changes one setting after open, then places a caret and toggles it.
    const Case cases[] = {
        {"not drawable", [](KorvelDoc*, Pane* p) { p->drawable = 0; }, false},
        {"no selection display", [](KorvelDoc* d, Pane*) { d->noSelectionDisplay = 1; }, false},
        {"inactive document", [](KorvelDoc* d, Pane*) { d->active = 0; }, true},
    };
    for (const Case& c : cases) {
        open();
        c.change(m_doc.get(), m_pane);
        SelectCpsCore(m_doc.get(), lineStart(1), lineStart(1), false, false);
        // A non-drawable pane and a document with no selection display leave caretShown at 0; an
        // inactive document sets it to 1. In all three cases nothing is redrawn.
        ToggleSel(m_doc.get());
        // An inactive document remembers the caret as shown but draws nothing.
        EXPECT_EQ(m_pane->caretShown, c.shown ? 1 : 0) << c.what;
        EXPECT_TRUE(m_view->redrawn.isEmpty()) << c.what;
    }
}

TEST_F(SelectionTest, ShowingTheSelectionScrollsToItAndAsksForTheFlash) {
    open(60);
    QObject receiver;
    int flashes = 0;
    const void* flashed = nullptr;
    // The observer counts flash notifications and keeps the object of the last one.
    NotificationCenter::defaultCenter().addObserver(
        &receiver, QString::fromLatin1(kFlashNotification), [&](const Notification& n) {
            ++flashes;
            flashed = n.object;
        });
    SelectCpsCore(m_doc.get(), lineStart(45), lineStart(46), false, false);
    // SelectCpsCore alone does not scroll the pane.
    EXPECT_EQ(m_pane->topCp, kSelectionStart);
    // With its third argument true, ShowSelection scrolls so that topCp moves forward but not past
    // the selected line, and posts one flash whose object is the view.
    EXPECT_TRUE(ShowSelection(m_doc.get(), false, true));
    EXPECT_GT(m_pane->topCp, kSelectionStart);
    EXPECT_LE(m_pane->topCp, lineStart(45));
    EXPECT_EQ(flashes, 1);
    EXPECT_EQ(flashed, m_view.get());
    // Showing the selection again with that argument false posts no further flash.
    EXPECT_TRUE(ShowSelection(m_doc.get(), false, false));
    EXPECT_EQ(flashes, 1);
}

} // namespace
