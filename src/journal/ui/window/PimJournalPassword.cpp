#include "window/PimJournalPassword.h"

#include "EncipheredJournal.h"
#include "HelpTopics.h"
#include "JournalFile.h"
#include "JournalState.h"
#include "MKEncryption.h"
#include "MKMemory.h"
#include "MKPasswordManager.h"
#include "MKUndoManager.h"
#include "NotificationCenter.h"
#include "PimNotifications.h"
#include "PimPrefSettings.h"
#include "alerts/MKAlert.h"
#include "alerts/MKPasswordSheets.h"
#include "day/PimDayView.h"
#include "list/PimScrollView.h"
#include "window/PimJournalWindow.h"
#include "window/PimSupportAddress.h"
#include "window/PimWindowController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>

#include <utility>

namespace {

QString account() {
    return QString::fromLatin1(kJournalPasswordAccount);
}

} // namespace

PimJournalPassword::PimJournalPassword(PimWindowController& controller,
                                       std::function<bool()> journalRead)
    : m_controller(controller), m_journalRead(std::move(journalRead)) {
    NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(kNeedPasswordNotification), [this](const Notification& note) {
            askForPassword(note.userInfo.value(QString::fromLatin1(kEncryptKey)).toString());
        });
    NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(kRelayoutNotification),
        [this](const Notification&) { journalSaved(); });
}

PimJournalPassword::~PimJournalPassword() {
    forgetUnsavedPassword();
}

void PimJournalPassword::forgetUnsavedPassword() {
    if (m_unsavedPassword && *m_unsavedPassword)
        (*m_unsavedPassword)->fill(u'\0');
    m_unsavedPassword.reset();
}

void PimJournalPassword::journalSaved() {
    if (!m_unsavedPassword)
        return;
    tellIfNotRemembered(
        MKPasswordManager::sharedInstance().storePassword(*m_unsavedPassword, account()));
    forgetUnsavedPassword();
}

void PimJournalPassword::setJournalEnabled(bool enabled) {
    PimJournalWindow* window = m_controller.window();
    window->scrollView()->setEnabled(enabled);
    window->searchField()->setEnabled(enabled);
}

void PimJournalPassword::askForPassword(const QString& thirdPart) {
    setJournalEnabled(false);
    // Without a readable hash, a password counts when it opens the journal.
    const auto opens = [thirdPart](const QString& password) {
        return PasswordOpensJournal(password, thirdPart);
    };
    m_sheet = MKPasswordVerifyDialog::verifyPassword(
        g_passwordHash, JournalCryptSetting(), g_passwordHint,
        tr("The journal is password-protected."), m_controller.window(), 0,
        [this](QDialog&, bool ok, PasswordInfo info) { passwordValidated(ok, std::move(info)); },
        opens);
}

void PimJournalPassword::passwordValidated(bool valid, PasswordInfo info) {
    if (!valid)
        return quit();
    std::optional<QString> password = info.takePassword();
    // A container whose first part was unreadable is opened by the hash of
    // the password that deciphers it; the next save writes a sound first part.
    if (!g_passwordHash)
        g_passwordHash = EncryptPassword(*password, JournalCryptSetting());
    // The journal is read as a plain one is, once deciphered: damage and
    // bytes that are no character are told as they are there.
    QString failure;
    if (!g_passwordHash)
        failure = tr("The password could not be made into the journal's key.");
    if (!g_passwordHash || !ReadCurrentFile(&failure)) {
        LogString(QStringLiteral("Startup failed: %1: %2").arg(g_databasePath, failure));
        MKAlert::sharedInstance().giveAlertMessage(
            tr("Startup failed."),
            tr("I couldn't open the journal file.\n\n%1\n%2\n\nPlease contact Tessly Wren for "
               "help at %3.")
                .arg(QDir::toNativeSeparators(g_databasePath), failure,
                     QLatin1String(kMakerWebAddress)));
        password->fill(u'\0');
        return quit();
    }
    if (m_journalRead && !m_journalRead()) {
        password->fill(u'\0');
        return quit();
    }
    g_passwordPending = false;
    m_controller.updateEditedMark();
    setJournalEnabled(true);
    m_controller.selectDays();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kLayoutEntriesNotification),
                                             &m_controller,
                                             {{QString::fromLatin1(kLayoutResetKey), true}});
    // The list lost the keyboard while it was disabled; the current day takes it back.
    if (PimDayView* current = m_controller.currentDayView())
        current->setFocus(Qt::OtherFocusReason);
    tellIfNotRemembered(MKPasswordManager::sharedInstance().storePassword(password, account()));
    password->fill(u'\0');
}

void PimJournalPassword::tellIfNotRemembered(const std::optional<QString>& failure) {
    // The journal is enciphered all the same; only the next start asks again.
    if (failure)
        MKAlert::sharedInstance().giveAlertMessage(
            tr("The password was not remembered."),
            tr("The keychain did not take it (%1). The journal is protected with it all the "
               "same; Duderud asks for it at the next start.")
                .arg(*failure));
}

void PimJournalPassword::changePassword() {
    const auto done = [this](QDialog&, bool ok, PasswordInfo info) {
        passwordSet(ok, std::move(info));
    };
    if (g_passwordHash) {
        // The person changing the password types the old one: the keychain
        // may open the journal, it does not change its password.
        m_sheet = MKPasswordChangeDialog::changePassword(std::nullopt, g_passwordHash,
                                                         JournalCryptSetting(), g_passwordHint,
                                                         m_controller.window(), 0, done);
    } else {
        m_sheet = MKPasswordSetDialog::setPassword(
            tr("Do you want to protect the contents of your journal?"), m_controller.window(), 0,
            done);
    }
    if (m_sheet)
        m_sheet->addHelpButton(HelpTopic::Password);
}

void PimJournalPassword::passwordSet(bool success, PasswordInfo info) {
    if (!success)
        return;
    std::optional<QString> password = info.takePassword();
    std::optional<QString> hash;
    if (password) {
        hash = EncryptPassword(*password, JournalCryptSetting());
        if (!hash) {
            password->fill(u'\0');
            return;
        }
    }
    // The file is still enciphered with the old password (or not at all)
    // until it is saved: the keychain changes then, so that quitting without
    // saving leaves file and keychain agreeing.
    forgetUnsavedPassword();
    m_unsavedPassword = std::move(password);
    g_passwordHash = hash;
    g_passwordHint = info.hint();
    g_dirty = true;
    m_controller.forgetDontSave();
    MKUndoManager::sharedInstance().clearUndo();
    m_controller.updateEditedMark();
}

bool PimJournalPassword::validateCommand(QAction* item) const {
    item->setText(g_passwordHash ? tr("Change Duderud Password…")
                                 : tr("Password Protect Duderud…"));
    return !g_passwordPending && !QApplication::activeModalWidget() && !m_sheet;
}

void PimJournalPassword::quit() {
    m_quitRequested = true;
    QCoreApplication::quit();
}
