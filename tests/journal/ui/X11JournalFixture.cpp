#include "X11JournalFixture.h"

#include "DayIndex.h"
#include "InputSoFar.h"
#include "JournalState.h"
#include "PimFields.h"
#include "XWindowManager.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "fields/MKCompletionFieldEditor.h"
#include "list/PimDayContainerView.h"
#include "list/PimScrollView.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// How long a wait on the X server or its window manager may take before the
// test counts what it waits for as not coming: ample on a busy machine.
constexpr int kSettleLimitMs = 20000;

} // namespace

void X11Journal::SetUp() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    // A window shown while the window manager starts may never be mapped.
    ASSERT_TRUE(WaitForWindowManager(kSettleLimitMs)) << "the window manager did not come";
    JournalApp::SetUp();
    ASSERT_TRUE(startWithEmptyJournal());
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window(), 20000));
    movePointerOverWindow();
}

void X11JournalKeys::SetUp() {
    X11Journal::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(m_keys.isReady()) << "the X server has no XTEST extension";
}

bool X11JournalKeys::keyboardSettlesOn(xcb_window_t x) {
    // Settled once it is on `x` before and after the window manager has
    // handled all that came (a round trip first sends it the program's own
    // requests) and the program has read what that brought.
    QElapsedTimer clock;
    clock.start();
    const auto left = [&clock] {
        return int(std::max<qint64>(0, kSettleLimitMs - clock.elapsed()));
    };
    while (!clock.hasExpired(kSettleLimitMs) &&
           QTest::qWaitFor([x] { return keyboardWindow() == x; }, left())) {
        if (!WindowManagerCaughtUp(left()))
            return false;
        QCoreApplication::processEvents();
        if (keyboardWindow() == x)
            return true;
    }
    return false;
}

bool X11JournalKeys::editAppointments(int32_t day) {
    PimDayView* view = dayView(day);
    if (!view)
        return false;
    // The click is Qt's own and reaches the view at once, while keys sent
    // through the X server before it (a Return or a Ctrl+S that ended the
    // last edit) may still be unread on a busy machine: they would act on
    // the edit the click begins. It waits until the program has read them.
    const auto read = std::make_shared<bool>(false);
    AfterInputSoFar(view, [read] { *read = true; });
    if (!QTest::qWaitFor([read] { return *read; }, kSettleLimitMs))
        return false;
    QTest::mouseClick(view, Qt::LeftButton, {},
                      view->layout().slots[size_t(kFieldAppointments)]->rect.center().toPoint());
    return QTest::qWaitFor([view] {
        return view->editingField() == kFieldAppointments && view->fieldEditor()->hasFocus();
    });
}

bool X11JournalKeys::typeIntoAppointments(int32_t day, const QString& text) {
    return editAppointments(day) && m_keys.type(text) && QTest::qWaitFor([day, &text] {
               const PimDayView* view = dayView(day);
               return view && view->fieldEditor() && view->fieldEditor()->text() == text;
           });
}

xcb_connection_t* X11Journal::connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

void X11Journal::movePointerOverWindow() {
    struct Moves : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override {
            seen = seen || event->type() == QEvent::MouseMove;
            return false;
        }
    } moves;
    X11Journal::window()->windowHandle()->installEventFilter(&moves);
    // Qt drops a move to where it saw the pointer last (an earlier test's
    // window may have left it there), so the pointer ends somewhere new; and
    // on a busy machine the window manager may still be placing a window
    // over that place, so the pointer moves again until the window sees it.
    const auto window = xcb_window_t(X11Journal::window()->winId());
    xcb_query_pointer_reply_t* pointer =
        xcb_query_pointer_reply(connection(), xcb_query_pointer(connection(), window), nullptr);
    const int16_t last = pointer && pointer->win_x == 60 ? 80 : 60;
    std::free(pointer);
    for (int attempt = 0; attempt < 50 && !moves.seen; ++attempt) {
        const int16_t step = int16_t(attempt % 10);
        for (const int16_t at : {int16_t(40 + step), int16_t(last + step)})
            xcb_warp_pointer(connection(), XCB_WINDOW_NONE, window, 0, 0, 0, 0, at, at);
        xcb_flush(connection());
        (void)QTest::qWaitFor([&moves] { return moves.seen; }, 200);
    }
    ASSERT_TRUE(moves.seen);
    X11Journal::window()->windowHandle()->removeEventFilter(&moves);
}

QWidget* X11Journal::window() {
    return controller().window();
}

xcb_window_t X11Journal::keyboardWindow() {
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return focus;
}

PimDayView* X11Journal::currentDayView() {
    const auto* days =
        qobject_cast<PimDayContainerView*>(controller().window()->scrollView()->containerView());
    return days ? days->dayViewForDayIndex(g_dayIndex) : nullptr;
}
