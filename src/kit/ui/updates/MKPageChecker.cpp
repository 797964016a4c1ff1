/*
 * Holds what the update and news checks share. The subclass says whether a check is due, which
 * page to fetch and what to do with the result; this class runs the timer, the single fetch and
 * the dialog. m_currentDownload stays set while a fetch runs and gates every start.
 */
#include "updates/MKPageChecker.h"

#include "Defaults.h"

#include <QCheckBox>
#include <QTimer>

MKPageChecker::MKPageChecker(const QString& autoCheckKey, int intervalMs)
    : m_autoCheckKey(autoCheckKey), m_intervalMs(intervalMs) {
    // No timer runs until startAutoCheck is called.
    m_autoCheck = Defaults::shared().boolForKey(m_autoCheckKey);
}

MKPageChecker::~MKPageChecker() {
    // Cancels a running fetch so that its callback, which holds this, never runs.
    dropFetch();
}

void MKPageChecker::startAutoCheck() {
    if (!m_autoCheck) {
        delete m_autoCheckTimer;
        m_autoCheckTimer = nullptr;
        return;
    }
    // When the timer already runs, its interval is not restarted and no extra test happens.
    if (m_autoCheckTimer)
        return;
    m_autoCheckTimer = new QTimer(this);
    m_autoCheckTimer->setInterval(m_intervalMs);
    connect(m_autoCheckTimer, &QTimer::timeout, this, [this] { autoCheckTimerFired(); });
    m_autoCheckTimer->start();
    autoCheckTimerFired();
}

void MKPageChecker::autoCheckTimerFired() {
    // No quiet check runs while the dialog or an answer is on screen.
    if (isWorking() || m_window->isVisible() || !isCheckDue())
        return;
    startCheck(false);
}

void MKPageChecker::startCheck(bool reportFailure) {
    if (isWorking())
        return;
    checkStarting();
    MKAppUpdaterThread::startFor(m_currentDownload,
                                 new MKAppUpdaterThread(pageUrl(), m_pageTimeoutMs), this,
                                 [this, reportFailure](const MKFetchResult& result) {
                                     // m_currentDownload is already cleared here, so isWorking is
                                     // false.
                                     reportCheckResults(result, reportFailure);
                                 });
}

void MKPageChecker::setAutoCheck(bool on) {
    m_autoCheck = on;
    // Needs addAutoCheckBox to have run; the box's toggled signal sets the same value again.
    m_autoCheckBox->setChecked(on);
}

QCheckBox* MKPageChecker::addAutoCheckBox(const QString& title, QWidget* parent) {
    m_autoCheckBox = new QCheckBox(title, parent);
    connect(m_autoCheckBox, &QCheckBox::toggled, this, [this](bool on) { m_autoCheck = on; });
    return m_autoCheckBox;
}

void MKPageChecker::dropFetch() {
    MKAppUpdaterThread::dropFor(m_currentDownload, this);
}

void MKPageChecker::runDialog() {
    m_autoCheckBox->setChecked(m_autoCheck);
    m_window->runModal();
    // The choice is stored before the timer follows it.
    Defaults::shared().setBool(m_autoCheckKey, m_autoCheck);
    storeChoices();
    Defaults::shared().sync();
    startAutoCheck();
}

void MKPageChecker::showAnswer(const QString& told) {
    if (!m_window->isVisible())
        m_window->showAside(told);
}

bool MKPageChecker::raiseShownAnswer() {
    if (!m_window->isVisible())
        return false;
    m_window->raise();
    m_window->activateWindow();
    return true;
}
