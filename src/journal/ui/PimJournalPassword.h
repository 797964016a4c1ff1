// The journal's password in the window: the request for the password of an
// enciphered journal at start-up (the journal stays empty and every command
// that could change or save it stays off until it is read), and the Password
// Protect / Change Password command with its sheets.
#pragma once

#include "MKPasswordSheets.h"

#include <QObject>
#include <QPointer>
#include <QString>

class PimWindowController;
class QAction;

class PimJournalPassword : public QObject {
public:
    // Observes the password request for the controller's window.
    explicit PimJournalPassword(PimWindowController& controller);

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
    void setJournalEnabled(bool enabled);
    void quit();

    PimWindowController& m_controller;
    QString m_encryptedXml;
    QPointer<MKPasswordSheet> m_sheet;
    bool m_quitRequested = false;
};
