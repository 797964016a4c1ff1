// Window tabs as the program sees them. Linux desktops put no windows into
// system tab groups, so windows are never tabbed here: both questions answer
// no whatever the override holds, no tab groups are collected or restored,
// and saving the state removes the stored list ("tw.mk.windowTabs").
#pragma once

#include <QVariantList>

#include <cstdint>

class QWidget;

class MKWindowTabManager {
public:
    static MKWindowTabManager& sharedInstance();

    // Whether the desktop currently groups windows into tabs: never.
    bool canTabWindows() const;
    // Whether a new window should join the front window's tab group: never.
    bool shouldTabWithWindow(const QWidget* window) const;

    // 0 follows the desktop, 1 never tabs, 2 always tabs; kept for the
    // program's use, though no desktop here offers tabs to follow.
    int32_t tabOverride() const { return m_tabOverride; }
    void setTabOverride(int32_t value) { m_tabOverride = value; }

    // The tab-group records: none while windows cannot be tabbed.
    const QVariantList& windowTabDicts() const { return m_windowTabDicts; }
    // Reading the stored records leaves none, since no window can rejoin a group.
    void loadWindowTabDicts();
    // Empties the records before the open windows register.
    void prepareToSaveState();
    // Records `window`'s tab group; untabbed windows record nothing.
    void registerWindowTab(const QWidget* window, const QString& path);
    // Stores the records: with none, removes the stored key.
    void saveStateToPrefs();

    static QString windowTabsKey();

private:
    int32_t m_tabOverride = 0;
    QVariantList m_windowTabDicts;
};
