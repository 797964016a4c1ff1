/*
 * Keeps the tab manager's answers for a desktop with no window tabs: both questions answer false,
 * loading and preparing only empty the records, registering keeps nothing, and saving deletes the
 * stored key instead of writing a list.
 */
#include "tabs/MKWindowTabManager.h"

#include "Defaults.h"

MKWindowTabManager& MKWindowTabManager::sharedInstance() {
    static MKWindowTabManager manager;
    return manager;
}

QString MKWindowTabManager::windowTabsKey() {
    return QStringLiteral("tw.mk.windowTabs");
}

bool MKWindowTabManager::canTabWindows() const {
    return false;
}

bool MKWindowTabManager::shouldTabWithWindow(const QWidget*) const {
    return false;
}

void MKWindowTabManager::loadWindowTabDicts() {
    m_windowTabDicts.clear();
}

void MKWindowTabManager::prepareToSaveState() {
    m_windowTabDicts.clear();
}

void MKWindowTabManager::registerWindowTab(const QWidget*, const QString&) {}

// Without tabs there is never a record to keep, so the key only goes.
void MKWindowTabManager::saveStateToPrefs() {
    Defaults::standard().removeObject(windowTabsKey());
}
