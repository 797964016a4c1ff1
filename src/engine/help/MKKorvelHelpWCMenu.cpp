// The help window's menu bar: every command the window answers, with its
// keys, each asked whether it is enabled before its menu shows and again
// when its key is pressed.

#include "MKKorvelHelpWC.h"

#include "document/FindState.h"
#include "HelpEditCommands.h"
#include "KVDocument.h"
#include "MKActionHandler.h"
#include "MKKernel.h"
#include "MKKorvelHelpView.h"
#include "MKMenuBarKeys.h"
#include "alerts/MKPopoverBaseVC.h"
#include "SystemBeep.h"
#include "document/KorvelDoc.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <functional>

namespace {

// The four search-option items share this action name; each item's data holds the bit number that
// tells them apart.
constexpr char kSearchOptionAction[] = "setSearchOption:";
constexpr char kStopSpeakingAction[] = "stopSpeaking:";

// Whether Find Previous can find the current search backward: text without
// an object or line-end code, or one of the objects looked for backward.
bool findsBackward(const FindState& find) {
    // Any other type, including 0 for no search, leaves Find Previous disabled.
    switch (find.findType) {
    case 2:
    case 4:
    case 5:
    case 6:
    case 8:
        return true;
    case kFindText:
        for (const QChar c : find.findString) {
            const char16_t unit = c.unicode();
            // For example, a text search whose string holds U+000A cannot run backward, so Find
            // Previous stays disabled for it.
            if (unit == 0x0001 || unit == 0x000A || unit == 0x000B || unit == 0x000C)
                return false;
        }
        return true;
    default:
        return false;
    }
}

} // namespace

// Builds the window's menu bar from two tables, then maps each command's action name to its
// perform function in m_commands for performCommand. A parent menu must come before its submenus
// in kMenus, because a submenu looks its parent up in menus while it is built.
void MKKorvelHelpWC::installCommands() {
    // A menu's path names its parent menu before a slash.
    struct Menu {
        const char* path;
        const char* title;
    };
    static constexpr Menu kMenus[] = {
        {"Edit", QT_TR_NOOP("&Edit")},     {"Edit/Speech", QT_TR_NOOP("S&peech")},
        {"Find", QT_TR_NOOP("&Find")},     {"View", QT_TR_NOOP("&View")},
        {"Window", QT_TR_NOOP("&Window")},
    };
    struct Command {
        const char* menu;
        const char* action;
        const char* title;
        QKeySequence keys;
        std::function<void(QObject*)> perform;
        int option = -1; // a search option's bit number
    };
    // An entry with no action becomes a separator. An entry with an option of 0 or more becomes a
    // checkable search-option item that has no perform function.
    const Command commands[] = {
        {"Edit", "copy:", QT_TR_NOOP("&Copy"), QKeySequence::Copy, [this](QObject*) { copy(); }},
        {"Edit", "selectAll:", QT_TR_NOOP("Select &All"), QKeySequence::SelectAll,
         [this](QObject* sender) { selectAll(sender); }},
        {"Edit", nullptr, nullptr, {}, nullptr},
        {"Edit/Speech",
         "startSpeaking:",
         QT_TR_NOOP("&Start Speaking"),
         {},
         [this](QObject*) { startSpeaking(); }},
        // Escape reaches the window only while speech runs: the item is
        // enabled only then.
        {"Edit/Speech", kStopSpeakingAction, QT_TR_NOOP("S&top Speaking"),
         QKeySequence(Qt::Key_Escape), [this](QObject*) { stopSpeaking(); }},
        {"Find", "find:", QT_TR_NOOP("&Find…"), QKeySequence(Qt::CTRL | Qt::Key_F),
         [this](QObject*) { focusSearch(); }},
        {"Find", "findNext:", QT_TR_NOOP("Find &Next"), QKeySequence(Qt::CTRL | Qt::Key_G),
         [this](QObject*) { findNext(true); }},
        {"Find", "findPrevious:", QT_TR_NOOP("Find &Previous"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), [this](QObject*) { findNext(false); }},
        {"Find",
         "findFromStart:",
         QT_TR_NOOP("Find from &Start"),
         {},
         [this](QObject*) { findFromStart(); }},
        {"Find", "useSelectionForFind:", QT_TR_NOOP("&Use Selection for Find"),
         QKeySequence(Qt::CTRL | Qt::Key_E), [this](QObject*) { useSelectionForFind(); }},
        {"Find", nullptr, nullptr, {}, nullptr},
        {"Find", kSearchOptionAction, QT_TR_NOOP("&Whole Word"), {}, nullptr, 0},
        {"Find", kSearchOptionAction, QT_TR_NOOP("&Ignore Case"), {}, nullptr, 1},
        {"Find", kSearchOptionAction, QT_TR_NOOP("Wrap &Around"), {}, nullptr, 2},
        {"Find", kSearchOptionAction, QT_TR_NOOP("F&rom the Start"), {}, nullptr, 3},
        {"View", "zoomIn:", QT_TR_NOOP("Zoom &In"), QKeySequence::ZoomIn,
         [this](QObject*) { zoomIn(); }},
        {"View", "zoomOut:", QT_TR_NOOP("Zoom &Out"), QKeySequence::ZoomOut,
         [this](QObject*) { zoomOut(); }},
        {"View", nullptr, nullptr, {}, nullptr},
        {"View", "goBack:", QT_TR_NOOP("&Back"), QKeySequence(Qt::ALT | Qt::Key_Left),
         [this](QObject*) { navigate(true); }},
        {"View", "goForward:", QT_TR_NOOP("&Forward"), QKeySequence(Qt::ALT | Qt::Key_Right),
         [this](QObject*) { navigate(false); }},
        {"View", "jumpPreviousChapter:", QT_TR_NOOP("&Previous Topic"),
         QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this](QObject*) { jumpPreviousChapter(); }},
        {"View", "jumpNextChapter:", QT_TR_NOOP("&Next Topic"),
         QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this](QObject*) { jumpNextChapter(); }},
        {"Window", "closeWindow:", QT_TR_NOOP("&Close"), QKeySequence(Qt::CTRL | Qt::Key_W),
         [this](QObject*) { closeWindow(); }},
        {"Window", nullptr, nullptr, {}, nullptr},
        {"Window", "nextWindow:", QT_TR_NOOP("Cycle Through &Windows"),
         MKActionHandler::nextWindowKeys(),
         [](QObject*) { MKActionHandler::sharedInstance().nextWindow(); }},
        {"Window", "previousWindow:", QT_TR_NOOP("Cycle &Back Through Windows"),
         MKActionHandler::previousWindowKeys(),
         [](QObject*) { MKActionHandler::sharedInstance().previousWindow(); }},
    };
    // The bar is a child of the window and carries a fixed object name, by which commandMenuBar
    // finds it again.
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("helpMenuBar"));
    QHash<QString, QMenu*> menus;
    for (const Menu& entry : kMenus) {
        const QString path = QLatin1String(entry.path);
        const qsizetype slash = path.lastIndexOf(u'/');
        // A submenu takes its place among its parent's items with its first item.
        QMenu* menu = slash < 0 ? bar->addMenu(tr(entry.title))
                                : new QMenu(tr(entry.title), menus.value(path.left(slash)));
        // The object name is the path's last part: "Edit/Speech" gives "Speech".
        menu->setObjectName(path.mid(slash + 1));
        menus.insert(path, menu);
        // Each plain item is validated just before the menu shows. The item itself is passed, so
        // that search options also get their check marks; separators and submenu entries are
        // skipped.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            for (QAction* item : menu->actions()) {
                if (!item->isSeparator() && !item->menu())
                    item->setEnabled(validateMenuItem(item->objectName(), item));
            }
        });
        // Keys do not depend on when the menu last showed: each press asks
        // afresh. Stop Speaking keeps its state, so that its key is free
        // for the focused widget while nothing speaks.
        connect(menu, &QMenu::aboutToHide, this, [this, menu] {
            // Every item is enabled again, so each key press reaches its handler, which validates
            // it and beeps on a refusal.
            for (QAction* item : menu->actions())
                item->setEnabled(item->objectName() != QLatin1String(kStopSpeakingAction) ||
                                 isSpeaking());
        });
    }
    for (const Command& command : commands) {
        QMenu* menu = menus.value(QLatin1String(command.menu));
        // A submenu's action that sits in no menu yet is added here, on its first command. For
        // example, Speech lands in Edit after Copy, Select All and the separator, as Edit's fourth
        // entry. Top-level menus already sit in the bar and are skipped.
        if (menu->menuAction()->associatedObjects().isEmpty())
            qobject_cast<QMenu*>(menu->parent())->addMenu(menu);
        if (!command.action) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(tr(command.title));
        const QString action = QString::fromLatin1(command.action);
        item->setObjectName(action);
        item->setShortcut(command.keys);
        // The keys work anywhere inside this window, not only while the menu is open.
        item->setShortcutContext(Qt::WindowShortcut);
        // Search options are validated again when triggered, then flip the bit whose number the
        // item's data holds. They never enter m_commands, so their shared name maps to no perform
        // function.
        if (command.option >= 0) {
            item->setCheckable(true);
            item->setData(command.option);
            connect(item, &QAction::triggered, this, [this, item] {
                if (validateMenuItem(QString::fromLatin1(kSearchOptionAction), item))
                    setSearchOption(item->data().toInt());
            });
            continue;
        }
        // Every other item goes through performCommand, with the item as its sender.
        connect(item, &QAction::triggered, this,
                [this, action, item] { performCommand(action, item); });
        m_commands.insert(action, command.perform);
    }
    setMenuBar(bar);
    GiveMenuBarKeysBack(bar);
    // Stop Speaking starts with the right state, because nothing enables it until a menu hides or
    // speech changes.
    updateSpeechCommands();

    // F10 opens the first menu; arrows and letters go on from there.
    auto* openMenus = new QAction(this);
    openMenus->setObjectName(QStringLiteral("openMenuBar"));
    openMenus->setShortcut(QKeySequence(Qt::Key_F10));
    openMenus->setShortcutContext(Qt::WindowShortcut);
    // Making the first top-level action active opens that menu; with an empty bar, nothing
    // happens.
    connect(openMenus, &QAction::triggered, this, [bar] {
        if (!bar->actions().isEmpty())
            bar->setActiveAction(bar->actions().constFirst());
    });
    addAction(openMenus);
}

// Runs one command by name after validating it. A refusal beeps; a name with no perform function
// does nothing and makes no sound.
void MKKorvelHelpWC::performCommand(const QString& action, QObject* sender) {
    if (!validateMenuItem(action, nullptr)) {
        SystemBeep();
        return;
    }
    if (const auto command = m_commands.constFind(action); command != m_commands.constEnd())
        command.value()(sender);
}

QAction* MKKorvelHelpWC::editAction(const QString& action) const {
    QMenuBar* bar = commandMenuBar();
    return bar ? bar->findChild<QAction*>(action) : nullptr;
}

QMenuBar* MKKorvelHelpWC::commandMenuBar() const {
    // Only a direct child named helpMenuBar counts, so a menu bar that installCommands did not
    // build is not found.
    return findChild<QMenuBar*>(QStringLiteral("helpMenuBar"), Qt::FindDirectChildrenOnly);
}

// Decides whether a command may run now. Every call closes open popovers first. With no document,
// or while a selection is being made in the view, every command is refused. Names not listed here
// are allowed, except "plain:".
bool MKKorvelHelpWC::validateMenuItem(const QString& action, QAction* item) const {
    MKPopoverBaseVC::closePopovers();
    if (!m_document || (m_helpView && m_helpView->selectionInProgress()))
        return false;
    if (action == QLatin1String("copy:"))
        return CanCopySelection(*m_document, m_helpView);
    if (action == QLatin1String("startSpeaking:"))
        return CanSpeakSelection(*m_document, m_helpView);
    if (action == QLatin1String(kStopSpeakingAction))
        return isSpeaking();
    if (action == QLatin1String("goBack:"))
        return m_history.canGoBack();
    if (action == QLatin1String("goForward:"))
        return m_history.canGoForward();
    if (action == QLatin1String("jumpPreviousChapter:"))
        return m_currentTopic > 0;
    if (action == QLatin1String("jumpNextChapter:"))
        return m_currentTopic + 1 < chapterCount();
    if (action == QLatin1String("findNext:") || action == QLatin1String("findFromStart:"))
        return CurrentFindState().findType != 0;
    if (action == QLatin1String("findPrevious:"))
        return findsBackward(CurrentFindState());
    if (action == QLatin1String(kSearchOptionAction)) {
        // An item's bit number n is tested as 1 << n: Ignore Case (1) tests mask 2, From the Start
        // (3) tests mask 8. Without an item, the call only answers true.
        if (item)
            item->setChecked((m_searchOptionMask & (1u << item->data().toInt())) != 0);
        return true;
    }
    return action != QLatin1String("plain:");
}

void MKKorvelHelpWC::updateSpeechCommands() {
    // No menu bar or no such item leaves nothing to update.
    if (QAction* stop = editAction(QString::fromLatin1(kStopSpeakingAction)))
        stop->setEnabled(isSpeaking());
}

void MKKorvelHelpWC::selectAll(QObject*) {
    // With no document or no panes, nothing is selected and focus does not move.
    if (!m_document || doc()->paneCount == 0)
        return;
    // The selection covers the view's pane range; it is then offered as the primary selection and
    // focus goes to the view.
    const KVDocument::PaneSpan span = m_document->paneRange(m_helpView);
    m_document->setSelection(span.location, span.length);
    m_document->offerPrimarySelection();
    m_helpView->setFocus(Qt::OtherFocusReason);
}

void MKKorvelHelpWC::closeWindow() {
    close();
}

bool MKKorvelHelpWC::useStandardKeys() {
    return g_advancedUser;
}
