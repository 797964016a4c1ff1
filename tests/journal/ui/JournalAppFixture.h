// A private home for the application controller: HOME and XDG_DATA_HOME in
// a temporary folder, the settings in a folder of their own, every
// process-wide module reset before and after, and an alert answerer so that
// no alert blocks a test.
#pragma once

#include "TestSupport.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

class MKCompletionFieldEditor;
class PimDayView;
class PimWindowController;
class QAction;
class QMenu;

// Answers each alert that opens with the next of `answers` (button 0 when
// they run out), or with the Escape key, ticking its "don't ask again" box
// first when `tickBox` is set, and notes the alert's message and explanation.
class AlertAnswerer : public QObject {
public:
    AlertAnswerer();

    QList<int> answers;
    bool tickBox = false;
    // While set, Escape is pressed at each alert, as a person does, in place
    // of an answer.
    bool pressEscape = false;
    // While false, alerts are left to the test.
    bool enabled = true;
    QStringList messages;
    QStringList explanations;

private:
    void answer();
    QTimer m_timer;
};

class JournalApp : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The start-up as the program runs it; false when it failed.
    bool start();
    // The start-up, then the journal emptied once the window is active
    // (menu items reach the controller of the active window).
    bool startWithEmptyJournal();
    // Ends the run as a quit does after the question, then starts again.
    bool restart();
    // Starts, or starts again after a run of the same test, answering the
    // alerts of the start with `answers`.
    bool startAnswering(QList<int> answers, bool again = false);
    // A new day saved as a person's Ctrl+S saves it.
    static void addDayAndSave(int32_t day);

    // The controller of the journal window.
    static PimWindowController& controller();
    // The title the Undo item would show now.
    static QString undoTitle();
    // The day view in use showing `day` in the list; null when none does.
    static PimDayView* dayView(int32_t day);
    // The menu bar's item that sends `action`, validated as when its menu opens.
    static QAction* menuItem(const char* action);
    // The menu bar's menu of that title (without its "&"), or null.
    static QMenu* menu(const QString& title);
    // The item of that title in that menu or in one of its submenus, or null;
    // found by the title it has now, then validated as when its menu opens
    // (which may retitle it, as Undo).
    static QAction* menuItem(const QString& menuTitle, const QString& title);
    // A menu title as it reads, without its mnemonic mark.
    static QString plainTitle(QString title);
    // Clicks the field of the day's view and answers its field editor; null
    // when no view shows that field of the day.
    static MKCompletionFieldEditor* clickField(int32_t day, int field);
    // Clicks the current day's date field, then types `date` and Return.
    static void typeCurrentDate(const QString& date);

    QString journalFolder() const;
    QString journalPath() const;

    QTemporaryDir m_home;
    std::unique_ptr<ScopedEnv> m_homeEnv;
    std::unique_ptr<ScopedEnv> m_dataEnv;
    ScopedSettingsFolder m_settings;
    AlertAnswerer m_alerts;

private:
    static void resetModules();
};
