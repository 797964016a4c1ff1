/*
 * Tests KVDocument's selection commands: reading the range, redraws on activation and focus,
 * hiding the caret, list commands, and selecting table rows or a whole table.
 * DocumentSelectionTest builds twenty numbered paragraphs and puts two TestPaneViews in one
 * window. Only the first view gets the main pane, and it is drawn once so its lines are cached.
 * Its select takes offsets from kMainStart and clears the view's redrawn log, so each check counts
 * only later redraws. DocumentTableSelectionTest works in absolute cps taken from the row and cell
 * offsets MakeTableDoc reports. SystemBeepCount is read around commands to tell refused commands
 * from accepted ones.
 */
#include "KVDocument.h"

#include "EngineDocs.h"
#include "EngineTypes.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "text/Lists.h"
#include "NotificationCenter.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/Replace.h"
#include "ShownDocument.h"
#include "properties/Styles.h"
#include "SystemBeep.h"
#include "TableDocs.h"
#include "TestPaneView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A document of short paragraphs shown by a recording view inside a window,
// the selection drawn once the pane is ready.
class DocumentSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_document = DocumentWithText(NumberedLines(20));
        ASSERT_TRUE(m_document);
        KorvelDoc* doc = m_document->korvelDoc();
        doc->docProps.ignorem = 1;
        // The views are parented to m_window, which deletes them. m_window is declared first, so
        // it is destroyed last, after m_document.
        m_view = new TestPaneView(300, 200);
        m_view->setParent(&m_window);
        m_other = new TestPaneView(300, 200);
        m_other->setParent(&m_window);
        // The document's window is the parent widget rather than a view, so focus can move between
        // the two views inside it.
        doc->window = &m_window;
        FreeAllPanes(doc);
        ASSERT_TRUE(SetupPane(doc, m_view, kMainPane, 0));
        m_pane = m_document->paneForView(m_view);
        ASSERT_TRUE(m_pane);
        m_pane->drawable = 1;
        // The lines must be cached for a highlight to find what to redraw.
        QImage image(300, 200, QImage::Format_ARGB32);
        QPainter painter(&image);
        m_document->drawView(m_view, painter, QRectF(0, 0, 300, 200));
    }
    int32_t at(int32_t offset) const { return int32_t(kMainStart) + offset; }
    void select(int32_t from, int32_t to) {
        // The second argument is a length, so `to - from` turns the pair of offsets into a range.
        m_document->setSelection(uint32_t(at(from)), uint32_t(to - from));
        m_view->redrawn.clear();
    }

    QWidget m_window;
    std::unique_ptr<KVDocument> m_document;
    TestPaneView* m_view = nullptr;
    TestPaneView* m_other = nullptr;
    Pane* m_pane = nullptr;
};

TEST_F(DocumentSelectionTest, TheRangeIsThePanesSelectionOrNoneForAnObject) {
    m_document->setSelection(uint32_t(at(8)), 8);
    KVDocument::PaneSpan range = m_document->selectionRange();
    EXPECT_EQ(range.location, uint32_t(at(8)));
    EXPECT_EQ(range.length, 8u);

    // A length that runs past the end is held to the pane's text.
    m_document->setSelection(uint32_t(at(16)), 0xFFFFFFFFu);
    range = m_document->selectionRange();
    EXPECT_EQ(range.location, uint32_t(at(16)));
    EXPECT_GT(range.length, 0u);
    EXPECT_LE(range.location + range.length,
              m_document->paneRange(m_view).location + m_document->paneRange(m_view).length);

    // Once an object is selected, the text range reads as kNone with zero length.
    m_pane->selectedObject = 0;
    range = m_document->selectionRange();
    EXPECT_EQ(range.location, kNone);
    EXPECT_EQ(range.length, 0u);
}

TEST_F(DocumentSelectionTest, ActivationShowsTheSelectionInItsNewForm) {
    select(0, 0);
    // The new document is still loading, so activate and deactivate change nothing on screen.
    ASSERT_TRUE(m_document->isLoading());
    m_document->activate();
    m_document->deactivate();
    EXPECT_TRUE(m_view->redrawn.isEmpty()) << "nothing is redrawn while loading";

    // setActive ends loading and shows the caret, which costs a single strip redraw.
    m_document->setActive(true);
    EXPECT_FALSE(m_document->isLoading());
    EXPECT_EQ(m_document->korvelDoc()->active, 1);
    EXPECT_EQ(m_pane->caretShown, 1);
    EXPECT_EQ(m_view->redrawn.size(), 1) << "the caret's strip";

    m_document->setActive(false);
    EXPECT_EQ(m_document->korvelDoc()->active, 0);
    EXPECT_EQ(m_pane->caretShown, 0);

    // A highlight is redrawn in place on every change of activation.
    select(8, 24);
    // Both directions redraw the highlight's two lines in place, since its look depends on whether
    // the document is active.
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active);
        m_view->redrawn.clear();
        if (active)
            m_document->activate();
        else
            m_document->deactivate();
        EXPECT_EQ(m_view->redrawn.size(), 2) << "the two lines the highlight covers";
    }
}

TEST_F(DocumentSelectionTest, FocusMakesThePaneCurrentAndItsViewTheWindowsFocus) {
    m_document->setActive(true);
    select(8, 8);
    // Counts the krv.boundsTool notifications posted for m_view, with the window as the observer's
    // owner.
    int boundsTool = 0;
    NotificationCenter::defaultCenter().addObserver(
        m_view, QStringLiteral("krv.boundsTool"), [&](const Notification&) { ++boundsTool; },
        &m_window);
    m_other->setFocus();
    ASSERT_EQ(m_window.focusWidget(), m_other);

    // m_other has no pane, so focusView leaves focus where it was and posts nothing.
    m_document->focusView(m_other);
    EXPECT_EQ(m_window.focusWidget(), m_other) << "a view without a pane is not focused";
    EXPECT_EQ(boundsTool, 0);

    select(8, 24);
    // The caret is marked shown so the test can see focusView clear it while redrawing the
    // highlight in its focused form.
    m_pane->caretShown = 1;
    m_document->focusView(m_view);
    EXPECT_EQ(m_window.focusWidget(), m_view);
    EXPECT_EQ(m_document->korvelDoc()->currentPaneIndex, 0u);
    EXPECT_EQ(m_pane->caretShown, 0);
    EXPECT_EQ(m_view->redrawn.size(), 2) << "the highlight in its focused form";
    EXPECT_EQ(boundsTool, 1);

    m_view->redrawn.clear();
    // Unfocusing the paneless view redraws nothing. Unfocusing the pane's view redraws the two
    // highlighted lines.
    m_document->unfocusView(m_other);
    EXPECT_TRUE(m_view->redrawn.isEmpty());
    m_document->unfocusView(m_view);
    EXPECT_EQ(m_view->redrawn.size(), 2);
}

TEST_F(DocumentSelectionTest, HidingTheInsertionPointAndTrashingTakeTheCaretAway) {
    // hideInsertionPoint hides only an empty selection, while trashDisplay hides either kind.
    // setActive shows the selection again at the start of each case.
    const struct {
        const char* name;
        int32_t from;
        int32_t to;
        bool trash;
        uint8_t caretShownAfter;
    } cases[] = {
        {"a caret is hidden", 8, 8, false, 0},
        {"a highlight stays", 8, 24, false, 1},
        {"trashing hides a caret", 8, 8, true, 0},
        {"trashing hides a highlight", 8, 24, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.from, c.to);
        m_document->setActive(true);
        ASSERT_EQ(m_pane->caretShown, 1);
        if (c.trash)
            m_document->trashDisplay(m_view);
        else
            m_document->hideInsertionPoint();
        EXPECT_EQ(m_pane->caretShown, c.caretShownAfter);
    }
}

TEST_F(DocumentSelectionTest, AListIsSelectedWholeAndRemovingItHidesTheSelectionFirst) {
    m_document->setActive(true);
    select(8, 12);
    // The '*' type gives a bulleted list, which insertList applies around the selection.
    const PropertyRecord bullets = m_document->defaultPropsForListType(u'*');
    m_document->insertList(&bullets);
    ASSERT_TRUE(
        CpIsWithinKnot(m_document->korvelDoc(), uint32_t(m_pane->selStart), kListKnot, nullptr));
    // A caret inside the list is enough: selectList widens it to the list knot's whole range.
    m_document->setSelection(uint32_t(at(9)), 0);
    m_document->selectList();
    DocRange list{};
    ASSERT_TRUE(CpIsWithinKnot(m_document->korvelDoc(), uint32_t(at(9)), kListKnot, &list));
    EXPECT_EQ(m_pane->selStart, int32_t(list.start));
    EXPECT_EQ(m_pane->selLimit, int32_t(list.limit));

    // The selection is marked shown so the test can see convertList hide it before the list is
    // removed.
    m_pane->caretShown = 1;
    m_document->convertList();
    EXPECT_FALSE(CpIsWithinKnot(m_document->korvelDoc(), uint32_t(at(9)), kListKnot, nullptr));
    EXPECT_EQ(m_pane->caretShown, 0);

    // Outside a list nothing is removed or selected and the selection stays shown.
    select(9, 9);
    m_pane->caretShown = 1;
    m_document->convertList();
    m_document->selectList();
    EXPECT_EQ(m_pane->caretShown, 1);
    EXPECT_EQ(m_pane->selStart, at(9));
    EXPECT_EQ(m_pane->selLimit, at(9));
}

// The style id of the paragraph holding cp.
uint32_t paragraphStyleId(KorvelDoc* doc, Pane* pane, int32_t cp) {
    // Reads the paragraph's properties at cp and maps the style index they hold to that style's
    // id.
    DocRange paragraph{};
    PropertyRecord record{};
    FetchParaProps(doc, pane, uint32_t(cp), &paragraph, &record);
    return StyleEntryAt(doc, record.body.para.style).id;
}

TEST_F(DocumentSelectionTest, ListIndentMovesParagraphsBetweenLevelsAndMakesOrEndsTheList) {
    KorvelDoc* doc = m_document->korvelDoc();
    const uint32_t normalId = paragraphStyleId(doc, m_pane, at(9));
    ASSERT_NE(normalId, kFirstListStyleId);
    struct Step {
        const char* name;
        bool deeper;
        bool inList;
        uint32_t styleId;
    };
    // Lines 01 and 02 are selected throughout.
    const std::vector<Step> steps = {
        {"shallower outside a list does nothing", false, false, normalId},
        {"deeper outside a list makes one", true, true, kFirstListStyleId},
        {"deeper again", true, true, kFirstListStyleId + 1},
        {"back", false, true, kFirstListStyleId},
        {"shallower than the first level", false, true, normalId},
        {"shallower over the whole list without levels ends it", false, false, normalId},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        select(9, 20);
        const uint64_t beeps = SystemBeepCount();
        m_document->changeListIndent(step.deeper);
        EXPECT_EQ(SystemBeepCount(), beeps);
        EXPECT_EQ(CpIsWithinKnot(doc, uint32_t(at(9)), kListKnot, nullptr), step.inList);
        for (const int32_t offset : {9, 17})
            EXPECT_EQ(paragraphStyleId(doc, m_pane, at(offset)), step.styleId);
        EXPECT_EQ(paragraphStyleId(doc, m_pane, at(25)), normalId);
    }

    // With cells selected nothing moves.
    select(9, 20);
    m_pane->granularity = 1;
    const uint64_t beeps = SystemBeepCount();
    m_document->changeListIndent(true);
    // The command is refused with one beep, and no list is made.
    EXPECT_EQ(SystemBeepCount(), beeps + 1);
    EXPECT_FALSE(CpIsWithinKnot(doc, uint32_t(at(9)), kListKnot, nullptr));
}

// A table of three rows of two cells followed by a paragraph, shown by a
// view inside a window.
class DocumentTableSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three rows of two cells, each cell holding two letters.
        m_table = MakeTableDoc({{"ab", "cd"}, {"ef", "gh"}, {"ij", "kl"}});
        ASSERT_TRUE(m_table.doc);
        KorvelDoc* doc = m_table.doc.get();
        doc->docProps.ignorem = 1;
        doc->window = &m_window;
        m_view = new TestPaneView(300, 200);
        m_view->setParent(&m_window);
        FreeAllPanes(doc);
        // The pane is set up on the raw document before create takes it, and m_table.doc is left
        // empty once moved.
        ASSERT_TRUE(SetupPane(doc, m_view, kMainPane, 0));
        m_document = KVDocument::create(std::move(m_table.doc));
        ASSERT_TRUE(m_document);
        m_pane = m_document->paneForView(m_view);
        ASSERT_TRUE(m_pane);
    }
    int32_t rowStart(size_t row) const { return m_table.rowStarts[row]; }
    // A selected row shows from its first cell's text to its last cell's:
    // the markers around them are hidden.
    int32_t shownStart(size_t row) const { return rowStart(row) + 1; }
    // The limit is the end of the row's last cell.
    int32_t shownLimit(size_t row) const { return m_table.cellEnds[row].back(); }
    void select(int32_t from, int32_t to) {
        m_document->setSelection(uint32_t(from), uint32_t(to - from));
    }

    QWidget m_window;
    TableDoc m_table;
    std::unique_ptr<KVDocument> m_document;
    TestPaneView* m_view = nullptr;
    Pane* m_pane = nullptr;
};

TEST_F(DocumentTableSelectionTest, RowsFromTheSelectionStartToItsLastCpAreSelectedWhole) {
    struct Case {
        const char* name;
        int32_t from;
        int32_t to;
        size_t firstRow;
        size_t lastRow;
    };
    // Worked case: a caret at rowStart(1) + 2 selects from rowStart(1) + 1 to the end of row 1's
    // last cell. A selection that ends exactly at rowStart(2) has its last cp in row 1, so row 2
    // is left out. A limit past the table is held to the last row.
    const std::vector<Case> cases = {
        {"a caret selects its row", rowStart(1) + 2, rowStart(1) + 2, 1, 1},
        {"a caret in the last row", rowStart(2) + 4, rowStart(2) + 4, 2, 2},
        {"a selection across rows", rowStart(0) + 1, rowStart(2) + 2, 0, 2},
        {"a selection ending at a row's start stops before it", rowStart(0) + 1, rowStart(2), 0, 1},
        {"a selection past the table stops at its last row", rowStart(1) + 1,
         m_table.tableLimit + 3, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.from, c.to);
        const uint64_t beeps = SystemBeepCount();
        m_document->selectTableRows();
        EXPECT_EQ(SystemBeepCount(), beeps);
        EXPECT_EQ(m_pane->selStart, shownStart(c.firstRow));
        EXPECT_EQ(m_pane->selLimit, shownLimit(c.lastRow));
    }
}

TEST_F(DocumentTableSelectionTest, TheWholeTableIsSelectedAndOutsideItOnlyRowsBeep) {
    // A caret in the last row selects the table from row 0's first cell text to row 2's last.
    select(rowStart(2) + 1, rowStart(2) + 1);
    m_document->selectTable();
    EXPECT_EQ(m_pane->selStart, shownStart(0));
    EXPECT_EQ(m_pane->selLimit, shownLimit(2));

    // Two cps past the table's limit, in the paragraph after it.
    const int32_t after = m_table.tableLimit + 2;
    struct Case {
        const char* name;
        void (KVDocument::*command)();
        uint64_t beeps;
    };
    // Outside a table, selectTable does nothing silently, while selectTableRows beeps once. Both
    // leave the selection as it was.
    const std::vector<Case> cases = {
        {"table", &KVDocument::selectTable, 0},
        {"rows", &KVDocument::selectTableRows, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(after, after + 1);
        const uint64_t beeps = SystemBeepCount();
        (m_document.get()->*c.command)();
        EXPECT_EQ(SystemBeepCount(), beeps + c.beeps);
        EXPECT_EQ(m_pane->selStart, after);
        EXPECT_EQ(m_pane->selLimit, after + 1);
    }
}

} // namespace
