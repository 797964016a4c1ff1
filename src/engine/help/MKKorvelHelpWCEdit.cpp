#include "MKKorvelHelpWC.h"

#include "FindState.h"
#include "HelpEditCommands.h"
#include "KVDocument.h"
#include "MKKorvelHelpView.h"
#include "SystemBeep.h"

#include <QAction>
#include <QMenu>

namespace {

constexpr char kCopyAction[] = "copy:";
constexpr char kStartSpeakingAction[] = "startSpeaking:";
constexpr char kUseSelectionForFindAction[] = "useSelectionForFind:";

} // namespace

void MKKorvelHelpWC::installEditActions() {
    struct Item {
        const char* action;
        QString title;
        QKeySequence shortcut;
        void (MKKorvelHelpWC::*command)();
    };
    const Item items[] = {
        {kCopyAction, tr("Copy"), QKeySequence::Copy, &MKKorvelHelpWC::copy},
        {kStartSpeakingAction, tr("Start Speaking"), QKeySequence(),
         &MKKorvelHelpWC::startSpeaking},
        {kUseSelectionForFindAction, tr("Use Selection for Find"),
         QKeySequence(Qt::CTRL | Qt::Key_E), &MKKorvelHelpWC::useSelectionForFind},
    };
    for (const Item& item : items) {
        auto* action = new QAction(item.title, this);
        action->setObjectName(QString::fromLatin1(item.action));
        action->setShortcut(item.shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, item.command);
        addAction(action);
    }
}

QAction* MKKorvelHelpWC::editAction(const QString& action) const {
    return findChild<QAction*>(action, Qt::FindDirectChildrenOnly);
}

void MKKorvelHelpWC::fillEditMenu(QMenu* menu) {
    for (const char* name : {kCopyAction, kStartSpeakingAction, kUseSelectionForFindAction}) {
        QAction* command = editAction(QString::fromLatin1(name));
        if (!command)
            continue;
        QAction* item = menu->addAction(command->text(), command, &QAction::trigger);
        item->setShortcut(command->shortcut());
        item->setEnabled(validateEditCommand(QString::fromLatin1(name)));
    }
}

bool MKKorvelHelpWC::validateEditCommand(const QString& action) const {
    if (!m_document)
        return false;
    if (action == QLatin1String(kCopyAction))
        return CanCopySelection(*m_document, m_helpView);
    if (action == QLatin1String(kStartSpeakingAction))
        return CanSpeakSelection(*m_document, m_helpView);
    if (action == QLatin1String(kUseSelectionForFindAction))
        return !m_helpView || !m_helpView->selectionInProgress();
    return false;
}

void MKKorvelHelpWC::copy() {
    if (!validateEditCommand(QString::fromLatin1(kCopyAction)) || !m_document->copySelection())
        SystemBeep();
}

void MKKorvelHelpWC::startSpeaking() {
    if (!validateEditCommand(QString::fromLatin1(kStartSpeakingAction))) {
        SystemBeep();
        return;
    }
    SpeakSelection(*m_document);
}

void MKKorvelHelpWC::useSelectionForFind() {
    if (!validateEditCommand(QString::fromLatin1(kUseSelectionForFindAction))) {
        SystemBeep();
        return;
    }
    m_searchString = UseSelectionForFind(*m_document, (m_searchOptionMask & kFindWholeWord) != 0);
    Q_EMIT searchStringChanged(m_searchString);
}
