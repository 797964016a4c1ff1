/*
 * Builds the application's menu bar in this order: File, Edit, Entry, View, Fields, Window and
 * Help. Each item is bound through ActionRouter to an action name such as "saveDocument:", so the
 * menus hold no behaviour of their own: whatever handles that name answers the item. Items that
 * share one action name carry a tag in their data so the handler can tell them apart. Only the
 * Fields menu is handed back, inside the returned PimMainMenu.
 */
#include "PimMainMenu.h"

#include "ActionRouter.h"
#include "AppInfo.h"
#include "MKUndoManager.h"
#include "PimViewModes.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// Adds an item the way ActionRouter::addMenuAction does, then stores `tag` as the action's data.
// The default empty shortcut leaves the item without one.
QAction* addTagged(QMenu* menu, const QString& title, const QString& action, int tag,
                   const QKeySequence& shortcut = {}) {
    QAction* item = ActionRouter::addMenuAction(menu, title, action, shortcut);
    item->setData(tag);
    return item;
}

} // namespace

PimMainMenu BuildMainMenu(QMenuBar* bar) {
    QMenu* file = bar->addMenu(QObject::tr("&File"));
    ActionRouter::addMenuAction(file, QObject::tr("Save"), QStringLiteral("saveDocument:"),
                                QKeySequence(Qt::CTRL | Qt::Key_S));
    file->addSeparator();
    ActionRouter::addMenuAction(file, QObject::tr("Password Protect Duderud..."),
                                QStringLiteral("changePassword:"));
    file->addSeparator();
    ActionRouter::addMenuAction(file, QObject::tr("Preferences..."),
                                QStringLiteral("showPreferences:"),
                                QKeySequence(Qt::CTRL | Qt::Key_Comma));
    file->addSeparator();
    // The Quit item, like About in Help, puts the application's display name into its title.
    ActionRouter::addMenuAction(file, QObject::tr("Quit %1").arg(AppInfo::displayName()),
                                QStringLiteral("terminate:"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* edit = bar->addMenu(QObject::tr("&Edit"));
    // Undo and Redo are bound to the undo manager's own action names rather than to literals
    // written here.
    ActionRouter::addMenuAction(edit, QObject::tr("Undo"),
                                QString::fromLatin1(MKUndoManager::kUndoAction),
                                QKeySequence(Qt::CTRL | Qt::Key_Z));
    ActionRouter::addMenuAction(edit, QObject::tr("Redo"),
                                QString::fromLatin1(MKUndoManager::kRedoAction),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    edit->addSeparator();
    ActionRouter::addMenuAction(edit, QObject::tr("Paste"), QStringLiteral("paste:"),
                                QKeySequence::Paste);
    ActionRouter::addMenuAction(edit, QObject::tr("Find..."), QStringLiteral("find:"),
                                QKeySequence(Qt::CTRL | Qt::Key_F));
    ActionRouter::addMenuAction(edit, QObject::tr("Find and Replace..."),
                                QStringLiteral("findInEntry:"),
                                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    ActionRouter::addMenuAction(edit, QObject::tr("Acronyms..."), QStringLiteral("showAcronyms:"));

    // The "&" marks the mnemonic letter, so "E&ntry" and "Fi&elds" take n and e and leave E and F
    // to Edit and File.
    QMenu* entry = bar->addMenu(QObject::tr("E&ntry"));
    QMenu* relative = entry->addMenu(QObject::tr("Add Relative Entry"));
    // Both items send "addRelativeEntry:". The tag, 0 for Today and -1 for Yesterday, is the only
    // difference the handler sees.
    addTagged(relative, QObject::tr("Today"), QStringLiteral("addRelativeEntry:"), 0);
    addTagged(relative, QObject::tr("Yesterday"), QStringLiteral("addRelativeEntry:"), -1);
    ActionRouter::addMenuAction(entry, QObject::tr("Delete Entry"), QStringLiteral("deleteEntry:"),
                                QKeySequence(Qt::CTRL | Qt::Key_Backspace));

    // Ctrl with a digit belongs to the field configurations; the views take Ctrl+Alt.
    QMenu* view = bar->addMenu(QObject::tr("&View"));
    // Each view mode's title and number. The number is both the item's tag for "setView:" and the
    // offset of its digit key.
    const struct {
        const char* title;
        int32_t mode;
    } modes[] = {
        {"Month", kViewMonth},
        {"Year", kViewYear},
        {"Same Day Every Year", kViewSameDay},
        {"Same Weekday", kViewWeekday},
        {"All Months", kViewAllMonths},
        {"This Month Every Year", kViewMonthEveryYear},
    };
    // Each shortcut is Ctrl+Alt with the key at Key_0 plus the mode's number, so a mode numbered 2
    // gets Ctrl+Alt+2. Every item is checkable, so each can show a tick.
    for (const auto& mode : modes) {
        QAction* item =
            addTagged(view, QObject::tr(mode.title), QStringLiteral("setView:"), mode.mode,
                      QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key(Qt::Key_0 + mode.mode)));
        item->setCheckable(true);
    }
    view->addSeparator();
    ActionRouter::addMenuAction(view, QObject::tr("Go to Date…"), QStringLiteral("gotoDay:"));

    QMenu* fields = bar->addMenu(QObject::tr("Fi&elds"));
    ActionRouter::addMenuAction(fields, QObject::tr("Field Configurations..."),
                                QStringLiteral("editFieldConfigs:"));
    ActionRouter::addMenuAction(fields, QObject::tr("Field Names..."),
                                QStringLiteral("fieldNames:"));

    QMenu* window = bar->addMenu(QObject::tr("&Window"));
    ActionRouter::addMenuAction(window, QObject::tr("Cycle Through Windows"),
                                QStringLiteral("nextWindow:"),
                                QKeySequence(Qt::CTRL | Qt::Key_QuoteLeft));

    QMenu* help = bar->addMenu(QObject::tr("&Help"));
    ActionRouter::addMenuAction(help, QObject::tr("About %1").arg(AppInfo::displayName()),
                                QStringLiteral("showAbout:"));
    help->addSeparator();
    ActionRouter::addMenuAction(help, QObject::tr("Check for Updates…"),
                                QStringLiteral("checkUpdates:"));
    ActionRouter::addMenuAction(help, QObject::tr("Check for TesslyWren News…"),
                                QStringLiteral("checkNewsUpdates:"));
    help->addSeparator();
    ActionRouter::addMenuAction(help, QObject::tr("Contact TesslyWren…"),
                                QStringLiteral("contactTesslyWren:"));
    ActionRouter::addMenuAction(help, QObject::tr("Email Logs"), QStringLiteral("emailLogs:"));
    ActionRouter::addMenuAction(help, QObject::tr("Copy Logs"), QStringLiteral("copyLogs:"));
    help->addSeparator();
    ActionRouter::addMenuAction(help, QObject::tr("Visit Website"),
                                QStringLiteral("visitWebsite:"));
    ActionRouter::addMenuAction(help, QObject::tr("Donate"), QStringLiteral("donations:"));
    // Only the Fields menu leaves this function. The other menus stay reachable through the bar
    // alone.
    return {fields};
}
