// The news check: on request, or at most once a day when the user has
// switched that on, fetches the maker's news page and shows, as plain text,
// the items newer than the newest one shown before. Nothing is fetched until
// the user asks or switches the automatic check on. All state lives on the
// main thread; the fetch runs on MKAppUpdaterThread.
#pragma once

#include "MKAppUpdaterThread.h"
#include "MKPaneWindow.h"

#include <QDate>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QTimer;

class MKNewsUpdater : public QObject {
public:
    static constexpr int kPageTimeoutMs = 30000;
    static constexpr int kAutoCheckIntervalMs = 3600 * 1000;

    enum class Pane { Main, Checking, UpToDate, NewsDisplay, CheckFail };

    static MKNewsUpdater& sharedInstance();
    MKNewsUpdater();
    ~MKNewsUpdater() override;

    // Starts the hourly timer (and a due test at once) while the automatic
    // check is on; stops it while off.
    void startAutoCheck();
    // The dialog, run modally; the automatic-check choice is stored when it closes.
    void displayUpdateDialog();
    void proceed();
    void cancel();
    // A silent check when today is after the day of the last fetched page.
    void autoCheckTimerFired();
    void startCheck(bool reportFailure);

    bool autoCheck() const { return m_autoCheck; }
    void setAutoCheck(bool on);
    bool isWorking() const { return m_currentDownload != nullptr; }

    MKPaneWindow* window() const { return m_window.get(); }
    Pane currentPane() const;
    QString newsText() const;
    QPlainTextEdit* newsView() const { return m_newsView; }
    QString lastCheckText() const;
    QString lastUpdateText() const;

    // "January 5, 2024"; empty for 0.
    static QString formatNewsDate(int32_t dayIndex);

    // For tests: the clock and the fetch's time limit.
    void setClock(std::function<QDate()> clock) { m_clock = std::move(clock); }
    void setTimeout(int pageMs) { m_pageTimeoutMs = pageMs; }

private:
    void buildWindow();
    void setPane(Pane pane);
    void dropThread();
    void reportCheckResults(const MKFetchResult& result, bool reportFailure);
    QDate today() const;
    int32_t todayIndex() const;

    std::unique_ptr<MKPaneWindow> m_window;
    QPointer<MKAppUpdaterThread> m_currentDownload;
    QTimer* m_autoCheckTimer = nullptr;
    bool m_autoCheck = false;
    bool m_checkNowRequest = false;
    MKPaneWindow::Pane m_panes[5];
    QCheckBox* m_autoCheckBox = nullptr;
    QLabel* m_lastCheckField = nullptr;
    QLabel* m_lastUpdateField = nullptr;
    QPlainTextEdit* m_newsView = nullptr;
    std::function<QDate()> m_clock;
    int m_pageTimeoutMs = kPageTimeoutMs;
};
