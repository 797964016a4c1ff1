/*
 * Runs the news check on the shared page-checker machinery. It builds a five-pane dialog, uses the
 * stored last-check day to decide whether a quiet check is due, and turns a fetched page into the
 * news shown. Dates travel as year × 10000 + month × 100 + day, the same form the heading parser
 * returns, so stored, parsed and current dates compare directly. Two stored defaults hold the day
 * of the last successful fetch and the date of the newest item shown; reportCheckResults updates
 * both and picks the pane to show.
 */
#include "updates/MKNewsUpdater.h"

#include "AppInfo.h"
#include "Defaults.h"
#include "MKAppSingleton.h"
#include "updates/MKAppUpdaterThread.h"
#include "updates/MKNewsText.h"
#include "MKTextHelpers.h"
#include "MKWebLinks.h"
#include "updates/MKUpdateSettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace {

constexpr int kNewsViewInset = 8;

// Same form as NewsHeading::date; for example, 5 January 2024 gives 20240105.
int32_t dayIndexOf(const QDate& day) {
    return day.year() * 10000 + day.month() * 100 + day.day();
}

} // namespace

MKNewsUpdater& MKNewsUpdater::sharedInstance() {
    return AppSingleton<MKNewsUpdater>();
}

MKNewsUpdater::MKNewsUpdater()
    : MKPageChecker(MKUpdateSettings::autoNewsCheckKey(), kAutoCheckIntervalMs) {
    buildWindow();
}

void MKNewsUpdater::buildWindow() {
    m_window = std::make_unique<MKPaneWindow>(tr("Check for TesslyWren News"));
    // m_panes is indexed by Pane, and currentPane relies on that.
    MKPaneWindow::Pane& main = m_panes[int(Pane::Main)];
    // SetAppName below puts the application's display name in place of "***".
    main = m_window->addPane(tr("*** can show you the news from TesslyWren. Nothing is sent "
                                "there but the request for the news page."),
                             tr("Check &Now"), tr("&Cancel"));
    auto* link = new QLabel(LinkText(MKUpdateSettings::newsPageUrl().toString(),
                                     tr("TesslyWren news page"), Qt::AlignLeft, false),
                            main.view);
    link->setTextFormat(Qt::RichText);
    OpenLinksOf(link);
    main.body->addWidget(link);
    auto* dates = new QFormLayout;
    m_lastCheckField = new QLabel(main.view);
    m_lastUpdateField = new QLabel(main.view);
    dates->addRow(tr("Last checked:"), m_lastCheckField);
    dates->addRow(tr("Latest news:"), m_lastUpdateField);
    main.body->addLayout(dates);
    main.body->addWidget(
        addAutoCheckBox(tr("Check for news &automatically, once a day"), main.view));

    MKPaneWindow::Pane& checking = m_panes[int(Pane::Checking)];
    checking = m_window->addPane(tr("Looking for news…"), QString(), tr("&Cancel"));
    auto* spinner = new QProgressBar(checking.view);
    // A range of 0 to 0 turns the bar into a busy indicator.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    checking.body->addWidget(spinner);

    m_panes[int(Pane::UpToDate)] =
        m_window->addPane(tr("There is no news since you last looked."), tr("&OK"));

    MKPaneWindow::Pane& display = m_panes[int(Pane::NewsDisplay)];
    display = m_window->addPane(tr("News from TesslyWren:"), tr("&OK"));
    m_newsView = new QPlainTextEdit(display.view);
    m_newsView->setReadOnly(true);
    // A reader reaches the news as a field of its own, away from the line
    // above it.
    m_newsView->setAccessibleName(tr("News"));
    m_newsView->setMinimumHeight(240);
    m_newsView->setStyleSheet(QStringLiteral("QPlainTextEdit { padding-left: %1px; padding-right: "
                                             "%1px; background: palette(base); }")
                                  .arg(kNewsViewInset));
    display.body->addWidget(m_newsView);

    m_panes[int(Pane::CheckFail)] =
        m_window->addPane(tr("The news could not be fetched. Please try again later."), tr("&OK"));

    for (const MKPaneWindow::Pane& p : m_panes)
        SetAppName(p.view, AppInfo::displayName());
    // Every pane's proceed and cancel buttons lead to proceed and cancel; closing the window drops
    // the fetch.
    m_window->connectButtons(
        m_panes, this, [this] { proceed(); }, [this] { cancel(); }, [this] { dropThread(); });
}

QDate MKNewsUpdater::today() const {
    // A clock given through setClock replaces the system date.
    return m_clock ? m_clock() : QDate::currentDate();
}

int32_t MKNewsUpdater::todayIndex() const {
    return dayIndexOf(today());
}

QString MKNewsUpdater::formatNewsDate(int32_t dayIndex) {
    static const char* const months[] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
    // For example, 20240105 gives month 1, day 5 and year 2024, so "January 5, 2024". A 0 or an
    // impossible month gives an empty text.
    const int month = dayIndex / 100 % 100;
    if (dayIndex == 0 || month < 1 || month > 12)
        return {};
    return QStringLiteral("%1 %2, %3")
        .arg(QLatin1String(months[month - 1]))
        .arg(dayIndex % 100)
        .arg(dayIndex / 10000);
}

bool MKNewsUpdater::isCheckDue() const {
    // Only a successful fetch stores the check day, so after a failure the hourly timer tries
    // again on the same day.
    return todayIndex() > Defaults::shared().integerForKey(MKUpdateSettings::lastNewsCheckKey());
}

QUrl MKNewsUpdater::pageUrl() const {
    return MKUpdateSettings::newsPageUrl();
}

void MKNewsUpdater::dropThread() {
    dropFetch();
    // A request left standing would make the next quiet check's answer show as if the user had
    // asked for it.
    m_checkNowRequest = false;
}

void MKNewsUpdater::displayUpdateDialog() {
    // An automatic check's answer still on screen comes forward as it is.
    if (raiseShownAnswer())
        return;
    m_window->setWindowTitle(tr("Check for TesslyWren News"));
    m_lastCheckField->setText(formatNewsDate(
        int32_t(Defaults::shared().integerForKey(MKUpdateSettings::lastNewsCheckKey()))));
    m_lastUpdateField->setText(formatNewsDate(
        int32_t(Defaults::shared().integerForKey(MKUpdateSettings::lastNewsDateKey()))));
    setPane(Pane::Main);
    runDialog();
}

void MKNewsUpdater::proceed() {
    // On every other pane the proceed button is OK and ends the dialog.
    if (currentPane() != Pane::Main) {
        m_window->done(0);
        return;
    }
    m_checkNowRequest = true;
    setPane(Pane::Checking);
    // A check asked for by hand reports its failures.
    startCheck(true);
}

void MKNewsUpdater::cancel() {
    dropThread();
    m_window->done(0);
}

void MKNewsUpdater::reportCheckResults(const MKFetchResult& result, bool reportFailure) {
    Defaults& shared = Defaults::shared();
    bool hasNews = false;
    QString text;
    int32_t latest = 0;
    const auto previous = int32_t(shared.integerForKey(MKUpdateSettings::lastNewsDateKey()));
    if (result.success) {
        // A successful fetch counts as the day's check even when the page holds no heading.
        const int32_t day = todayIndex();
        m_lastCheckField->setText(formatNewsDate(day));
        shared.setInteger(MKUpdateSettings::lastNewsCheckKey(), day);
        text = NewsPlainText(QString::fromUtf8(result.page));
        // Two-digit years in headings take the current century.
        hasNews = handleNewsText(text, previous, latest, today().year());
    }
    std::optional<Pane> pane;
    // For example, with 20240301 stored and a newest item dated 3/14/24, latest is 20240314. So
    // the items after 1 March are shown and 20240314 is stored.
    if (!hasNews) {
        if (reportFailure)
            pane = Pane::CheckFail;
    } else if (latest > previous) {
        m_lastUpdateField->setText(formatNewsDate(latest));
        shared.setInteger(MKUpdateSettings::lastNewsDateKey(), latest);
        m_newsView->setPlainText(text);
        m_window->setWindowTitle(tr("TesslyWren News"));
        pane = Pane::NewsDisplay;
    } else {
        pane = Pane::UpToDate;
    }
    // A quiet check shows only news. Failures and "nothing new" appear only when the user asked.
    const bool show = pane && (m_checkNowRequest || *pane == Pane::NewsDisplay);
    // Cleared before anything shows, so the next quiet check is judged on its own.
    m_checkNowRequest = false;
    shared.sync();
    if (show) {
        // The pane is set first so that the aside window opens on it.
        setPane(*pane);
        showAnswer(tr("There is news from TesslyWren."));
    }
}

void MKNewsUpdater::setPane(Pane pane) {
    m_window->setPane(m_panes[int(pane)].view);
}

MKNewsUpdater::Pane MKNewsUpdater::currentPane() const {
    // A window showing none of these panes reads as Main.
    return Pane(m_window->shownIndex(m_panes));
}

QString MKNewsUpdater::newsText() const {
    return m_newsView->toPlainText();
}

QString MKNewsUpdater::lastUpdateText() const {
    return m_lastUpdateField->text();
}
