// The news check: on request, or at most once a day when the user has
// switched that on, fetches the maker's news page and shows, as plain text,
// the items newer than the newest one shown before. Nothing is fetched until
// the user asks or switches the automatic check on. All state lives on the
// main thread; the fetch runs on MKAppUpdaterThread.
#pragma once

#include "updates/MKPageChecker.h"

#include <QDate>

#include <cstdint>
#include <functional>

class QLabel;
class QPlainTextEdit;

class MKNewsUpdater : public MKPageChecker {
public:
    static constexpr int kAutoCheckIntervalMs = 3600 * 1000;

    enum class Pane { Main, Checking, UpToDate, NewsDisplay, CheckFail };

    static MKNewsUpdater& sharedInstance();
    MKNewsUpdater();

    // The dialog, run modally; the automatic-check choice is stored when it closes.
    // While an automatic check's answer shows aside, its window comes forward instead.
    void displayUpdateDialog();
    void proceed();
    void cancel();

    Pane currentPane() const;
    QString newsText() const;
    QPlainTextEdit* newsView() const { return m_newsView; }
    QString lastUpdateText() const;

    // "January 5, 2024"; empty for 0.
    static QString formatNewsDate(int32_t dayIndex);

    // For tests: the clock and the fetch's time limit.
    void setClock(std::function<QDate()> clock) { m_clock = std::move(clock); }
    void setTimeout(int pageMs) { m_pageTimeoutMs = pageMs; }

private:
    // A check is due when today is after the day of the last fetched page.
    bool isCheckDue() const override;
    QUrl pageUrl() const override;
    void reportCheckResults(const MKFetchResult& result, bool reportFailure) override;
    void buildWindow();
    void setPane(Pane pane);
    // Forgets the running fetch and the request behind it.
    void dropThread();
    QDate today() const;
    int32_t todayIndex() const;

    bool m_checkNowRequest = false;
    MKPaneWindow::Pane m_panes[5];
    QLabel* m_lastCheckField = nullptr;
    QLabel* m_lastUpdateField = nullptr;
    QPlainTextEdit* m_newsView = nullptr;
    std::function<QDate()> m_clock;
};
