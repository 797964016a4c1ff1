// The update check: on request, or weekly or monthly when the user has
// switched that on, fetches the maker's downloads page, offers a newer
// version when the page names one, and downloads it into the Downloads
// folder, where it is shown in the file manager (never opened). Nothing is
// fetched, and no network object exists, until the user asks or switches
// the automatic check on. All state lives on the main thread; the fetches
// run on MKAppUpdaterThread.
#pragma once

#include "updates/MKPageChecker.h"
#include "updates/MKUpdatePageScan.h"

#include <QDate>
#include <QDateTime>
#include <QUrl>

#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;

class MKAppUpdater : public MKPageChecker {
public:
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

    // The dialog, run modally; the automatic-check choices are stored when it closes.
    // While an automatic check's answer shows aside, its window comes forward instead.
    void displayUpdateDialog();
    // The current pane's two buttons.
    void proceed();
    void cancel();

    // Whether a check is due now: never checked, or today has reached the
    // day a week (monthly: a month) after the last check.
    bool isCheckDue() const override;
    static QDate nextCheckDay(const QDateTime& lastCheck, bool monthly);

    bool checkMonthly() const { return m_checkMonthly; }
    void setCheckMonthly(bool monthly);
    const QDateTime& lastCheckDate() const { return m_lastCheckDate; }
    // After a check: the newer file's address; after a download: the file's path.
    const QString& updatePath() const { return m_updatePath; }
    const UpdateVersion& versionPath() const { return m_versionPath; }

    Pane currentPane() const;
    QWidget* paneView(Pane pane) const;
    QString availableText() const;
    QString downloadAmountText() const;
    QProgressBar* downloadIndicator() const { return m_downloadSpinner; }

    // For tests: the clock.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    QUrl pageUrl() const override;
    void checkStarting() override;
    void reportCheckResults(const MKFetchResult& result, bool reportFailure) override;
    void storeChoices() override;
    void buildWindow();
    void setPane(Pane pane);
    void startDownload();
    void reportDownloadResults(const MKFetchResult& result);
    void reportDownloadProgress(qint64 doneLength, qint64 totalLength);
    QDateTime now() const;

    QString m_updatePath;
    QString m_updateFileName;
    UpdateVersion m_versionPath;
    bool m_checkMonthly = false;
    QDateTime m_lastCheckDate;
    QString m_availableStringCopy;
    QString m_checkFailStringCopy;
    MKPaneWindow::Pane m_panes[8];
    QComboBox* m_intervalBox = nullptr;
    QProgressBar* m_checkSpinner = nullptr;
    QProgressBar* m_downloadSpinner = nullptr;
    QLabel* m_downloadAmountField = nullptr;
    std::function<QDateTime()> m_clock;
};
