// Windows that come when the person did not ask for them at that moment (an
// opener's failure that comes later than its command, the answer of an
// automatic news or update check), on a real X server (keys through its
// XTEST extension), with or without a window manager: the keys typed on
// reach the field, the window waits aside, beside whatever has the
// keyboard, until the person goes to it, and answering it gives the keyboard
// back. A failure that comes at once is asked as any alert is.
#include "AccessibleEvents.h"
#include "ActionRouter.h"
#include "DateEntryList.h"
#include "Defaults.h"
#include "JournalFile.h"
#include "JournalState.h"
#include "LoopbackServer.h"
#include "MKAboutController.h"
#include "MKMnemonics.h"
#include "PimDateEntry.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "TestSupport.h"
#include "X11JournalFixture.h"
#include "XPointer.h"
#include "alerts/MKAlert.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "updates/MKAppUpdater.h"
#include "updates/MKNewsUpdater.h"
#include "updates/MKUpdateSettings.h"
#include "window/PimWindowController.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// One step of a person's session, tried until it answers true.
using Step = std::pair<const char*, std::function<bool()>>;

class X11LateAlert : public X11JournalKeys {
protected:
    void SetUp() override {
        X11JournalKeys::SetUp();
        m_alerts.enabled = false;
    }

    // The steps, one after another, from a timer: they go on inside a
    // window's modal loop, where the test's own code waits until the loop
    // ends. A step that stalls (its answer still false long after the step
    // before was taken) answers every dialog still showing with its Escape
    // button, so that each loop ends. Answers the name of the step it
    // stalled at; empty when every step was taken.
    static std::string takeSteps(const std::vector<Step>& steps) {
        constexpr int kStallMs = 20000;
        size_t done = 0;
        bool busy = false;
        QElapsedTimer clock;
        clock.start();
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (busy)
                return;
            if (clock.hasExpired(kStallMs)) {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (auto* dialog = qobject_cast<QDialog*>(window);
                        dialog && dialog->isVisible())
                        dialog->reject();
                }
                return;
            }
            busy = true;
            if (done < steps.size() && steps[done].second()) {
                ++done;
                clock.restart();
            }
            busy = false;
        });
        timer.start(10);
        (void)QTest::qWaitFor([&] { return done == steps.size() || clock.hasExpired(kStallMs); },
                              int(steps.size()) * kStallMs + 5000);
        return done == steps.size() ? std::string() : steps[done].first;
    }

    // The alert showing with `message`, or null.
    static MKAlertController* shownAlert(const QString& message) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* alert = dynamic_cast<MKAlertController*>(window);
                alert && alert->isVisible() && alert->messageField()->text() == message)
                return alert;
        }
        return nullptr;
    }

    // Whether the X server sends the keys to `window` and Qt counts it as active.
    static bool hasKeyboard(QWidget* window) {
        return window && keyboardWindow() == xcb_window_t(window->winId()) &&
               QApplication::activeWindow() == window;
    }

    // The window the X server's window manager keeps `window` in front of.
    static xcb_window_t transientFor(QWidget* window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection(),
            xcb_get_property(connection(), 0, xcb_window_t(window->winId()),
                             XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        xcb_window_t owner = XCB_WINDOW_NONE;
        if (reply && xcb_get_property_value_length(reply) >= int(sizeof(owner)))
            owner = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return owner;
    }

    // What the field being edited holds; empty when no field is.
    static QString fieldText(PimDayView* view) {
        return view->fieldEditor() ? view->fieldEditor()->text() : QString();
    }

    // The field editor's place on the screen.
    static QRect fieldOnScreen(PimDayView* view) {
        QWidget* field = view->fieldEditor();
        return QRect(field->mapToGlobal(QPoint(0, 0)), field->size());
    }

    // A day with its Events field being edited, "six " typed into it.
    PimDayView* editEvents(int32_t today) {
        PimPrefController& settings = PimPrefController::sharedInstance();
        settings.setAutoSpellingCorrections(false);
        settings.setCheckSpelling(false);
        controller().addEntryForDay(today);
        controller().saveDocument();
        g_dayIndex = today;
        controller().setView(kViewYear);
        PimDayView* view = dayView(today);
        if (!view)
            return nullptr;
        QTest::mouseClick(view, Qt::LeftButton, {},
                          view->layout().slots[size_t(kFieldEvents)]->rect.center().toPoint());
        if (!QTest::qWaitFor([view] {
                return view->editingField() == kFieldEvents && view->fieldEditor()->hasFocus();
            }) ||
            !m_keys.type(QStringLiteral("six ")) ||
            !QTest::qWaitFor([view] { return fieldText(view) == QLatin1String("six "); }))
            return nullptr;
        return view;
    }

    // The desktop's opener: it ends in failure (status 3, no program for
    // the address), at once, or only once go() is called.
    void useOpener(bool waitsForGo) {
        const QString bin = m_home.path() + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(bin));
        for (const char* mark : {"started", "go"})
            QFile::remove(m_home.filePath(mark));
        // A waiting opener gives up after a while, so that none outlives a
        // test that stalls.
        const QByteArray script =
            waitsForGo ? "#!/bin/sh\nPATH=/usr/bin:/bin\necho $$ >> '" +
                             m_home.filePath("started").toUtf8() + "'\nn=0\nwhile [ ! -e '" +
                             m_home.filePath("go").toUtf8() +
                             "' ] && [ $n -lt 1500 ]; do sleep 0.02; n=$((n+1)); done\nexit 3\n"
                       : QByteArray("#!/bin/sh\nexit 3\n");
        ASSERT_TRUE(WriteFileBytes(bin + QStringLiteral("/xdg-open"), script));
        QFile::setPermissions(bin + QStringLiteral("/xdg-open"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // How many openers have started since the last useOpener.
    qsizetype openersStarted() const {
        return ReadFileBytes(m_home.filePath("started")).count('\n');
    }
    bool openerStarted() const { return openersStarted() > 0; }
    // Returns once the last opener started has ended, the program reading
    // nothing meanwhile; false when it has not ended within 20 s.
    bool openerEnds() const {
        const QList<QByteArray> started = ReadFileBytes(m_home.filePath("started")).split('\n');
        const pid_t opener = started.size() >= 2 ? pid_t(started[started.size() - 2].toInt()) : 0;
        const int ended = opener > 0 ? int(syscall(SYS_pidfd_open, opener, 0)) : -1;
        if (ended < 0)
            return false;
        pollfd readable{ended, POLLIN, 0};
        const bool done = poll(&readable, 1, 20000) == 1;
        close(ended);
        return done;
    }
    bool go() const { return WriteFileBytes(m_home.filePath("go"), ""); }

    // The person goes to the alert waiting aside by the window cycle's keys
    // and answers it; the journal window has the keyboard again.
    std::vector<Step> goesToTheAlertAndAnswersIt(QPointer<MKAlertController>& alert,
                                                 QWidget* journal) {
        return {
            {"Ctrl+` pressed", [this] { return m_keys.tap('`', {XKeyboard::ControlL}); }},
            {"the alert has the keyboard", [&alert] { return hasKeyboard(alert); }},
            {"Return pressed", [this] { return m_keys.tap(XKeyboard::Return); }},
            {"the alert goes", [&alert] { return !alert || !alert->isVisible(); }},
            {"the journal has the keyboard again", [journal] { return hasKeyboard(journal); }},
        };
    }

    // The days of the journal file, as the program reads them.
    std::vector<std::unique_ptr<PimDateEntry>> savedDays() const {
        return ReadDateEntries(ReadFileBytes(journalPath()), false);
    }

    // The Appointments text the journal file holds for `day`.
    QString storedOn(int32_t day) const {
        for (const auto& saved : savedDays()) {
            if (saved->dayIndex() == day)
                return saved->fieldValue(kFieldAppointments).value_or(QString());
        }
        return QString();
    }

    // `count` days from `first`, saved, shown in the year's list, spelling
    // left alone; answers how many days the journal holds.
    static uint64_t showDays(int32_t first, size_t count) {
        PimPrefController& settings = PimPrefController::sharedInstance();
        settings.setAutoSpellingCorrections(false);
        settings.setCheckSpelling(false);
        for (int32_t day = first; day < first + int32_t(count); ++day)
            controller().addEntryForDay(day);
        controller().saveDocument();
        g_dayIndex = first;
        controller().setView(kViewYear);
        return dateEntries().count();
    }

    // Help › Visit Website while a field is typed in, with an opener that
    // fails at once, or later (`aside`: the person goes on, and goes to its
    // alert by the window cycle's keys): its alert, found in `alert`, has
    // the keyboard.
    std::vector<Step> visitWebsiteFails(bool aside, QPointer<MKAlertController>& alert,
                                        QWidget* journal) {
        const QString message = QStringLiteral("Visit Website failed.");
        std::vector<Step> steps = {
            {"the command",
             [] { return ActionRouter::sendAction(QStringLiteral("visitWebsite:")); }},
        };
        if (aside) {
            steps = joined(
                steps,
                {
                    {"the opener starts", [this] { return openerStarted(); }},
                    // The person goes on (Shift alone changes nothing in the field).
                    {"a key pressed", [this] { return m_keys.tap(XKeyboard::ShiftL); }},
                    {"the opener fails", [this] { return go(); }},
                    {"the alert comes aside",
                     [&alert, journal, message] {
                         alert = shownAlert(message);
                         return alert && keyboardSettlesOn(xcb_window_t(journal->winId()));
                     }},
                    {"Ctrl+` pressed", [this] { return m_keys.tap('`', {XKeyboard::ControlL}); }},
                });
        }
        return joined(steps, {{"the alert has the keyboard", [&alert, message] {
                                   alert = shownAlert(message);
                                   return hasKeyboard(alert);
                               }}});
    }

    // A field being typed in: its day, its caret and selection, and the
    // name a screen reader knows it by.
    struct TypedField {
        PimDayView* view = nullptr;
        QTextCursor caret;
        QString name;
    };

    // "abc" typed into the Appointments field of `day`, its "c" selected
    // when `selects`; no view when that failed.
    TypedField typeAbc(int32_t day, bool selects) {
        if (!typeIntoAppointments(day, QStringLiteral("abc")))
            return {};
        PimDayView* view = dayView(day);
        if (selects &&
            !(m_keys.tap(XKeyboard::Left, {XKeyboard::ShiftL}) && QTest::qWaitFor([view] {
                  return view->fieldEditor()->textCursor().selectedText() == QLatin1String("c");
              })))
            return {};
        return {
            view, view->fieldEditor()->textCursor(),
            QAccessible::queryAccessibleInterface(view->fieldEditor())->text(QAccessible::Name)};
    }

    // The field has the keyboard again, as `reader` was told last, at its
    // caret and with its selection.
    static void expectKeyboardBack(const TypedField& field, const AccessibleEvents& reader) {
        PimDayView* view = field.view;
        EXPECT_TRUE(QTest::qWaitFor([view] {
            return view->editingField() == kFieldAppointments &&
                   QApplication::focusWidget() == view->fieldEditor();
        })) << "the keyboard is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "nothing");
        const QList<AccessibleEvents::Event> told = reader.ofType(QAccessible::Focus);
        EXPECT_TRUE(!told.isEmpty() && told.back().name == field.name && told.back().shown)
            << "a reader was last told of "
            << (told.isEmpty() ? std::string("nothing") : told.back().name.toStdString());
        if (view->fieldEditor()) {
            EXPECT_EQ(view->fieldEditor()->textCursor().anchor(), field.caret.anchor());
            EXPECT_EQ(view->fieldEditor()->textCursor().position(), field.caret.position());
        }
    }

    // The news page and the download page the checks ask, from `server`:
    // news of 2 May 2024 and a newer version.
    static void serveNewsAndUpdate(LoopbackServer& server) {
        server.route(QStringLiteral("/news"),
                     LoopbackResponse(200, "<html><body><h1>TesslyWren news</h1>\n"
                                           "<p>5/2/24: Duderud 2.2 is out.</p>\n"
                                           "<p>Copyright TesslyWren</p></body></html>\n"));
        server.route(QStringLiteral("/dl"),
                     LoopbackResponse(200, "<a href=\"Duderud_220.zip\">new</a>\n"));
        Defaults::shared().setString(MKUpdateSettings::newsPageUrlKey(),
                                     server.url(QStringLiteral("/news")).toString());
        Defaults::shared().setString(MKUpdateSettings::updatePageUrlKey(),
                                     server.url(QStringLiteral("/dl")).toString());
    }

    // The alert showing with `message` has the keyboard, `answer` answers
    // it and it goes; the journal window has the keyboard again.
    static std::vector<Step> answersAlert(QPointer<MKAlertController>& alert,
                                          const QString& message,
                                          const std::function<bool()>& answer, QWidget* journal) {
        return {
            {"the alert has the keyboard",
             [&alert, message] {
                 alert = shownAlert(message);
                 return hasKeyboard(alert);
             }},
            {"the alert answered", answer},
            {"the alert goes", [&alert] { return !alert || !alert->isVisible(); }},
            {"the journal has the keyboard again", [journal] { return hasKeyboard(journal); }},
        };
    }

    static std::vector<Step> joined(std::vector<Step> steps, const std::vector<Step>& more) {
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    }

    ScopedEnv m_path{"PATH", (m_home.path() + QStringLiteral("/bin")).toUtf8()};
};

// Whether two windows' frames share no point on the screen.
bool apart(const QWidget* one, const QWidget* other) {
    return !one->frameGeometry().intersects(other->frameGeometry());
}

TEST_F(X11LateAlert, KeysTypedOnReachTheFieldAndTheAlertWaitsToBeRead) {
    ASSERT_NO_FATAL_FAILURE(useOpener(true));
    const int32_t today = 20230704;
    PimDayView* view = editEvents(today);
    ASSERT_NE(view, nullptr);
    QWidget* journal = window();

    // The person types on after the command; its opener fails later.
    QPointer<MKAlertController> alert;
    const std::string stalled = takeSteps(joined(
        {
            {"the command",
             [] { return ActionRouter::sendAction(QStringLiteral("visitWebsite:")); }},
            {"the opener starts", [this] { return openerStarted(); }},
            {"keys typed on", [this] { return m_keys.type(QStringLiteral("seven ")); }},
            {"the opener fails", [this] { return go(); }},
            {"the alert comes",
             [&alert] {
                 alert = shownAlert(QStringLiteral("Visit Website failed."));
                 return !alert.isNull();
             }},
            {"keys typed as it comes", [this] { return m_keys.type(QStringLiteral("eight ")); }},
            {"the keys reach the field",
             [view] { return fieldText(view) == QLatin1String("six seven eight "); }},
            {"the alert waits aside",
             [&] {
                 EXPECT_TRUE(keyboardSettlesOn(xcb_window_t(journal->winId())));
                 EXPECT_TRUE(alert && alert->isVisible()) << "the alert was closed unread";
                 EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
                 // The field being typed in stays in view, and the alert in
                 // front of the journal window.
                 EXPECT_FALSE(alert && alert->frameGeometry().intersects(fieldOnScreen(view)));
                 EXPECT_EQ(transientFor(alert), xcb_window_t(journal->winId()));
                 return true;
             }},
            // The person goes to it by keys and answers it.
        },
        goesToTheAlertAndAnswersIt(alert, journal)));
    ASSERT_EQ(stalled, "");
    // The field's edit went on through it; Return ends it.
    EXPECT_EQ(fieldText(view), QStringLiteral("six seven eight "));
    ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
    const PimDateEntry* day = dateEntries().findDay(today);
    ASSERT_NE(day, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([day] {
        return day->fieldValue(kFieldEvents).value_or(QString()).trimmed() ==
               QLatin1String("six seven eight");
    }));
}

// The same on a busy machine, where the program reads the keys typed on
// only after the opener has failed: they were typed before the failure,
// so it waits aside all the same, and they reach the field.
TEST_F(X11LateAlert, KeysTypedBeforeALateFailureCountThoughTheProgramReadsThemAfterIt) {
    ASSERT_NO_FATAL_FAILURE(useOpener(true));
    PimDayView* view = editEvents(20230704);
    ASSERT_NE(view, nullptr);
    QWidget* journal = window();
    QPointer<MKAlertController> alert;
    const std::string stalled = takeSteps(joined(
        {
            {"the command",
             [] { return ActionRouter::sendAction(QStringLiteral("visitWebsite:")); }},
            {"the opener starts", [this] { return openerStarted(); }},
            // The program reads nothing until the opener has ended.
            {"keys typed on, the opener fails",
             [this] { return m_keys.type(QStringLiteral("seven ")) && go() && openerEnds(); }},
            {"the alert comes",
             [&alert] {
                 alert = shownAlert(QStringLiteral("Visit Website failed."));
                 return !alert.isNull();
             }},
            {"the keys reach the field",
             [view] { return fieldText(view) == QLatin1String("six seven "); }},
            {"the alert waits aside",
             [&] {
                 EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "asked at once";
                 return true;
             }},
        },
        goesToTheAlertAndAnswersIt(alert, journal)));
    EXPECT_EQ(stalled, "");
    EXPECT_EQ(fieldText(view), QStringLiteral("six seven "));
}

// A failure that comes while the person still waits on the command is
// asked at once: the alert has the keyboard, and Return answers it.
TEST_F(X11LateAlert, AnOpenerThatFailsAtOnceAsksAtOnce) {
    ASSERT_NO_FATAL_FAILURE(useOpener(false));
    QWidget* journal = window();
    QPointer<MKAlertController> alert;
    bool modal = false;
    const std::string stalled = takeSteps({
        {"the command", [] { return ActionRouter::sendAction(QStringLiteral("donations:")); }},
        {"the alert comes",
         [&alert] {
             alert = shownAlert(QStringLiteral("Donate failed."));
             return !alert.isNull();
         }},
        {"the alert has the keyboard",
         [&] {
             modal = QApplication::activeModalWidget() == alert;
             return hasKeyboard(alert);
         }},
        {"Return pressed", [this] { return m_keys.tap(XKeyboard::Return); }},
        {"the alert goes", [&alert] { return !alert || !alert->isVisible(); }},
        {"the journal has the keyboard again", [journal] { return hasKeyboard(journal); }},
    });
    EXPECT_EQ(stalled, "");
    EXPECT_TRUE(modal);
}

// A late alert that comes while the question at Quit holds the keyboard
// stays off the question, whose buttons Return and Escape press, and waits
// until the person goes to it once the question is answered.
TEST_F(X11LateAlert, ALateAlertLeavesTheQuestionThatHasTheKeyboardInView) {
    ASSERT_NO_FATAL_FAILURE(useOpener(true));
    controller().addEntryForDay(20230705);
    ASSERT_TRUE(g_dirty);
    QWidget* journal = window();
    QPointer<MKAlertController> question;
    QPointer<MKAlertController> alert;
    const std::string stalled = takeSteps(joined(
        {
            {"the command", [] { return ActionRouter::sendAction(QStringLiteral("donations:")); }},
            {"the opener starts", [this] { return openerStarted(); }},
            {"Ctrl+Q pressed", [this] { return m_keys.tap('q', {XKeyboard::ControlL}); }},
            {"the question has the keyboard",
             [&question] {
                 question = shownAlert(QStringLiteral("Save changes to the journal?"));
                 return hasKeyboard(question);
             }},
            {"the opener fails", [this] { return go(); }},
            {"the alert comes",
             [&alert] {
                 alert = shownAlert(QStringLiteral("Donate failed."));
                 return !alert.isNull();
             }},
            {"the question stays in view and keeps the keyboard",
             [&] {
                 EXPECT_TRUE(keyboardSettlesOn(xcb_window_t(question->winId())));
                 EXPECT_TRUE(apart(alert, question))
                     << "the alert covers the question that has the keyboard";
                 return true;
             }},
            {"Escape pressed", [this] { return m_keys.tap(XKeyboard::Escape); }},
            {"the question is answered",
             [&question] { return !question || !question->isVisible(); }},
            {"the journal has the keyboard", [journal] { return hasKeyboard(journal); }},
            {"the alert still waits",
             [&alert] {
                 EXPECT_TRUE(alert && alert->isVisible()) << "the alert closed with the question";
                 return true;
             }},
        },
        goesToTheAlertAndAnswersIt(alert, journal)));
    EXPECT_EQ(stalled, "");
    EXPECT_TRUE(g_dirty) << "the question was not cancelled";
}

// An About link's late alert shows beside the About box and outlives it:
// closed, the box leaves the alert for the window cycle to reach.
TEST_F(X11LateAlert, AnAboutLinksLateAlertOutlivesTheBox) {
    ASSERT_NO_FATAL_FAILURE(useOpener(true));
    QWidget* journal = window();
    QPointer<MKAboutController> about;
    QPointer<MKAlertController> alert;
    const QString message = QStringLiteral("The link could not be opened.");
    const std::string stalled = takeSteps(joined(
        {
            {"About opened", [] { return ActionRouter::sendAction(QStringLiteral("showAbout:")); }},
            {"the box has the keyboard",
             [&about] {
                 about = MKAboutController::aboutWindow();
                 return hasKeyboard(about) && about->focusWidget() == about->linkView();
             }},
            {"Return on its link", [this] { return m_keys.tap(XKeyboard::Return); }},
            {"the opener starts", [this] { return openerStarted(); }},
            {"Tab pressed", [this] { return m_keys.tap(XKeyboard::Tab); }},
            {"the opener fails", [this] { return go(); }},
            {"the alert comes",
             [&] {
                 alert = shownAlert(message);
                 return !alert.isNull();
             }},
            {"the box stays in view and keeps the keyboard",
             [&] {
                 EXPECT_TRUE(keyboardSettlesOn(xcb_window_t(about->winId())));
                 EXPECT_TRUE(apart(alert, about)) << "the alert covers the About box";
                 return true;
             }},
            {"Escape closes the box", [this] { return m_keys.tap(XKeyboard::Escape); }},
            {"the box goes", [&about] { return !about || !about->isVisible(); }},
            {"the journal has the keyboard", [journal] { return hasKeyboard(journal); }},
            {"the alert still waits in front of the journal window",
             [&] {
                 EXPECT_TRUE(alert && alert->isVisible()) << "the alert closed with the box";
                 EXPECT_EQ(alert ? transientFor(alert) : 0, xcb_window_t(journal->winId()));
                 return true;
             }},
        },
        goesToTheAlertAndAnswersIt(alert, journal)));
    EXPECT_EQ(stalled, "");
}

// The answer of an automatic check comes while the person types: the keys
// go on into the field, the answer waits aside until the person goes to it,
// and asked for by hand the check's window has the keyboard as before.
TEST_F(X11LateAlert, AnAutomaticChecksAnswerWaitsAsideWhileThePersonTypes) {
    LoopbackServer server;
    serveNewsAndUpdate(server);
    const struct {
        const char* name;
        std::function<std::unique_ptr<MKPageChecker>()> make;
    } checks[] = {
        {"news",
         [] {
             auto news = std::make_unique<MKNewsUpdater>();
             news->setClock([] { return QDate(2024, 5, 3); });
             return std::unique_ptr<MKPageChecker>(std::move(news));
         }},
        {"update", [] { return std::unique_ptr<MKPageChecker>(new MKAppUpdater); }},
    };
    const int32_t today = 20230704;
    PimDayView* view = editEvents(today);
    ASSERT_NE(view, nullptr);
    QWidget* journal = window();
    QString typed = QStringLiteral("six ");
    for (const auto& check : checks) {
        SCOPED_TRACE(check.name);
        const std::unique_ptr<MKPageChecker> checker = check.make();
        QWidget* answer = checker->window();
        const std::string stalled = takeSteps({
            {"the check starts",
             [&checker] {
                 checker->setAutoCheck(true);
                 checker->startAutoCheck();
                 return true;
             }},
            {"the answer comes", [answer] { return answer->isVisible(); }},
            {"keys typed as it comes",
             [&] {
                 typed += QStringLiteral("seven eight ");
                 return m_keys.type(QStringLiteral("seven eight "));
             }},
            {"the keys reach the field", [&] { return fieldText(view) == typed; }},
            {"the answer waits aside",
             [&] {
                 EXPECT_TRUE(keyboardSettlesOn(xcb_window_t(journal->winId())));
                 EXPECT_TRUE(answer->isVisible());
                 EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
                 EXPECT_FALSE(answer->frameGeometry().intersects(fieldOnScreen(view)));
                 return true;
             }},
            {"Ctrl+` pressed", [this] { return m_keys.tap('`', {XKeyboard::ControlL}); }},
            {"the answer has the keyboard", [answer] { return hasKeyboard(answer); }},
            {"Escape pressed", [this] { return m_keys.tap(XKeyboard::Escape); }},
            {"the answer goes", [answer] { return !answer->isVisible(); }},
            {"the journal has the keyboard again", [journal] { return hasKeyboard(journal); }},
            // The same window asked for by hand takes the keyboard.
            {"the check asked for",
             [&checker] {
                 QTimer::singleShot(0, checker.get(), [&checker] {
                     if (auto* news = dynamic_cast<MKNewsUpdater*>(checker.get()))
                         news->displayUpdateDialog();
                     else
                         static_cast<MKAppUpdater*>(checker.get())->displayUpdateDialog();
                 });
                 return true;
             }},
            {"its window has the keyboard", [answer] { return hasKeyboard(answer); }},
            {"Escape pressed", [this] { return m_keys.tap(XKeyboard::Escape); }},
            {"its window goes", [answer] { return !answer->isVisible(); }},
            {"the journal has the keyboard again", [journal] { return hasKeyboard(journal); }},
        });
        EXPECT_EQ(stalled, "");
        checker->setAutoCheck(false);
        checker->startAutoCheck();
    }
}

// An alert that comes over a field being typed in, asked at once or shown
// aside, answered by Return, Escape, Space or a click: the field has the
// keyboard again, at its caret and with its selection, and its edit goes on;
// Return then ends the edit as it would have without the alert, and no day
// is added.
TEST_F(X11LateAlert, AnAlertGivesTheKeyboardBackToTheFieldWhereItWas) {
    XPointer pointer;
    ASSERT_TRUE(pointer.isReady());
    const std::function<bool(MKAlertController*)> answers[] = {
        [this](MKAlertController*) { return m_keys.tap(XKeyboard::Return); },
        [this](MKAlertController*) { return m_keys.tap(XKeyboard::Escape); },
        [this](MKAlertController*) { return m_keys.type(QStringLiteral(" ")); },
        [&pointer](MKAlertController* alert) {
            const QPushButton* ok = alert->button(0);
            return pointer.click(ok, ok->rect().center(), XPointer::Left);
        },
    };
    enum { Return, Escape, Space, Click };
    const struct {
        const char* name;
        bool aside;
        int answer;
        // With "c" selected, what is typed after the alert goes over it.
        bool selects;
        const char* typed;
        const char* stored;
    } cases[] = {
        {"asked at once, Return", false, Return, false, " more", "abc more"},
        {"asked at once, Return, then Return at once", false, Return, false, "", "abc"},
        {"asked at once, Escape", false, Escape, true, "c more", "abc more"},
        {"asked at once, Space", false, Space, false, " more", "abc more"},
        {"asked at once, a click", false, Click, true, "c more", "abc more"},
        {"shown aside, Return", true, Return, true, "c more", "abc more"},
        {"shown aside, Escape", true, Escape, false, " more", "abc more"},
        {"shown aside, Space", true, Space, true, "c more", "abc more"},
        {"shown aside, a click", true, Click, false, " more", "abc more"},
    };
    const int32_t first = 20230710;
    const uint64_t days = showDays(first, std::size(cases));
    QWidget* journal = window();
    int32_t day = first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(useOpener(c.aside));
        const TypedField field = typeAbc(day, c.selects);
        ASSERT_NE(field.view, nullptr);
        AccessibleEvents reader;
        QPointer<MKAlertController> alert;
        const std::vector<Step> steps = joined(
            visitWebsiteFails(c.aside, alert, journal),
            {
                {"the alert answered", [&] { return answers[c.answer](alert); }},
                {"the alert goes", [&alert] { return !alert || !alert->isVisible(); }},
                {"the journal has the keyboard again", [journal] { return hasKeyboard(journal); }},
            });
        ASSERT_EQ(takeSteps(steps), "");
        // The field has it, as the screen reader is told, where it was.
        expectKeyboardBack(field, reader);
        ASSERT_TRUE(m_keys.type(QString::fromLatin1(c.typed)));
        ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
        ASSERT_TRUE(m_keys.tap('s', {XKeyboard::ControlL}));
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return storedOn(day) == QLatin1String(c.stored);
        })) << "the file holds \""
            << storedOn(day).toStdString() << "\"";
        EXPECT_EQ(savedDays().size(), days) << "a day was added";
        EXPECT_EQ(dateEntries().count(), days);
        ++day;
    }
}

// Edit › Erase All… chosen by its keys while a field is being typed in, its
// question answered with Cancel however the person chooses it (a click,
// Return, Escape, Space): nothing changes, the field keeps its words and has
// the keyboard again at its caret and with its selection, and its edit goes
// on. OK erases the field in every day, the words being typed too.
TEST_F(X11LateAlert, CancelOnEraseAllsQuestionLeavesTheFieldAsItWas) {
    XPointer pointer;
    ASSERT_TRUE(pointer.isReady());
    const auto click = [&pointer](MKAlertController* question, int tag) {
        const QPushButton* button = question->button(tag);
        return pointer.click(button, button->rect().center(), XPointer::Left);
    };
    const std::function<bool(MKAlertController*)> answers[] = {
        [&click](MKAlertController* question) { return click(question, 1); },
        [this](MKAlertController*) { return m_keys.tap(XKeyboard::Return); },
        [this](MKAlertController*) { return m_keys.tap(XKeyboard::Escape); },
        [this](MKAlertController*) { return m_keys.type(QStringLiteral(" ")); },
        [&click](MKAlertController* question) { return click(question, 0); },
    };
    enum { ClickCancel, Return, Escape, Space, ClickOk };
    const struct {
        const char* name;
        int answer;
        // With "c" selected, what is typed after the question goes over it.
        bool selects;
        const char* typed;
        // What the file holds then for the day typed in; none when erased.
        const char* stored;
    } cases[] = {
        {"Cancel clicked", ClickCancel, false, " more", "abc more"},
        {"Cancel clicked over a selection", ClickCancel, true, "c more", "abc more"},
        {"Return, Cancel being the default", Return, true, "c more", "abc more"},
        {"Escape", Escape, false, " more", "abc more"},
        {"Space on Cancel", Space, true, "c more", "abc more"},
        {"OK clicked", ClickOk, false, "", nullptr},
    };
    PimPrefController& settings = PimPrefController::sharedInstance();
    settings.setAutoSpellingCorrections(false);
    settings.setCheckSpelling(false);
    // Another day's Appointments, which only OK erases.
    const int32_t other = 20230801;
    const int32_t first = 20230802;
    controller().addEntryForDay(other);
    dateEntries().findDay(other)->setValue(QStringLiteral("Dentist"), kFieldAppointments);
    for (int32_t day = first; day < first + int32_t(std::size(cases)); ++day)
        controller().addEntryForDay(day);
    controller().saveDocument();
    g_dayIndex = first;
    controller().setView(kViewYear);
    const uint64_t days = dateEntries().count();
    QWidget* journal = window();
    const QString message =
        QStringLiteral("OK to erase all %1 fields?").arg(settings.fieldName(kFieldAppointments));
    int32_t day = first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TypedField field = typeAbc(day, c.selects);
        ASSERT_NE(field.view, nullptr);
        AccessibleEvents reader;
        QMenu* edit = menu(QStringLiteral("Edit"));
        ASSERT_NE(edit, nullptr);
        QPointer<MKAlertController> alert;
        const std::vector<Step> steps = joined(
            {
                {"Alt+E pressed", [this] { return m_keys.tap('e', {XKeyboard::AltL}); }},
                {"Erase All's letter pressed",
                 [this, edit] {
                     const QAction* item = menuItem("eraseAll:");
                     const QChar letter = item ? MnemonicOf(item->text()).toLower() : QChar();
                     return edit->isVisible() && !letter.isNull() && m_keys.tap(letter.unicode());
                 }},
            },
            answersAlert(
                alert, message, [&] { return answers[c.answer](alert); }, journal));
        ASSERT_EQ(takeSteps(steps), "");
        if (!c.stored) {
            ASSERT_TRUE(m_keys.tap('s', {XKeyboard::ControlL}));
            EXPECT_TRUE(QTest::qWaitFor([&] {
                return storedOn(other).isEmpty() && storedOn(day).isEmpty();
            })) << "a day's Appointments is left in the file";
            break;
        }
        // The field has the keyboard, as the screen reader is told, where it
        // was, and the words typed.
        expectKeyboardBack(field, reader);
        if (field.view->fieldEditor()) {
            EXPECT_EQ(field.view->fieldEditor()->text(), QStringLiteral("abc"));
        }
        ASSERT_TRUE(m_keys.type(QString::fromLatin1(c.typed)));
        ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
        ASSERT_TRUE(m_keys.tap('s', {XKeyboard::ControlL}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return storedOn(day) == QLatin1String(c.stored); }))
            << "the file holds \"" << storedOn(day).toStdString() << "\"";
        EXPECT_EQ(storedOn(other), QStringLiteral("Dentist"));
        EXPECT_EQ(savedDays().size(), days) << "a day was added";
        ++day;
    }
}

// Counts the presses of a key the X server sends the program while the key
// is held down: its repeats.
class ServerRepeats : public QAbstractNativeEventFilter {
public:
    ServerRepeats() { qApp->installNativeEventFilter(this); }
    ~ServerRepeats() override { qApp->removeNativeEventFilter(this); }

    int presses = 0;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "xcb_generic_event_t" &&
            (static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_KEY_PRESS)
            ++presses;
        return false;
    }
};

// Escape pressed twice or held down until the X server repeats it, as people
// press it to be rid of an alert that came over a field being typed in,
// asked at once or shown aside: the Escape that answers the alert, its
// repeats and one more Escape right after it keep the field's edit, which
// the journal file then holds; an Escape after those drops it.
TEST_F(X11LateAlert, EscapesThatAnswerAnAlertKeepTheFieldsEdit) {
    enum Escapes { Held, Twice, HeldThenOnce, ThreeTimes };
    const struct {
        const char* name;
        bool aside;
        Escapes escapes;
        bool kept;
    } cases[] = {
        {"asked at once, Escape held", false, Held, true},
        {"asked at once, Escape twice", false, Twice, true},
        {"asked at once, Escape held, then Escape", false, HeldThenOnce, true},
        {"asked at once, Escape three times", false, ThreeTimes, false},
        {"shown aside, Escape held", true, Held, true},
        {"shown aside, Escape twice", true, Twice, true},
        {"shown aside, Escape three times", true, ThreeTimes, false},
    };
    const int32_t first = 20230810;
    const uint64_t days = showDays(first, std::size(cases));
    QWidget* journal = window();
    const auto escape = [this] {
        return m_keys.press(XKeyboard::Escape) && m_keys.release(XKeyboard::Escape);
    };
    int32_t day = first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(useOpener(c.aside));
        ASSERT_TRUE(typeIntoAppointments(day, QStringLiteral("wm tab")));
        PimDayView* view = dayView(day);
        QPointer<MKAlertController> alert;
        const ServerRepeats server;
        std::vector<Step> steps = visitWebsiteFails(c.aside, alert, journal);
        const std::vector<Step> back = {
            {"the alert goes", [&alert] { return !alert || !alert->isVisible(); }},
            {"the journal has the keyboard again", [journal] { return hasKeyboard(journal); }},
        };
        if (c.escapes == Held || c.escapes == HeldThenOnce) {
            // Held down: the alert goes at the first press, and the server
            // goes on repeating the key to the journal window.
            steps = joined(
                joined(joined(steps, {{"Escape pressed down",
                                       [this] { return m_keys.press(XKeyboard::Escape); }}}),
                       back),
                {
                    {"the server repeats it to the journal",
                     [&] {
                         const int before = server.presses;
                         return QTest::qWaitFor([&] { return server.presses >= before + 3; });
                     }},
                    {"Escape released", [this] { return m_keys.release(XKeyboard::Escape); }},
                });
        } else {
            // The second press once the journal window has the keyboard
            // again, as a person's comes.
            steps = joined(joined(joined(steps, {{"Escape", escape}}), back),
                           {{"Escape again", escape}});
        }
        if (c.escapes == HeldThenOnce || c.escapes == ThreeTimes)
            steps = joined(steps, {{"Escape once more", escape}});
        ASSERT_EQ(takeSteps(steps), "");
        if (c.kept) {
            ASSERT_TRUE(m_keys.type(QStringLiteral(" two")));
            EXPECT_TRUE(QTest::qWaitFor([view] {
                return fieldText(view) == QLatin1String("wm tab two");
            })) << "the field holds \""
                << fieldText(view).toStdString() << "\"";
            ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
        } else {
            EXPECT_TRUE(QTest::qWaitFor([view] { return view->fieldEditor() == nullptr; }))
                << "the field is still edited";
        }
        ASSERT_TRUE(m_keys.tap('s', {XKeyboard::ControlL}));
        const QString stored = c.kept ? QStringLiteral("wm tab two") : QString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !g_dirty && storedOn(day) == stored; }))
            << "the file holds \"" << storedOn(day).toStdString() << "\"";
        EXPECT_EQ(savedDays().size(), days) << "a day was added";
        ++day;
    }
}

// Two windows that come aside together, the answers of the automatic news
// and update checks or the alerts of two openers that failed late: neither
// covers the other nor the field being typed in, and the window cycle's
// keys go from the journal window through both and back to it, either way,
// from whichever of them has the keyboard.
TEST_F(X11LateAlert, TwoWindowsAsideWaitApartAndTheCycleGoesThroughBoth) {
    LoopbackServer server;
    serveNewsAndUpdate(server);
    MKNewsUpdater news;
    news.setClock([] { return QDate(2024, 5, 3); });
    MKAppUpdater update;
    const auto shownBoth = [](QWidget* one, QWidget* other) {
        return one && other && one->isVisible() && other->isVisible();
    };
    QPointer<QWidget> one;
    QPointer<QWidget> other;
    const struct {
        const char* name;
        std::vector<Step> come;
    } cases[] = {
        {"the news and update answers",
         {
             {"both checks start",
              [&] {
                  for (MKPageChecker* checker :
                       {static_cast<MKPageChecker*>(&news), static_cast<MKPageChecker*>(&update)}) {
                      checker->setAutoCheck(true);
                      checker->startAutoCheck();
                  }
                  return true;
              }},
             {"both answers come",
              [&] {
                  one = news.window();
                  other = update.window();
                  return shownBoth(one, other);
              }},
         }},
        {"two late failures",
         {
             {"two commands",
              [] {
                  return ActionRouter::sendAction(QStringLiteral("visitWebsite:")) &&
                         ActionRouter::sendAction(QStringLiteral("donations:"));
              }},
             {"both openers start", [this] { return openersStarted() == 2; }},
             {"a key pressed", [this] { return m_keys.tap(XKeyboard::ShiftL); }},
             {"both openers fail", [this] { return go(); }},
             {"both alerts come",
              [&] {
                  one = shownAlert(QStringLiteral("Visit Website failed."));
                  other = shownAlert(QStringLiteral("Donate failed."));
                  return shownBoth(one, other);
              }},
         }},
    };
    ASSERT_NO_FATAL_FAILURE(useOpener(true));
    PimDayView* view = editEvents(20230704);
    ASSERT_NE(view, nullptr);
    QWidget* journal = window();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window each press of the keys brings: the first of the two,
        // the second, the journal window; backwards the other way round.
        QPointer<QWidget> first;
        const auto press = [this](bool backwards) {
            return backwards ? m_keys.tap('`', {XKeyboard::ControlL, XKeyboard::ShiftL})
                             : m_keys.tap('`', {XKeyboard::ControlL});
        };
        const auto comes = [&](std::function<QWidget*()> expected) {
            return [&, expected] {
                QWidget* window = expected();
                return window && hasKeyboard(window);
            };
        };
        const std::vector<Step> cycle = {
            {"Ctrl+` from the journal window", [&] { return press(false); }},
            {"one of them has the keyboard",
             [&] {
                 first = hasKeyboard(one)     ? one.data()
                         : hasKeyboard(other) ? other.data()
                                              : nullptr;
                 return first != nullptr;
             }},
            {"Ctrl+` from it", [&] { return press(false); }},
            {"the other has the keyboard",
             comes([&]() -> QWidget* { return first == one ? other : one; })},
            {"Ctrl+` from the other", [&] { return press(false); }},
            {"the journal window has the keyboard", comes([journal] { return journal; })},
            {"Ctrl+Shift+` from the journal window", [&] { return press(true); }},
            {"the other has the keyboard back",
             comes([&]() -> QWidget* { return first == one ? other : one; })},
            {"Ctrl+Shift+` from it", [&] { return press(true); }},
            {"the first has the keyboard back", comes([&] { return first; })},
            {"Ctrl+Shift+` from the first", [&] { return press(true); }},
            {"the journal window has the keyboard back", comes([journal] { return journal; })},
        };
        const std::vector<Step> placed = {
            {"neither covers the other nor the field",
             [&] {
                 EXPECT_TRUE(keyboardSettlesOn(xcb_window_t(journal->winId())));
                 EXPECT_TRUE(apart(one, other)) << "one covers the other";
                 const bool editing = view->fieldEditor() != nullptr;
                 EXPECT_TRUE(editing) << "the field's edit ended";
                 for (const QWidget* shown : {one.data(), other.data()})
                     EXPECT_FALSE(editing &&
                                  shown->frameGeometry().intersects(fieldOnScreen(view)));
                 return true;
             }},
        };
        const auto eitherHasKeyboard = [&] { return hasKeyboard(one) || hasKeyboard(other); };
        const std::vector<Step> answered = {
            {"Ctrl+` pressed", [&] { return press(false); }},
            {"one of them has the keyboard", eitherHasKeyboard},
            {"Escape pressed", [this] { return m_keys.tap(XKeyboard::Escape); }},
            {"one goes", [&] { return !shownBoth(one, other); }},
            {"Ctrl+` pressed again", [&] { return press(false); }},
            {"the other has the keyboard", eitherHasKeyboard},
            {"Escape pressed again", [this] { return m_keys.tap(XKeyboard::Escape); }},
            {"the other goes",
             [&] { return !(one && one->isVisible()) && !(other && other->isVisible()); }},
            {"the journal has the keyboard again", [journal] { return hasKeyboard(journal); }},
        };
        EXPECT_EQ(takeSteps(joined(joined(joined(c.come, placed), cycle), answered)), "");
    }
    news.setAutoCheck(false);
    news.startAutoCheck();
    update.setAutoCheck(false);
    update.startAutoCheck();
    // The field's edit went on through all of it.
    EXPECT_EQ(fieldText(view), QStringLiteral("six "));
}

} // namespace
