// What the update and news checks have in common: their dialog window, the
// one page fetch that may run at a time, and the automatic check. While the
// user has the automatic check switched on, a timer tests every interval
// (and once at its start) whether a quiet check is due; while it is off
// there is no timer. The choice lives under one key of the shared defaults
// and is stored when the dialog closes.
#pragma once

#include "updates/MKAppUpdaterThread.h"
#include "updates/MKPaneWindow.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QCheckBox;
class QTimer;
class QUrl;

class MKPageChecker : public QObject {
public:
    static constexpr int kPageTimeoutMs = 30000;

    ~MKPageChecker() override;

    // Starts the timer (and a due test at once) while the automatic check
    // is on; stops it while off.
    void startAutoCheck();
    // The due test: a quiet check when one is due, no fetch runs and the
    // dialog is closed.
    void autoCheckTimerFired();
    // Fetches the page unless a fetch runs already; a quiet check
    // (`reportFailure` false) shows nothing when the page cannot be had.
    void startCheck(bool reportFailure);

    bool autoCheck() const { return m_autoCheck; }
    void setAutoCheck(bool on);
    bool isWorking() const { return m_currentDownload != nullptr; }
    MKPaneWindow* window() const { return m_window.get(); }
    QTimer* autoCheckTimer() const { return m_autoCheckTimer; }

protected:
    // `autoCheckKey`: the shared default that holds the choice;
    // `intervalMs`: how often the running timer tests.
    MKPageChecker(const QString& autoCheckKey, int intervalMs);

    virtual bool isCheckDue() const = 0;
    virtual QUrl pageUrl() const = 0;
    // Called as a check starts, to forget what the last one found.
    virtual void checkStarting() {}
    virtual void reportCheckResults(const MKFetchResult& result, bool reportFailure) = 0;
    // Stores the dialog's other choices beside the automatic check.
    virtual void storeChoices() {}

    // The switch for the automatic check, made in `parent`; it sets the choice.
    QCheckBox* addAutoCheckBox(const QString& title, QWidget* parent);
    // Forgets the running fetch; a cancelled fetch reports nothing.
    void dropFetch();
    // Shows the choice and runs the dialog modally; when it closes, stores
    // the choices and starts or stops the timer by them.
    void runDialog();
    // Shows the window with the pane the check's answer set. A check asked
    // for by hand runs it already; the answer of an automatic check comes
    // when the person did not ask for it at that moment, and is shown aside
    // (a reader hears `told`).
    void showAnswer(const QString& told);
    // The window of an automatic check's answer, still showing, comes
    // forward as it is, the answer kept; false when it is not showing.
    bool raiseShownAnswer();

    std::unique_ptr<MKPaneWindow> m_window;
    QPointer<MKAppUpdaterThread> m_currentDownload;
    bool m_autoCheck = false;
    int m_pageTimeoutMs = kPageTimeoutMs;

private:
    QString m_autoCheckKey;
    int m_intervalMs;
    QTimer* m_autoCheckTimer = nullptr;
    QCheckBox* m_autoCheckBox = nullptr;
};
