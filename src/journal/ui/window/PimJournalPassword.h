// The journal's password in the window: the request for the password of an
// enciphered journal at start-up (the journal stays empty and every command
// that could change or save it stays off until it is read), and the Password
// Protect / Change Password command with its sheets.
#pragma once

#include "alerts/MKPasswordSheets.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class PimWindowController;
class QAction;

class PimJournalPassword : public QObject {
public:
    // Observes the password request for the controller's window.
    // `journalRead` runs once the journal has been read after its password,
    // as after a plain start; false ends the program.
    PimJournalPassword(PimWindowController& controller, std::function<bool()> journalRead = {});
    ~PimJournalPassword() override;

    // Shows the password prompt for the enciphered journal text `thirdPart`.
    void askForPassword(const QString& thirdPart);
    // The Password Protect Duderud / Change Duderud Password command.
    void changePassword();
    // Retitles the command for the journal's state; whether it is enabled.
    bool validateCommand(QAction* item) const;

    // The sheet now open on the journal window, for the tests.
    MKPasswordSheet* sheet() const { return m_sheet; }
    // The user gave up at the prompt, or the journal could not be read
    // after it: the program is to end.
    bool quitRequested() const { return m_quitRequested; }

private:
    void passwordValidated(bool valid, PasswordInfo info);
    void passwordSet(bool success, PasswordInfo info);
    // The journal was saved: the keychain takes the password it is now
    // enciphered with, or loses it when the journal is no longer protected.
    void journalSaved();
    void forgetUnsavedPassword();
    // Tells the person when the keychain refused the password they asked it
    // to remember (a locked keyring, or none to put it in).
    static void tellIfNotRemembered(const std::optional<QString>& failure);
    void setJournalEnabled(bool enabled);
    void quit();

    PimWindowController& m_controller;
    std::function<bool()> m_journalRead;
    QPointer<MKPasswordSheet> m_sheet;
    // A password set or removed since the last save (none: protection
    // removed). The keychain follows the file: until the journal is saved
    // under it, the keychain keeps the password the file was saved with.
    std::optional<std::optional<QString>> m_unsavedPassword;
    bool m_quitRequested = false;
};
