// The update check: on request, or weekly or monthly when the user has
// switched that on, fetches the maker's downloads page, offers a newer
// version when the page names one, and downloads it into the Downloads
// folder, where it is shown in the file manager (never opened). Nothing is
// fetched, and no network object exists, until the user asks or switches
// the automatic check on. All state lives on the main thread; the fetches
// run on MKAppUpdaterThread.
#pragma once

#include "MKAppUpdaterThread.h"
#include "MKPaneWindow.h"
#include "MKUpdatePageScan.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QTimer;

class MKAppUpdater : public QObject {
public:
    static constexpr int kPageTimeoutMs = 30000;
    static constexpr int kFileTimeoutMs = 600000;
    static constexpr int kAutoCheckIntervalMs = 86400 * 1000;

    enum class Pane {
        Main,
        Checking,
        Available,
        Download,
        Downloaded,
        UpToDate,
        CheckFail,
        DownloadFail
    };

    static MKAppUpdater& sharedInstance();
    MKAppUpdater();
    ~MKAppUpdater() override;

    // Starts the daily timer (and a due test at once) while the automatic
    // check is on; stops it while off.
    void startAutoCheck();
    // The dialog, run modally; the automatic-check choices are stored when it closes.
    void displayUpdateDialog();
    // The current pane's two buttons.
    void proceed();
    void cancel();
    // The due test: a check when one is due and nothing else runs.
    void autoCheckTimerFired();
    void startCheck(bool reportFailure);

    // Whether a check is due now: never checked, or today has reached the
    // day a week (monthly: a month) after the last check.
    bool isCheckDue() const;
    static QDate nextCheckDay(const QDateTime& lastCheck, bool monthly);

    bool autoCheck() const { return m_autoCheck; }
    void setAutoCheck(bool on);
    bool checkMonthly() const { return m_checkMonthly; }
    void setCheckMonthly(bool monthly);
    const QDateTime& lastCheckDate() const { return m_lastCheckDate; }
    // After a check: the newer file's address; after a download: the file's path.
    const QString& updatePath() const { return m_updatePath; }
    const UpdateVersion& versionPath() const { return m_versionPath; }
    bool isWorking() const { return m_currentDownload != nullptr; }

    MKPaneWindow* window() const { return m_window.get(); }
    Pane currentPane() const;
    QWidget* paneView(Pane pane) const;
    QString availableText() const;
    QString downloadAmountText() const;
    QProgressBar* downloadIndicator() const { return m_downloadSpinner; }
    QTimer* autoCheckTimer() const { return m_autoCheckTimer; }

    // For tests: the clock, and the fetches' time limits.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setTimeouts(int pageMs, int fileMs);

private:
    void buildWindow();
    void setPane(Pane pane);
    void startDownload();
    // Forgets the running fetch; a cancelled fetch reports nothing.
    void dropThread();
    void reportCheckResults(const MKFetchResult& result, bool reportFailure);
    void reportDownloadResults(const MKFetchResult& result);
    void reportDownloadProgress(qint64 doneLength, qint64 totalLength);
    QDateTime now() const;

    std::unique_ptr<MKPaneWindow> m_window;
    QPointer<MKAppUpdaterThread> m_currentDownload;
    QTimer* m_autoCheckTimer = nullptr;
    QString m_updatePath;
    QString m_updateFileName;
    UpdateVersion m_versionPath;
    bool m_autoCheck = false;
    bool m_checkMonthly = false;
    QDateTime m_lastCheckDate;
    QString m_availableStringCopy;
    MKPaneWindow::Pane m_panes[8];
    QCheckBox* m_autoCheckBox = nullptr;
    QComboBox* m_intervalBox = nullptr;
    QProgressBar* m_checkSpinner = nullptr;
    QProgressBar* m_downloadSpinner = nullptr;
    QLabel* m_downloadAmountField = nullptr;
    std::function<QDateTime()> m_clock;
    int m_pageTimeoutMs = kPageTimeoutMs;
    int m_fileTimeoutMs = kFileTimeoutMs;
};
