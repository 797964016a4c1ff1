/*
 * Tests how a draft view talks to a KVViewService: what it asks, what it sends, and what it leaves
 * alone when the service refuses or is gone. RecordingService logs each call as a string and
 * answers the optional members only when its flags say so. The SelectionViewTest fixture supplies
 * the view, the document and the helpers that select and press keys. A mouse selection here is
 * always a press, two moves, then a release.
 */
#include "KVViewService.h"

#include "SelectionViewTest.h"

#include "scroll/VerticalScroll.h"

#include <QApplication>

#include <QStringList>
#include <bit>

namespace {

// A service that writes down what the view sends it; the optional members
// are answered only when asked to be.
class RecordingService : public KVViewService {
public:
    // Logged by name only; the object passed in is not looked at.
    void plain(QObject*) override { calls << QStringLiteral("plain"); }
    void selectAll(QObject*) override { calls << QStringLiteral("selectAll"); }
    // Counts every ask, so a test can check how many key events consulted the service.
    bool useStandardKeys() override {
        ++keysAsked;
        return standardKeys;
    }
    // Logged first in every mouse-selection trace, and its answer decides whether the click is
    // taken.
    bool mayRespond() override {
        calls << QStringLiteral("mayRespond");
        return responds;
    }
    // SetBlockBlink is answered only when blinks is set, and SetStatusMessage only when shows is
    // set.
    bool respondsTo(Optional member) const override {
        return (member == Optional::SetBlockBlink && blinks) ||
               (member == Optional::SetStatusMessage && shows);
    }
    void setBlockBlink(bool block) override {
        calls << (block ? QStringLiteral("block blink") : QStringLiteral("let blink"));
    }
    // A null message logs as "none" and the flags as 0 or 1, so "status none 0 1" means no
    // message, no timeout and priority.
    void setStatusMessage(const QString& message, bool timeOut, bool priority) override {
        calls << QStringLiteral("status %1 %2 %3")
                     .arg(message.isNull() ? QStringLiteral("none") : message)
                     .arg(timeOut)
                     .arg(priority);
    }

    bool blinks = false;
    bool shows = false;
    bool responds = true;
    // What useStandardKeys answers.
    bool standardKeys = false;
    int keysAsked = 0;
    QStringList calls;
};

class ViewServiceTest : public SelectionViewTest {
protected:
    // Focus is settled by a loop turn before any test sends keys.
    void SetUp() override {
        SelectionViewTest::SetUp();
        m_view->setFocus();
        QApplication::processEvents();
    }
    void drag(int32_t from, int32_t to) {
        // Press at from, move to to, release at to, so the selection runs from from to to.
        QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, pointAt(from));
        moveTo(to);
        QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, pointAt(to));
    }
    // Two moves: the first after a click only notes that the mouse moved.
    void moveTo(int32_t cp) {
        // One pixel below, then onto the point, so the second move is a real change after the
        // first.
        QTest::mouseMove(m_view, pointAt(cp) + QPoint(0, 1));
        QTest::mouseMove(m_view, pointAt(cp));
    }
    RecordingService m_service;
};

} // namespace

// mayRespond always comes first. The blink pair follows only when blinks is answered, and the
// status clearing comes last only when shows is answered.
TEST_F(ViewServiceTest, AMouseSelectionTellsTheServiceWhatItAnswers) {
    const struct {
        const char* name;
        bool blinks;
        bool shows;
        QStringList calls;
    } cases[] = {
        {"both", true, true, {"mayRespond", "block blink", "let blink", "status none 0 1"}},
        {"blink only", true, false, {"mayRespond", "block blink", "let blink"}},
        {"status only", false, true, {"mayRespond", "status none 0 1"}},
        {"neither", false, false, {"mayRespond"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_service.blinks = c.blinks;
        m_service.shows = c.shows;
        m_service.calls.clear();
        // Set again in each case, since the view takes the service's answers when it is set, as
        // the menu test shows.
        m_view->setViewService(&m_service);
        EXPECT_EQ(m_view->canBlockBlink(), c.blinks);
        EXPECT_EQ(m_view->doesStatusMessage(), c.shows);
        drag(para(2) + 1, para(2) + 7);
        EXPECT_EQ(m_service.calls, c.calls);
        EXPECT_EQ(selection(), std::make_pair(para(2) + 1, para(2) + 7));
        EXPECT_FALSE(m_view->selectionInProgress());
    }
}

// A refused click leaves the earlier selection and starts none.
TEST_F(ViewServiceTest, AClickTheServiceRefusesIsIgnored) {
    m_service.blinks = true;
    m_service.responds = false;
    m_view->setViewService(&m_service);
    select(para(1), para(1) + 4);
    drag(para(5) + 2, para(5) + 9);
    EXPECT_EQ(m_service.calls, QStringList{"mayRespond"});
    EXPECT_EQ(selection(), std::make_pair(para(1), para(1) + 4));
    EXPECT_FALSE(m_view->selectionInProgress());
}

// The first round, without blinks, must log nothing. Only re-setting the service makes the view
// see the new answer.
TEST_F(ViewServiceTest, MenusOfTheViewHoldTheBlinkWhenTheServiceAnswersIt) {
    m_view->setViewService(&m_service);
    m_view->menuWillOpen();
    m_view->menuDidClose();
    EXPECT_TRUE(m_service.calls.isEmpty());
    m_service.blinks = true;
    m_view->setViewService(&m_service);
    m_view->menuWillOpen();
    m_view->menuDidClose();
    EXPECT_EQ(m_service.calls, (QStringList{"block blink", "let blink"}));
}

// Ctrl+A goes to the service as selectAll, Ctrl+Space as plain, and selectAll() again as
// selectAll.
TEST_F(ViewServiceTest, SelectAllAndCtrlSpaceGoToTheService) {
    m_view->setViewService(&m_service);
    select(para(3), para(3));
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Space, Qt::ControlModifier);
    m_view->selectAll();
    EXPECT_EQ(m_service.calls, (QStringList{"selectAll", "plain", "selectAll"}));
    // The view selects nothing itself.
    EXPECT_EQ(selection(), std::make_pair(para(3), para(3)));
}

// After closing, no key, click or menu reaches the service.
TEST_F(ViewServiceTest, AClosingDocumentDropsTheService) {
    m_service.blinks = true;
    m_service.shows = true;
    m_view->setViewService(&m_service);
    m_document.reset();
    EXPECT_EQ(m_view->viewService(), nullptr);
    EXPECT_FALSE(m_view->canBlockBlink());
    press(Qt::Key_A, Qt::ControlModifier);
    QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, QPoint(20, 8));
    m_view->menuWillOpen();
    EXPECT_TRUE(m_service.calls.isEmpty());
}

// Escape and Down leave the drag running, and the release still ends it at the mouse.
TEST_F(ViewServiceTest, EscapeInTheMiddleOfAMouseSelectionLeavesItGoing) {
    m_view->setViewService(&m_service);
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, pointAt(para(4) + 1));
    moveTo(para(4) + 6);
    ASSERT_TRUE(m_view->selectionInProgress());
    press(Qt::Key_Escape);
    press(Qt::Key_Down);
    EXPECT_TRUE(m_view->selectionInProgress());
    moveTo(para(4) + 9);
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, pointAt(para(4) + 9));
    EXPECT_EQ(selection(), std::make_pair(para(4) + 1, para(4) + 9));
}

// Each key leaves the selection, the length and the picture unchanged, and none of them calls the
// service.
TEST_F(ViewServiceTest, EditingKeysAndEscapeChangeNothingAPersonSees) {
    m_view->setViewService(&m_service);
    select(para(2) + 5, para(2) + 10);
    const QImage before = m_view->grab().toImage();
    const int64_t length = doc()->totalLength;
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return,
                              Qt::Key_Enter, Qt::Key_Clear}) {
        SCOPED_TRACE(key);
        press(key);
        EXPECT_EQ(selection(), std::make_pair(para(2) + 5, para(2) + 10));
        EXPECT_EQ(doc()->totalLength, length);
        EXPECT_EQ(m_view->grab().toImage(), before);
    }
    EXPECT_TRUE(m_service.calls.isEmpty());
}

// Each action must land on the same top line as its key from the same start, and neither may touch
// the selection.
TEST_F(ViewServiceTest, ThePageActionsMoveAsThePageKeysDo) {
    const struct {
        const char* name;
        Qt::Key key;
        void (*action)(KVDraftView*);
        int32_t top; // the top line before
    } cases[] = {
        {"down", Qt::Key_PageDown, [](KVDraftView* view) { view->pageDown(); }, m_start},
        {"up", Qt::Key_PageUp, [](KVDraftView* view) { view->pageUp(); }, para(20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Selects in para 10, scrolls to c.top and lays the lines out, so pane()->topCp holds the
        // start.
        const auto startAt = [&] {
            select(para(10), para(10) + 3);
            ScrollVertDraft(doc(), pane(), c.top, kScrollToCp);
            CalculateLines(doc(), pane(), nullptr);
            ASSERT_EQ(pane()->topCp, c.top);
        };
        startAt();
        press(c.key);
        const int32_t byKey = pane()->topCp;
        EXPECT_NE(byKey, c.top);
        startAt();
        c.action(m_view);
        EXPECT_EQ(pane()->topCp, byKey);
        EXPECT_EQ(selection(), std::make_pair(para(10), para(10) + 3));
    }
}

// The selection in para 35 starts below the top of para 20. Centring moves the top past para 20
// but not past para 35.
TEST_F(ViewServiceTest, CentringTheSelectionBringsItIntoView) {
    SelectCpsCore(doc(), para(35), para(35) + 4, false, false);
    ASSERT_LT(pane()->topCp, para(20));
    m_view->centerSelectionInVisibleArea();
    EXPECT_GT(pane()->topCp, para(20));
    EXPECT_LE(pane()->topCp, para(35));
}

// From the caret at para(5)+7, the engine's Home goes to the document's start, while the standard
// Home goes to the line's start. The standard End goes to the last cp before the paragraph mark,
// and Ctrl+Right goes to para(5)+13.
TEST_F(ViewServiceTest, TheServiceChoosesTheDesktopsStandardKeysOrTheEnginesOwn) {
    const int32_t caret = para(5) + 7;
    const int32_t lineEnd = para(5) + kParagraphLength - 1;
    const struct {
        const char* name;
        bool standard;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::pair<int32_t, int32_t> selected;
    } cases[] = {
        {"engine Home", false, Qt::Key_Home, Qt::NoModifier, {para(0), para(0)}},
        {"standard Home", true, Qt::Key_Home, Qt::NoModifier, {para(5), para(5)}},
        {"standard End", true, Qt::Key_End, Qt::NoModifier, {lineEnd, lineEnd}},
        // Extending, the line's end takes in its paragraph mark.
        {"standard Shift+End", true, Qt::Key_End, Qt::ShiftModifier, {caret, para(6)}},
        {"standard Ctrl+Home", true, Qt::Key_Home, Qt::ControlModifier, {para(0), para(0)}},
        {"standard Ctrl+Right",
         true,
         Qt::Key_Right,
         Qt::ControlModifier,
         {para(5) + 13, para(5) + 13}},
        {"standard Right", true, Qt::Key_Right, Qt::NoModifier, {caret + 1, caret + 1}},
        {"standard Shift+Down", true, Qt::Key_Down, Qt::ShiftModifier, {caret, para(6) + 7}},
        {"standard Alt+Shift+Down",
         true,
         Qt::Key_Down,
         Qt::AltModifier | Qt::ShiftModifier,
         {caret, para(6)}},
    };
    m_view->setViewService(&m_service);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_service.standardKeys = c.standard;
        m_service.keysAsked = 0;
        select(caret, caret);
        press(c.key, c.modifiers);
        EXPECT_EQ(selection(), c.selected);
        // Asked for every key, the modifiers pressed first included.
        EXPECT_EQ(m_service.keysAsked, 1 + std::popcount(uint32_t(c.modifiers)));
    }
}
