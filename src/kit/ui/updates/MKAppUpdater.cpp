/*
 * Runs the update dialog and the check-then-download sequence behind it. The constructor restores
 * the last check time and the weekly or monthly choice, then builds a pane window holding one pane
 * per Pane value. proceed and cancel, wired to each pane's buttons, move between panes. The
 * MKPageChecker overrides clear old results before a check, turn a fetched page into the
 * Available, UpToDate or CheckFail pane, and store the interval choice. Download starts an
 * MKAppUpdaterThread writing into the Downloads folder, whose progress and result callbacks drive
 * the Download, Downloaded and DownloadFail panes. Due dates are worked out from now(), which
 * setClock can replace.
 */
#include "updates/MKAppUpdater.h"

#include "AppInfo.h"
#include "Defaults.h"
#include "MKAppSingleton.h"
#include "updates/MKAppUpdaterThread.h"
#include "MKMemory.h"
#include "MKPaths.h"
#include "updates/MKUpdateSettings.h"
#include "Workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// Bytes per MB in the progress text: 1048576 bytes shows as 1.00 MB.
constexpr double kMegabyte = 1048576.0;
// The indicator's maximum while the server does not say how much is coming.
constexpr int kUnknownLengthMaximum = 5242880;

} // namespace

MKAppUpdater& MKAppUpdater::sharedInstance() {
    return AppSingleton<MKAppUpdater>();
}

// The last check is stored as a seconds string in standard defaults; 0 or unparsable text leaves
// the date invalid, which makes isCheckDue true. The monthly choice is read from shared defaults.
MKAppUpdater::MKAppUpdater()
    : MKPageChecker(MKUpdateSettings::autoUpdateKey(), kAutoCheckIntervalMs) {
    const qint64 seconds =
        Defaults::standard().stringForKey(MKUpdateSettings::lastUpdateCheckKey()).toLongLong();
    if (seconds != 0)
        m_lastCheckDate = QDateTime::fromSecsSinceEpoch(seconds);
    m_checkMonthly = Defaults::shared().boolForKey(MKUpdateSettings::autoUpdateMonthlyKey());
    buildWindow();
}

// Each pane sits at its Pane value's index in m_panes, which currentPane relies on when it casts
// shownIndex back to Pane.
void MKAppUpdater::buildWindow() {
    m_window = std::make_unique<MKPaneWindow>(tr("Check for Updates"));
    auto pane = [this](Pane which) -> MKPaneWindow::Pane& { return m_panes[int(which)]; };
    pane(Pane::Main) = m_window->addPane(
        tr("*** can look on the TesslyWren web site for a newer version. Nothing is sent "
           "there but the request for the downloads page."),
        tr("Check &Now"), tr("&Cancel"));
    QCheckBox* autoCheckBox = addAutoCheckBox(tr("Check &automatically"), pane(Pane::Main).view);
    m_intervalBox = new QComboBox(pane(Pane::Main).view);
    m_intervalBox->addItems({tr("Every week"), tr("Every month")});
    m_intervalBox->setAccessibleName(tr("How often"));
    auto* row = new QHBoxLayout;
    row->addWidget(autoCheckBox);
    row->addWidget(m_intervalBox);
    row->addStretch();
    pane(Pane::Main).body->addLayout(row);
    // Index 1 means monthly. The member changes at once, but Defaults is written only when
    // storeChoices runs.
    connect(m_intervalBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_checkMonthly = index == 1; });

    pane(Pane::Checking) =
        m_window->addPane(tr("Looking for a newer version of ***…"), QString(), tr("&Cancel"));
    m_checkSpinner = new QProgressBar(pane(Pane::Checking).view);
    // A 0..0 range makes the bar a busy indicator with no value.
    m_checkSpinner->setRange(0, 0);
    m_checkSpinner->setTextVisible(false);
    pane(Pane::Checking).body->addWidget(m_checkSpinner);

    pane(Pane::Available) = m_window->addPane(
        tr("*** ### is available. Download it now? It goes into your Downloads folder, "
           "which is then shown to you."),
        tr("&Download"), tr("&Cancel"));
    // The Available text keeps a ### placeholder that reportCheckResults replaces with the
    // version, always working from this copy.
    m_availableStringCopy = pane(Pane::Available).text->text();

    pane(Pane::Download) = m_window->addPane(tr("Downloading ***…"), QString(), tr("&Cancel"));
    m_downloadSpinner = new QProgressBar(pane(Pane::Download).view);
    m_downloadSpinner->setTextVisible(false);
    m_downloadAmountField = new QLabel(pane(Pane::Download).view);
    pane(Pane::Download).body->addWidget(m_downloadSpinner);
    pane(Pane::Download).body->addWidget(m_downloadAmountField);

    // The Downloaded pane starts empty; reportDownloadResults fills it with the saved path.
    pane(Pane::Downloaded) = m_window->addPane(QString(), tr("&OK"));
    pane(Pane::UpToDate) = m_window->addPane(tr("*** is up to date."), tr("&OK"));
    pane(Pane::CheckFail) = m_window->addPane(
        tr("The check for a newer version of *** failed. Please try again later."), tr("&OK"));
    pane(Pane::DownloadFail) =
        m_window->addPane(tr("The download of *** failed. Please try again later."), tr("&OK"));

    const QString name = AppInfo::displayName();
    for (Pane which : {Pane::Main, Pane::Available, Pane::Checking, Pane::Download, Pane::UpToDate,
                       Pane::CheckFail, Pane::DownloadFail})
        SetAppName(pane(which).view, name);
    // Copied again after SetAppName has run on the panes, so later substitutions start from that
    // text.
    m_availableStringCopy = pane(Pane::Available).text->text();
    m_checkFailStringCopy = pane(Pane::CheckFail).text->text();

    // Escape and the window's close button end the run as Cancel does.
    m_window->connectButtons(
        m_panes, this, [this] { proceed(); }, [this] { cancel(); }, [this] { dropFetch(); });
}

void MKAppUpdater::setCheckMonthly(bool monthly) {
    m_checkMonthly = monthly;
    // Keeps the combo box in step so the dialog shows the same choice.
    m_intervalBox->setCurrentIndex(monthly ? 1 : 0);
}

QDateTime MKAppUpdater::now() const {
    // A clock set with setClock replaces the real time.
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

// Works in local calendar days: a check on 3 March gives 10 March weekly or 3 April monthly;
// monthly from 31 January gives the last day of February.
QDate MKAppUpdater::nextCheckDay(const QDateTime& lastCheck, bool monthly) {
    const QDate day = lastCheck.toLocalTime().date();
    return monthly ? day.addMonths(1) : day.addDays(7);
}

bool MKAppUpdater::isCheckDue() const {
    if (!m_lastCheckDate.isValid())
        return true;
    // Compares days, not times, so a weekly check made at 23:00 becomes due from the start of the
    // seventh day after.
    return now().toLocalTime().date() >= nextCheckDay(m_lastCheckDate, m_checkMonthly);
}

QUrl MKAppUpdater::pageUrl() const {
    return MKUpdateSettings::updatePageUrl();
}

void MKAppUpdater::checkStarting() {
    // Clears the last result so a failed check can't leave an old address to download.
    m_updatePath.clear();
    m_updateFileName.clear();
}

void MKAppUpdater::displayUpdateDialog() {
    // When an automatic answer is already shown, it is brought forward instead of opening the
    // dialog.
    if (raiseShownAnswer())
        return;
    // Resets the combo to the stored choice, dropping any unsaved pick from an earlier run.
    m_intervalBox->setCurrentIndex(m_checkMonthly ? 1 : 0);
    setPane(Pane::Main);
    runDialog();
}

void MKAppUpdater::storeChoices() {
    Defaults::shared().setBool(MKUpdateSettings::autoUpdateMonthlyKey(), m_checkMonthly);
}

// Main starts a check with the busy pane showing, Available starts the download, and any other
// pane closes the window.
void MKAppUpdater::proceed() {
    switch (currentPane()) {
    case Pane::Main:
        setPane(Pane::Checking);
        startCheck(true);
        break;
    case Pane::Available:
        startDownload();
        break;
    default:
        m_window->done(0);
        break;
    }
}

// Clears the address and drops any running fetch before closing.
void MKAppUpdater::cancel() {
    m_updatePath.clear();
    dropFetch();
    m_window->done(0);
}

// The bar stays busy until the first progress report. Without a Downloads folder the fail pane
// shows and no thread is made. startFor records the thread in m_currentDownload and lets it delete
// itself when finished.
void MKAppUpdater::startDownload() {
    m_downloadSpinner->setRange(0, 0);
    m_downloadSpinner->setValue(0);
    m_downloadAmountField->clear();
    setPane(Pane::Download);
    const std::optional<QString> folder = PathForUserFolder(UserFolder::Downloads);
    if (!folder) {
        LogString(QStringLiteral("Can't find or create download folder"));
        setPane(Pane::DownloadFail);
        return;
    }
    auto* thread =
        new MKAppUpdaterThread(QUrl(m_updatePath), kFileTimeoutMs, *folder, m_updateFileName);
    connect(thread, &MKAppUpdaterThread::doneLengthChanged, this,
            [this](qint64 done, qint64 total) { reportDownloadProgress(done, total); });
    MKAppUpdaterThread::startFor(
        m_currentDownload, thread, this,
        [this](const MKFetchResult& result) { reportDownloadResults(result); });
}

// The page is scanned only after a successful fetch. A successful scan records the version and the
// time, saved as seconds and synced at once.
void MKAppUpdater::reportCheckResults(const MKFetchResult& result, bool reportFailure) {
    UpdatePageScan scan;
    if (result.success)
        scan = checkForNewVersion(result.page, AppInfo::displayName(), AppInfo::versionString(),
                                  MKUpdateSettings::updatePageUrl());
    if (scan.success) {
        m_versionPath = scan.version;
        m_lastCheckDate = now();
        Defaults::standard().setString(MKUpdateSettings::lastUpdateCheckKey(),
                                       QString::number(m_lastCheckDate.toSecsSinceEpoch()));
        Defaults::standard().sync();
    }
    Pane pane;
    // A found update address fills the Available pane: the first ### is replaced, e.g. "*** ### is
    // available" with version 2.1 becomes "*** 2.1 is available".
    if (!scan.updateUrl.isEmpty()) {
        m_updatePath = scan.updateUrl.toString(QUrl::FullyEncoded);
        m_updateFileName = scan.link;
        QString text = m_availableStringCopy;
        const qsizetype at = text.indexOf(QLatin1String("###"));
        if (at >= 0)
            m_panes[int(Pane::Available)].text->setText(text.replace(at, 3, scan.version.text()));
        pane = Pane::Available;
    } else {
        // With no update and reportFailure false, nothing is shown and the pane stays as it was.
        if (!reportFailure)
            return;
        // A failed scan shows CheckFail, whose text says the server could not be reached only when
        // the fetch reported unreachable; otherwise the stored copy is restored.
        pane = scan.success ? Pane::UpToDate : Pane::CheckFail;
        // A check that never reached the server says so: it is the network,
        // or the address, that needs looking at, not the page.
        m_panes[int(Pane::CheckFail)].text->setText(
            result.unreachable
                ? tr("The check for a newer version of %1 failed: the server %2 could not be "
                     "reached. Check the network connection, then try again.")
                      .arg(AppInfo::displayName(), MKUpdateSettings::updatePageUrl().host())
                : m_checkFailStringCopy);
    }
    setPane(pane);
    showAnswer(tr("%1 %2 is available.").arg(AppInfo::displayName(), m_versionPath.text()));
}

// A failed download clears the address; a successful one replaces it with the saved file's path
// and shows that file in the file manager.
void MKAppUpdater::reportDownloadResults(const MKFetchResult& result) {
    if (!result.success) {
        m_updatePath.clear();
        setPane(Pane::DownloadFail);
        return;
    }
    m_updatePath = result.path;
    Workspace::showItem(result.path);
    m_panes[int(Pane::Downloaded)].text->setText(
        tr("The new version was saved as %1. Quit %2 before you install it.")
            .arg(result.path, AppInfo::displayName()));
    setPane(Pane::Downloaded);
}

// With a known total, e.g. 2621440 of 5242880 bytes, the text reads "2.50 MB of 5.00 MB" and the
// bar runs 0..5242880 at 2621440. Without one, only the amount shows and the value stops at
// kUnknownLengthMaximum. Values are capped to fit the bar's int range, and the range is reset only
// when it changes.
void MKAppUpdater::reportDownloadProgress(qint64 doneLength, qint64 totalLength) {
    int maximum = kUnknownLengthMaximum;
    if (totalLength > 0) {
        m_downloadAmountField->setText(QString::asprintf(
            "%.2f MB of %.2f MB", double(doneLength) / kMegabyte, double(totalLength) / kMegabyte));
        maximum = int(std::min<qint64>(totalLength, INT_MAX));
    } else {
        m_downloadAmountField->setText(
            QString::asprintf("%.2f MB", double(doneLength) / kMegabyte));
    }
    if (m_downloadSpinner->maximum() != maximum)
        m_downloadSpinner->setRange(0, maximum);
    m_downloadSpinner->setValue(int(std::min<qint64>(doneLength, maximum)));
}

void MKAppUpdater::setPane(Pane pane) {
    m_window->setPane(m_panes[int(pane)].view);
}

MKAppUpdater::Pane MKAppUpdater::currentPane() const {
    // Relies on m_panes being laid out in Pane order.
    return Pane(m_window->shownIndex(m_panes));
}

QWidget* MKAppUpdater::paneView(Pane pane) const {
    return m_panes[int(pane)].view;
}

QString MKAppUpdater::availableText() const {
    return m_panes[int(Pane::Available)].text->text();
}

QString MKAppUpdater::downloadAmountText() const {
    return m_downloadAmountField->text();
}
