// The help window's menu bar: every command the window answers, with its
// keys, each asked whether it is enabled before its menu shows and again
// when its key is pressed.

#include "MKKorvelHelpWC.h"

#include "document/FindState.h"
#include "HelpEditCommands.h"
#include "KVDocument.h"
#include "MKKernel.h"
#include "MKKorvelHelpView.h"
#include "alerts/MKPopoverBaseVC.h"
#include "SystemBeep.h"
#include "document/KorvelDoc.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <functional>

namespace {

constexpr char kSearchOptionAction[] = "setSearchOption:";

// Whether Find Previous can find the current search backward: text without
// an object or line-end code, or one of the objects looked for backward.
bool findsBackward(const FindState& find) {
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
            if (unit == 0x0001 || unit == 0x000A || unit == 0x000B || unit == 0x000C)
                return false;
        }
        return true;
    default:
        return false;
    }
}

} // namespace

void MKKorvelHelpWC::installCommands() {
    struct Command {
        const char* menu;
        const char* action;
        const char* title;
        QKeySequence keys;
        std::function<void(QObject*)> perform;
        int option = -1; // a search option's bit number
    };
    const Command commands[] = {
        {"Edit", "copy:", "Copy", QKeySequence::Copy, [this](QObject*) { copy(); }},
        {"Edit", "selectAll:", "Select All", QKeySequence::SelectAll,
         [this](QObject* sender) { selectAll(sender); }},
        {"Edit", nullptr, nullptr, {}, nullptr},
        {"Edit", "startSpeaking:", "Start Speaking", {}, [this](QObject*) { startSpeaking(); }},
        {"Find", "find:", "Find…", QKeySequence(Qt::CTRL | Qt::Key_F),
         [this](QObject*) { focusSearch(); }},
        {"Find", "findNext:", "Find Next", QKeySequence(Qt::CTRL | Qt::Key_G),
         [this](QObject*) { findNext(true); }},
        {"Find", "findPrevious:", "Find Previous", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G),
         [this](QObject*) { findNext(false); }},
        {"Find", "findFromStart:", "Find from Start", {}, [this](QObject*) { findFromStart(); }},
        {"Find", "useSelectionForFind:", "Use Selection for Find",
         QKeySequence(Qt::CTRL | Qt::Key_E), [this](QObject*) { useSelectionForFind(); }},
        {"Find", nullptr, nullptr, {}, nullptr},
        {"Find", kSearchOptionAction, "Whole Word", {}, nullptr, 0},
        {"Find", kSearchOptionAction, "Ignore Case", {}, nullptr, 1},
        {"Find", kSearchOptionAction, "Wrap Around", {}, nullptr, 2},
        {"Find", kSearchOptionAction, "From the Start", {}, nullptr, 3},
        {"View", "zoomIn:", "Zoom In", QKeySequence::ZoomIn, [this](QObject*) { zoomIn(); }},
        {"View", "zoomOut:", "Zoom Out", QKeySequence::ZoomOut, [this](QObject*) { zoomOut(); }},
        {"View", nullptr, nullptr, {}, nullptr},
        {"View",
         "jumpPreviousChapter:",
         "Previous Topic",
         {},
         [this](QObject*) { jumpPreviousChapter(); }},
        {"View", "jumpNextChapter:", "Next Topic", {}, [this](QObject*) { jumpNextChapter(); }},
        {"Window", "closeWindow:", "Close", QKeySequence(Qt::CTRL | Qt::Key_W),
         [this](QObject*) { closeWindow(); }},
    };
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("helpMenuBar"));
    QMenu* menu = nullptr;
    for (const Command& command : commands) {
        if (!menu || menu->objectName() != QLatin1String(command.menu)) {
            menu = bar->addMenu(tr(command.menu));
            menu->setObjectName(QLatin1String(command.menu));
            connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                for (QAction* item : menu->actions()) {
                    if (!item->isSeparator())
                        item->setEnabled(validateMenuItem(item->objectName(), item));
                }
            });
            // Keys do not depend on when the menu last showed: each press
            // asks afresh.
            connect(menu, &QMenu::aboutToHide, this, [menu] {
                for (QAction* item : menu->actions())
                    item->setEnabled(true);
            });
        }
        if (!command.action) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(tr(command.title));
        const QString action = QString::fromLatin1(command.action);
        item->setObjectName(action);
        item->setShortcut(command.keys);
        item->setShortcutContext(Qt::WindowShortcut);
        if (command.option >= 0) {
            item->setCheckable(true);
            item->setData(command.option);
            connect(item, &QAction::triggered, this, [this, item] {
                if (validateMenuItem(QString::fromLatin1(kSearchOptionAction), item))
                    setSearchOption(item->data().toInt());
            });
            continue;
        }
        connect(item, &QAction::triggered, this,
                [this, action, item] { performCommand(action, item); });
        m_commands.insert(action, command.perform);
    }
    setMenuBar(bar);
}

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
    return findChild<QMenuBar*>(QStringLiteral("helpMenuBar"), Qt::FindDirectChildrenOnly);
}

bool MKKorvelHelpWC::validateMenuItem(const QString& action, QAction* item) const {
    MKPopoverBaseVC::closePopovers();
    if (!m_document || (m_helpView && m_helpView->selectionInProgress()))
        return false;
    if (action == QLatin1String("copy:"))
        return CanCopySelection(*m_document, m_helpView);
    if (action == QLatin1String("startSpeaking:"))
        return CanSpeakSelection(*m_document, m_helpView);
    if (action == QLatin1String("jumpPreviousChapter:"))
        return m_currentTopic > 0;
    if (action == QLatin1String("jumpNextChapter:"))
        return m_currentTopic + 1 < chapterCount();
    if (action == QLatin1String("findNext:") || action == QLatin1String("findFromStart:"))
        return CurrentFindState().findType != 0;
    if (action == QLatin1String("findPrevious:"))
        return findsBackward(CurrentFindState());
    if (action == QLatin1String(kSearchOptionAction)) {
        if (item)
            item->setChecked((m_searchOptionMask & (1u << item->data().toInt())) != 0);
        return true;
    }
    return action != QLatin1String("plain:");
}

void MKKorvelHelpWC::selectAll(QObject*) {
    if (!m_document || doc()->paneCount == 0)
        return;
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
