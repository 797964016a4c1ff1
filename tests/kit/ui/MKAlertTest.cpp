/*
 * Drives the alert controller the way a person would, sending keys to the dialog, a focused button
 * or the check box, and checks the answer that each form of alert returns. Modal alerts are driven
 * from inside their own modal loop by a zero-delay timer set up just before the blocking call.
 * Sheets and alerts shown aside return at once and are found among the windows instead. The
 * fixture resets MKAlert's shared state on both sides of every test, so nesting, the suppress flag
 * and the no-one-to-answer mode do not carry over between tests.
 */
#include "alerts/MKAlert.h"

#include "AccessibleEvents.h"
#include "AppInfo.h"
#include "MKMemory.h"
#include "MKMnemonics.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The alert shown without a modal loop, or null.
MKAlertController* shownAlert() {
    // Searches the top-level windows rather than the active modal widget, so it also finds alerts
    // shown aside, which run no modal loop.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* alert = dynamic_cast<MKAlertController*>(window); alert && alert->isVisible())
            return alert;
    }
    return nullptr;
}

MKAlertController* openAlert() {
    // Only an alert running a modal loop is the active modal widget.
    return dynamic_cast<MKAlertController*>(QApplication::activeModalWidget());
}

// Runs `drive` on the alert once its modal loop is up.
void whenAlertOpens(std::function<void(MKAlertController&)> drive) {
    // A zero-delay timer runs once the event loop next spins, which for giveAlertMessage is inside
    // the alert's modal loop, so this must be called before that blocking call. A failing ASSERT
    // here returns only from the lambda.
    QTimer::singleShot(0, [drive = std::move(drive)] {
        MKAlertController* alert = openAlert();
        ASSERT_NE(alert, nullptr);
        drive(*alert);
    });
}

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Which widget receives the keys: the dialog itself, its second button with focus, or the check
// box with focus.
enum class Target { Dialog, FocusedButton2, FocusedBox };

struct KeyCase {
    const char* name;
    QStringList buttons;
    Target target;
    std::vector<Key> keys;
    // The index of the pressed button that giveAlertMessage should return. Escape answers 1 even
    // when only one button is shown.
    int64_t expected;
};

class AlertTest : public ::testing::Test {
protected:
    void SetUp() override { MKAlert::resetState(); }
    void TearDown() override { MKAlert::resetState(); }
};

} // namespace

TEST_F(AlertTest, KeysPressTheRightButton) {
    // An empty button list gives a single default button, so Return answers 0 and Escape answers
    // 1.
    const QStringList one;
    const QStringList two{"OK", "Cancel"};
    const QStringList three{"Save", "Cancel", "Don't Save"};
    const KeyCase cases[] = {
        {"default button, Return", one, Target::Dialog, {{Qt::Key_Return}}, 0},
        {"default button, keypad Enter",
         one,
         Target::Dialog,
         {{Qt::Key_Enter, Qt::KeypadModifier}},
         0},
        {"default button, Escape answers 1", one, Target::Dialog, {{Qt::Key_Escape}}, 1},
        {"two buttons, Return", two, Target::Dialog, {{Qt::Key_Return}}, 0},
        {"two buttons, Escape", two, Target::Dialog, {{Qt::Key_Escape}}, 1},
        {"two buttons, Return presses the focused second button",
         two,
         Target::FocusedButton2,
         {{Qt::Key_Return}},
         1},
        {"two buttons, keypad Enter presses the focused second button",
         two,
         Target::FocusedButton2,
         {{Qt::Key_Enter, Qt::KeypadModifier}},
         1},
        {"two buttons, Space presses the focused second button",
         two,
         Target::FocusedButton2,
         {{Qt::Key_Space}},
         1},
        {"two buttons, Return from the check box presses the default button",
         two,
         Target::FocusedBox,
         {{Qt::Key_Return}},
         0},
        {"two buttons, Ctrl+C is passed on",
         two,
         Target::Dialog,
         {{Qt::Key_C, Qt::ControlModifier}, {Qt::Key_Return}},
         0},
        {"three buttons, Return", three, Target::Dialog, {{Qt::Key_Return}}, 0},
        {"three buttons, Escape", three, Target::Dialog, {{Qt::Key_Escape}}, 1},
        {"three buttons, Ctrl+D", three, Target::Dialog, {{Qt::Key_D, Qt::ControlModifier}}, 2},
        {"three buttons, Ctrl+D from a focused button",
         three,
         Target::FocusedButton2,
         {{Qt::Key_D, Qt::ControlModifier}},
         2},
        {"three buttons, Ctrl+S presses nothing",
         three,
         Target::Dialog,
         {{Qt::Key_S, Qt::ControlModifier}, {Qt::Key_Escape}},
         1},
        {"three buttons, D without Ctrl presses nothing",
         three,
         Target::Dialog,
         {{Qt::Key_D}, {Qt::Key_Return}},
         0},
        // Each button's underlined letter, with Alt.
        {"three buttons, Alt+D", three, Target::Dialog, {{Qt::Key_D, Qt::AltModifier}}, 2},
        {"three buttons, Alt+C", three, Target::Dialog, {{Qt::Key_C, Qt::AltModifier}}, 1},
        {"three buttons, Alt+S from the second button",
         three,
         Target::FocusedButton2,
         {{Qt::Key_S, Qt::AltModifier}},
         0},
        {"two buttons, Alt+C", two, Target::Dialog, {{Qt::Key_C, Qt::AltModifier}}, 1},
    };
    // The lambda captures c by reference, which holds because it runs during the giveAlertMessage
    // call in the same iteration.
    for (const KeyCase& c : cases) {
        whenAlertOpens([&c](MKAlertController& alert) {
            QWidget* target = &alert;
            if (c.target == Target::FocusedButton2)
                target = alert.button(1);
            if (c.target == Target::FocusedBox)
                target = alert.suppressionButton();
            const bool alt = std::any_of(c.keys.begin(), c.keys.end(), [](const Key& k) {
                return (k.modifiers & Qt::AltModifier) != 0;
            });
            // A letter reaches its button only in the active window.
            if (target != &alert || alt) {
                // Activating the window and focusing the target is needed for Alt letters and for
                // keys sent to a button or the box. Keys sent to the dialog itself need neither.
                alert.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&alert));
                target->setFocus();
            }
            // Keys are sent in order. In the multi-key cases the first key must not close the
            // alert, and the closing key's answer shows that the first key pressed nothing.
            for (const Key& k : c.keys)
                QTest::keyClick(target, k.key, k.modifiers);
        });
        EXPECT_EQ(MKAlert::sharedInstance().giveAlertMessage("Message", "Info", c.buttons),
                  c.expected)
            << c.name;
    }
}

TEST_F(AlertTest, SuppressionBoxIsReportedWhicheverWayTheAlertCloses) {
    struct Case {
        QStringList buttons;
        Key closingKey;
        bool tick;
        QString boxTitle;
        int64_t expected;
    };
    const Case cases[] = {
        {{"OK"}, {Qt::Key_Escape}, true, "Don't show this message again", 1},
        {{}, {Qt::Key_Return}, false, "Don't show this message again", 0},
        {{"Save", "Cancel", "Don't Save"},
         {Qt::Key_D, Qt::ControlModifier},
         true,
         "Don't ask me again",
         2},
        {{"Save", "Cancel"}, {Qt::Key_Return}, true, "Don't ask me again", 0},
    };
    for (const Case& c : cases) {
        // The flag starts true, so the alert clearing it on opening can be seen.
        bool suppress = true;
        bool sawClearedFlag = false;
        whenAlertOpens([&](MKAlertController& alert) {
            // Reading the flag from inside the open alert shows it was set to false when the alert
            // appeared.
            sawClearedFlag = !suppress;
            EXPECT_TRUE(alert.suppressionButton()->isVisible());
            // With one button or none, the box asks about showing the message again. With two or
            // more, it asks about asking again.
            EXPECT_EQ(TextWithoutMnemonic(alert.suppressionButton()->text()), c.boxTitle);
            if (c.tick)
                QTest::keyClick(alert.suppressionButton(), Qt::Key_Space);
            QTest::keyClick(&alert, c.closingKey.key, c.closingKey.modifiers);
        });
        EXPECT_EQ(MKAlert::sharedInstance().giveAlertMessage("Delete?", "", c.buttons, &suppress),
                  c.expected);
        EXPECT_TRUE(sawClearedFlag);
        // The flag matches the tick whether the alert closed by Escape, by Return or by a Ctrl
        // letter.
        EXPECT_EQ(suppress, c.tick);
    }
}

TEST_F(AlertTest, MissingInfoAndCheckBoxMakeTheWindowShorter) {
    bool flag = false;
    MKAlertController full("Message", "An explanation of some length.", {"OK"}, &flag);
    MKAlertController bare("Message", "", {"OK"}, nullptr);
    full.show();
    bare.show();
    EXPECT_TRUE(full.infoField()->isVisible());
    EXPECT_FALSE(bare.infoField()->isVisible());
    EXPECT_FALSE(bare.suppressionButton()->isVisible());
    // The bare alert is shorter than the full one by more than the heights of the two hidden
    // widgets, so their spacing is removed as well.
    EXPECT_LT(bare.height(),
              full.height() - full.infoField()->height() - full.suppressionButton()->height());
    EXPECT_EQ(bare.windowTitle(), AppInfo::displayName());
    // The button text gains a mnemonic ampersand. Buttons 1 and 2 exist but stay hidden when only
    // one button is asked for.
    EXPECT_EQ(bare.button(0)->text(), "&OK");
    EXPECT_FALSE(bare.button(1)->isVisible());
    EXPECT_FALSE(bare.button(2)->isVisible());
}

// However long its explanation, the whole alert and each of its buttons are
// on the screen, and the explanation is all there to be read: only one
// taller than the screen scrolls.
TEST_F(AlertTest, TheAlertFitsTheScreen) {
    // Each copy is 16 characters, so 9000 copies make 144000 characters, far taller than any
    // screen.
    const QString day = QStringLiteral("2020 January 7; ");
    const struct {
        const char* name;
        QString moreInfo;
        bool scrolls;
    } cases[] = {
        {"a sentence", "An explanation of some length.", false},
        {"a list of thousands of days", day.repeated(9000), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MKAlertController alert("Message", c.moreInfo, {"OK", "Cancel"}, nullptr);
        alert.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&alert));
        // The available geometry leaves out the desktop's panels, so the alert must fit inside
        // what is left.
        const QRect screen = alert.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(alert.frameGeometry()))
            << alert.frameGeometry().width() << " x " << alert.frameGeometry().height();
        for (const int tag : {0, 1}) {
            const QPushButton* button = alert.button(tag);
            // Maps each button's origin to global coordinates, so its whole rectangle can be
            // tested against the screen.
            EXPECT_TRUE(screen.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())));
        }
        EXPECT_EQ(alert.infoField()->text(), c.moreInfo);
        // An explanation that is too tall is moved under a scrolling parent, so the field's parent
        // is no longer the alert.
        EXPECT_EQ(alert.infoField()->parentWidget() != &alert, c.scrolls);
    }
}

// Every button shown, and the check box, has an underlined letter of its
// own; an "&" the caller wrote is shown as it is.
TEST_F(AlertTest, EveryButtonHasALetterOfItsOwn) {
    bool flag = false;
    const struct {
        QStringList buttons;
        bool* suppress;
        QStringList shown;
    } cases[] = {
        {{"Save", "Cancel", "Don't Save"}, nullptr, {"Save", "Cancel", "Don't Save"}},
        {{"Save", "Cancel", "Don't Save"},
         &flag,
         {"Save", "Cancel", "Don't Save", "Don't ask me again"}},
        {{"OK", "Cancel"}, nullptr, {"OK", "Cancel"}},
        {{}, &flag, {"OK", "Don't show this message again"}},
        {{"R&D", "Cancel"}, nullptr, {"R&D", "Cancel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons.join(", ").toStdString());
        MKAlertController alert("Message", "", c.buttons, c.suppress);
        QStringList shown;
        QStringList letters;
        // findChildren also returns the check box. Hidden buttons are skipped, since only the
        // shown ones need letters.
        for (QAbstractButton* button : alert.findChildren<QAbstractButton*>()) {
            if (button->isHidden())
                continue;
            shown << TextWithoutMnemonic(button->text());
            // QKeySequence::mnemonic gives the Alt+letter shortcut for the letter after '&'; an
            // empty result means the button has no letter.
            const QKeySequence key = QKeySequence::mnemonic(button->text());
            EXPECT_FALSE(key.isEmpty()) << button->text().toStdString();
            // No two shown buttons may share a letter.
            EXPECT_FALSE(letters.contains(key.toString())) << button->text().toStdString();
            letters << key.toString();
        }
        // Both lists are sorted because the order of findChildren is not part of the check.
        shown.sort();
        QStringList expected = c.shown;
        expected.sort();
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(AlertTest, AlertOpenedInsideAnotherNestsAndBothAnswer) {
    int64_t innerResult = -1;
    int64_t nestingInside = 0;
    whenAlertOpens([&](MKAlertController&) {
        // Only the outer alert is open at this point.
        EXPECT_EQ(MKAlert::alertNesting(), 1);
        whenAlertOpens([&](MKAlertController& inner) {
            nestingInside = MKAlert::alertNesting();
            QTest::keyClick(&inner, Qt::Key_Escape);
        });
        // This call blocks inside the outer alert's loop until Escape answers the inner one with
        // 1.
        innerResult = MKAlert::sharedInstance().giveAlertMessage("Inner", "", {"A", "B", "C"});
        EXPECT_EQ(MKAlert::alertNesting(), 1);
        // The inner alert has closed, so openAlert returns the outer one again, and Ctrl+C presses
        // Cut, index 2.
        QTest::keyClick(openAlert(), Qt::Key_C, Qt::ControlModifier);
    });
    EXPECT_EQ(MKAlert::sharedInstance().giveAlertMessage("Outer", "", {"Keep", "Drop", "Cut"}), 2);
    EXPECT_EQ(innerResult, 1);
    EXPECT_EQ(nestingInside, 2);
    EXPECT_FALSE(MKAlert::isAlertActive());
}

// While no one is there to answer, no form of the alert shows a window or
// waits: each writes its message to the log on one line, a question counts
// as not answered, and a sheet's completion waits for a press that never
// comes.
TEST_F(AlertTest, NoAlertShowsOrWaitsWhileNoOneIsThereToAnswer) {
    QWidget host;
    host.resize(400, 300);
    host.show();
    bool completed = false;
    const struct {
        const char* form;
        std::function<void()> raise;
    } cases[] = {
        {"modal",
         [] {
             EXPECT_EQ(MKAlert::sharedInstance().giveAlertMessage("Modal.", "Its reason.\n\nMore.",
                                                                  {"Save", "Cancel"}),
                       MKAlert::kNoAnswer);
         }},
        {"question", [] { EXPECT_FALSE(OkToProceed("Modal.", "Its reason.\n\nMore.")); }},
        {"sheet",
         [&] {
             MKAlert::sharedInstance().startAlertMessage(
                 "Modal.", "Its reason.\n\nMore.", {}, false, &host,
                 [&](MKAlertController&, int) { completed = true; });
         }},
        {"aside",
         [] { MKAlert::sharedInstance().showAlertAside("Modal.", "Its reason.\n\nMore."); }},
    };
    // The mode is set once, before all four forms are tried.
    MKAlert::setNoOneToAnswer(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        QStringList log;
        // The sink collects every log line written while the form runs.
        SetLogSink([&log](const QString& line) { log << line; });
        c.raise();
        SetLogSink(nullptr);
        // The message and info are joined by a space, and the blank line inside the info collapses
        // to a single space, so the whole alert fits on one line.
        EXPECT_EQ(log, QStringList{"Not shown, no one to answer: Modal. Its reason. More."});
        EXPECT_EQ(shownAlert(), nullptr);
        // A sheet would be a child of host, so this shows the sheet form created none.
        EXPECT_EQ(host.findChild<MKAlertController*>(), nullptr);
        EXPECT_FALSE(MKAlert::isAlertActive());
    }
    EXPECT_FALSE(completed);
}

// The program's end comes while an alert waits (a signal is heard in the
// alert's loop, which the end leaves with no button pressed): the alert was
// not answered, whatever its dialog's result says, and the log says what it
// asked, once, as the ending begins; so for a sheet up beside it. An alert
// that was answered before says nothing.
TEST_F(AlertTest, AnAlertUpWhenNoOneIsLeftToAnswerIsNotAnswered) {
    QWidget host;
    host.show();
    bool completed = false;
    // The sheet stays up, unanswered, for the rest of the test.
    MKAlert::sharedInstance().startAlertMessage("Replace the file?", "It was changed.",
                                                {"Replace", "Cancel"}, false, &host,
                                                [&](MKAlertController&, int) { completed = true; });
    whenAlertOpens([](MKAlertController& alert) { QTest::keyClick(&alert, Qt::Key_Return); });
    // A modal alert answered with Return returns 0 before the ending begins.
    EXPECT_EQ(MKAlert::sharedInstance().giveAlertMessage("Answered.", "", {"OK"}), 0);
    QStringList log;
    SetLogSink([&log](const QString& line) { log << line; });
    whenAlertOpens([](MKAlertController& alert) {
        // Called twice inside the loop, yet each waiting alert is logged only once.
        MKAlert::endWithNoOneToAnswer();
        MKAlert::endWithNoOneToAnswer();
        // Hiding the dialog ends its modal loop with no button pressed.
        alert.hide();
    });
    EXPECT_EQ(MKAlert::sharedInstance().giveAlertMessage(
                  "Save changes?", "Before you quit.\n\nOr not.", {"Save", "Cancel"}),
              MKAlert::kNoAnswer);
    SetLogSink(nullptr);
    // The sheet's line comes first, then the line for the modal alert that was waiting.
    EXPECT_EQ(log, (QStringList{"Not answered, no one to answer: Replace the file? It was changed.",
                                "Not answered, no one to answer: Save changes? Before you quit. "
                                "Or not."}));
    EXPECT_FALSE(MKAlert::isAlertActive());
    EXPECT_FALSE(completed);
}

TEST_F(AlertTest, OkToProceedIsTrueOnlyForOk) {
    whenAlertOpens([](MKAlertController& alert) { QTest::keyClick(&alert, Qt::Key_Return); });
    EXPECT_TRUE(OkToProceed("Proceed?"));
    whenAlertOpens([](MKAlertController& alert) { QTest::keyClick(&alert, Qt::Key_Escape); });
    EXPECT_FALSE(OkToProceed("Proceed?"));
}

// Keys go where a person's keyboard sends them: to the focused widget.
TEST_F(AlertTest, QuestionThatCannotBeUndoneDefaultsToCancel) {
    const struct {
        const char* name;
        std::vector<Key> keys;
        bool proceeds;
    } cases[] = {
        {"Return at once", {{Qt::Key_Return}}, false},
        {"Space at once", {{Qt::Key_Space}}, false},
        {"Tab to OK, Return", {{Qt::Key_Tab}, {Qt::Key_Return}}, true},
        {"Tab to OK and back, Return", {{Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Return}}, false},
    };
    for (const auto& c : cases) {
        bool cancelShownAsDefault = false;
        whenAlertOpens([&](MKAlertController& alert) {
            alert.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&alert));
            // Checked once the window is active: Cancel, button 1, must be both the default and
            // the focused button.
            cancelShownAsDefault = alert.button(1)->isDefault() && alert.button(1)->hasFocus();
            for (const Key& k : c.keys)
                QTest::keyClick(QApplication::focusWidget(), k.key, k.modifiers);
        });
        // With CannotUndo, Return or Space at once presses Cancel. One Tab reaches OK, and a
        // second Tab comes back to Cancel.
        EXPECT_EQ(OkToProceed("Erase?", "You can't undo this.", MKConsequence::CannotUndo),
                  c.proceeds)
            << c.name;
        EXPECT_TRUE(cancelShownAsDefault) << c.name;
    }
}

TEST_F(AlertTest, SheetReturnsAtOnceAndCompletesWithButtonAndBox) {
    QWidget host;
    host.resize(400, 300);
    host.show();
    int result = -1;
    bool boxInCompletion = false;
    // startAlertMessage returns at once. The sheet is a window-modal child of host, and the
    // completion receives the alert and the pressed index.
    MKAlert::sharedInstance().startAlertMessage("Replace?", "", {"Replace", "Cancel", "Merge"},
                                                true, &host, [&](MKAlertController& alert, int r) {
                                                    result = r;
                                                    boxInCompletion =
                                                        alert.suppressionButton()->isChecked();
                                                });
    auto* sheet = host.findChild<MKAlertController*>();
    ASSERT_NE(sheet, nullptr);
    const QPointer<MKAlertController> watch(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // A sheet runs no modal loop, so no alert counts as active, and future alerts are not yet
    // suppressed.
    EXPECT_FALSE(MKAlert::isAlertActive());
    EXPECT_FALSE(MKAlert::suppressFutureAlerts());
    // Space ticks the box, and Ctrl+M then presses Merge, index 2.
    QTest::keyClick(sheet->suppressionButton(), Qt::Key_Space);
    QTest::keyClick(sheet, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(boxInCompletion);
    // Closing with the box ticked also makes suppressFutureAlerts true.
    EXPECT_TRUE(MKAlert::suppressFutureAlerts());
    // The sheet is deleted after it closes, once events have been processed.
    EXPECT_TRUE(ProcessEventsUntil([&] { return watch.isNull(); }));
}

// An alert shown aside keeps the keyboard where it was, yet a reader hears it
// come: a notification shows, named by the message and the ways to reach it
// (keys that some keyboards cannot type, and the menu item), taking no room
// in the alert.
TEST_F(AlertTest, AlertShownAsideIsToldToAReaderWithTheWaysToReachIt) {
    QLineEdit typing;
    typing.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&typing));
    // Records the accessibility events raised from this point on.
    AccessibleEvents events;
    MKAlert::sharedInstance().showAlertAside("Visit Website failed.", "No program opens it.");
    MKAlertController* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    const QPointer<MKAlertController> watch(alert);
    QStringList told;
    // Only ObjectShow events for a Notification count. The notification's name is the message
    // followed by the ways to reach the alert.
    for (const AccessibleEvents::Event& event : events.ofType(QAccessible::ObjectShow)) {
        if (event.about && event.about->role() == QAccessible::Notification) {
            told << event.about->text(QAccessible::Name);
            // An empty rectangle means the notification takes no room in the alert.
            EXPECT_TRUE(event.about->rect().isEmpty());
        }
    }
    // Ctrl plus the backquote key, in its native text form as the notification spells it.
    const QString keys =
        QKeySequence(Qt::CTRL | Qt::Key_QuoteLeft).toString(QKeySequence::NativeText);
    EXPECT_EQ(told, QStringList(QStringLiteral("Visit Website failed. %1 or Window › Cycle "
                                               "Through Windows goes to it.")
                                    .arg(keys)));
    // Showing aside leaves the line edit's window active and its focus in place.
    EXPECT_EQ(QApplication::activeWindow(), &typing);
    EXPECT_TRUE(typing.hasFocus());
    // closeAlert(0) answers the alert, which is then deleted.
    alert->closeAlert(0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return watch.isNull(); }));
}

// The window an alert showed aside over may close first (an About box, a
// question): the alert stays until the person answers it.
TEST_F(AlertTest, AlertShownAsideOutlivesTheWindowItShowedOver) {
    auto* box = new QDialog;
    // Deleted on close, so the QPointer can show when the box is gone.
    box->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<QDialog> boxWatch(box);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    MKAlert::sharedInstance().showAlertAside("Donate failed.", "No program opens it.");
    const QPointer<MKAlertController> alert = shownAlert();
    ASSERT_FALSE(alert.isNull());
    box->close();
    ASSERT_TRUE(ProcessEventsUntil([&] { return boxWatch.isNull(); }));
    // The alert survives the deletion of the window it was shown over.
    ASSERT_FALSE(alert.isNull()) << "the alert closed with the box";
    EXPECT_TRUE(alert->isVisible());
    // Answering closes the alert, which is then deleted once events are processed.
    alert->closeAlert(0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return alert.isNull(); }));
}
