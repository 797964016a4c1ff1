/*
 * Carries out the help window's copy, speech and use-selection-for-find commands, and fills a
 * given Edit menu with items for three of them. Each command first asks validateMenuItem and beeps
 * when it refuses, so a key pressed while its command is disabled only sounds. Speech runs through
 * the shared speech manager, keyed by this window; speechStateChanged refreshes Stop Speaking on
 * every change and alerts only on a failure.
 */
#include "MKKorvelHelpWC.h"

#include "document/FindState.h"
#include "HelpEditCommands.h"
#include "KVDocument.h"
#include "MKKorvelHelpView.h"
#include "SystemBeep.h"
#include "MKSpeechManager.h"
#include "alerts/MKAlert.h"

#include <QAction>
#include <QMenu>

namespace {

constexpr char kCopyAction[] = "copy:";
constexpr char kStartSpeakingAction[] = "startSpeaking:";
constexpr char kUseSelectionForFindAction[] = "useSelectionForFind:";

} // namespace

void MKKorvelHelpWC::fillEditMenu(QMenu* menu) {
    for (const char* name : {kCopyAction, kStartSpeakingAction, kUseSelectionForFindAction}) {
        QAction* command = editAction(QString::fromLatin1(name));
        if (!command)
            continue;
        // The new item triggers the menu bar's own action, so choosing it runs the same path as
        // the menu bar item; only the text and keys are copied.
        QAction* item = menu->addAction(command->text(), command, &QAction::trigger);
        item->setShortcut(command->shortcut());
        // The enabled state is settled once, when the menu is filled, and is not asked again
        // later.
        item->setEnabled(validateMenuItem(QString::fromLatin1(name), nullptr));
    }
}

void MKKorvelHelpWC::copy() {
    // A refused command and a failed copy both end in a beep.
    if (!validateMenuItem(QString::fromLatin1(kCopyAction), nullptr) ||
        !m_document->copySelection())
        SystemBeep();
}

void MKKorvelHelpWC::startSpeaking() {
    if (!validateMenuItem(QString::fromLatin1(kStartSpeakingAction), nullptr)) {
        SystemBeep();
        return;
    }
    SpeakSelection(*m_document, this);
}

void MKKorvelHelpWC::stopSpeaking() {
    MKSpeechManager::sharedInstance().stopSpeakingFor(this);
}

bool MKKorvelHelpWC::isSpeaking() const {
    return MKSpeechManager::sharedInstance().isSpeakingFor(this);
}

void MKKorvelHelpWC::speechStateChanged(bool failed) {
    updateSpeechCommands();
    // The alert is tied to this window, so it is skipped once the window has closed.
    if (!failed || m_closed)
        return;
    MKAlert::sharedInstance().startAlertMessage(
        tr("The selection can't be read aloud."),
        tr("No sound server answered, so there is nothing to play the speech through. Start the "
           "desktop's sound service (PulseAudio or PipeWire) and try again."),
        {}, false, this, nullptr);
}

void MKKorvelHelpWC::useSelectionForFind() {
    if (!validateMenuItem(QString::fromLatin1(kUseSelectionForFindAction), nullptr)) {
        SystemBeep();
        return;
    }
    // The Whole Word bit goes to the helper that builds the new string, and the signal lets
    // listeners show it.
    m_searchString = UseSelectionForFind(*m_document, (m_searchOptionMask & kFindWholeWord) != 0);
    Q_EMIT searchStringChanged(m_searchString);
}
