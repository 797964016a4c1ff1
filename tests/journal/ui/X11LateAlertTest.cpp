// An alert that comes later than the command that caused it, on a real X
// server (keys through its XTEST extension), with or without a window
// manager: the keys typed on after the command all reach the field, the
// alert waits aside until the person goes to it, and answering it gives the
// keyboard back to the journal window, the typing kept.
#include "ActionRouter.h"
#include "DateEntryList.h"
#include "JournalState.h"
#include "PimDateEntry.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "TestSupport.h"
#include "X11JournalFixture.h"
#include "alerts/MKAlert.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "window/PimWindowController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

class X11LateAlert : public X11JournalKeys {
protected:
    void SetUp() override {
        X11JournalKeys::SetUp();
        m_alerts.enabled = false;
    }

    // The alert showing, or null.
    static MKAlertController* shownAlert() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* alert = dynamic_cast<MKAlertController*>(window); alert && alert->isVisible())
                return alert;
        }
        return nullptr;
    }

    // What the field being edited holds; empty when no field is.
    static QString fieldText(PimDayView* view) {
        return view->fieldEditor() ? view->fieldEditor()->text() : QString();
    }

    // The desktop's opener fails, once the command has returned.
    ScopedEnv m_path{"PATH", (m_home.path() + QStringLiteral("/bin")).toUtf8()};
};

TEST_F(X11LateAlert, KeysTypedOnReachTheFieldAndTheAlertWaitsToBeRead) {
    const QString bin = m_home.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(WriteFileBytes(bin + QStringLiteral("/xdg-open"), "#!/bin/sh\nexit 1\n"));
    QFile::setPermissions(bin + QStringLiteral("/xdg-open"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    PimPrefController& settings = PimPrefController::sharedInstance();
    settings.setAutoSpellingCorrections(false);
    settings.setCheckSpelling(false);
    const int32_t today = 20230704;
    controller().addEntryForDay(today);
    controller().saveDocument();
    g_dayIndex = today;
    controller().setView(kViewYear);
    PimDayView* view = dayView(today);
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view, Qt::LeftButton, {},
                      view->layout().slots[size_t(kFieldEvents)]->rect.center().toPoint());
    ASSERT_TRUE(QTest::qWaitFor([view] {
        return view->editingField() == kFieldEvents && view->fieldEditor()->hasFocus();
    }));
    ASSERT_TRUE(m_keys.type(QStringLiteral("six ")));
    ASSERT_TRUE(QTest::qWaitFor([view] { return fieldText(view) == QLatin1String("six "); }));

    // The person types on as the alert comes. An alert that ran modally
    // would hold the test in its loop, so the keys go from a timer; one that
    // is never answered is closed after a while, so that the test ends.
    bool typed = false;
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [this, &typed] {
        if (!typed && shownAlert())
            typed = m_keys.type(QStringLiteral("seven eight "));
    });
    typist.start(10);
    QTimer::singleShot(15000, [] {
        if (MKAlertController* alert = shownAlert())
            alert->closeAlert(1);
    });
    ActionRouter::sendAction(QStringLiteral("visitWebsite:"));
    ASSERT_TRUE(QTest::qWaitFor([&typed] { return typed; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([view] {
        return fieldText(view) == QLatin1String("six seven eight ");
    })) << fieldText(view).toStdString();
    MKAlertController* alert = shownAlert();
    ASSERT_NE(alert, nullptr) << "the alert was closed unread";
    EXPECT_EQ(alert->messageField()->text(), QStringLiteral("Visit Website failed."));
    EXPECT_EQ(keyboardWindow(), xcb_window_t(window()->winId()));

    // The person goes to the alert by keys and answers it; the journal
    // window has the keyboard again, and the day what was typed.
    ASSERT_TRUE(m_keys.tap('`', {XKeyboard::ControlL}));
    const auto alertWindow = xcb_window_t(alert->winId());
    ASSERT_TRUE(QTest::qWaitFor([alertWindow] { return keyboardWindow() == alertWindow; }));
    ASSERT_TRUE(QTest::qWaitFor([alert] { return QApplication::activeWindow() == alert; }));
    const QPointer<MKAlertController> answered = alert;
    ASSERT_TRUE(m_keys.tap(XKeyboard::Return));
    ASSERT_TRUE(QTest::qWaitFor([&answered] { return !answered || !answered->isVisible(); }));
    const auto journalWindow = xcb_window_t(window()->winId());
    ASSERT_TRUE(QTest::qWaitFor([journalWindow] { return keyboardWindow() == journalWindow; }));
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == window(); }));
    const PimDateEntry* day = dateEntries().findDay(today);
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->fieldValue(kFieldEvents).value_or(QString()).trimmed(),
              QStringLiteral("six seven eight"));
}

} // namespace
