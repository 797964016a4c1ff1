// The password sheets: the set sheet (choose a password and a hint), the
// change sheet (give the old password, then a new one or none) and the
// verify sheet (give the password to open something protected). Each runs
// window-modal on a host window, checks what was typed against the stored
// hash only (never a stored password in clear), shows its complaints in red
// and hands the result to a completion callback.
#pragma once

#include "MKStatusLine.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What a sheet hands back. The password is kept as UTF-8 bytes so that the
// one taking it can wipe them.
class PasswordInfo {
public:
    PasswordInfo() = default;
    PasswordInfo(std::optional<QByteArray> password, QString hint, uint64_t context)
        : m_password(std::move(password)), m_hint(std::move(hint)), m_context(context) {}

    // The accepted password, once: the bytes are zeroed and dropped. None
    // when the change sheet removed the password, on Cancel, and after the
    // first call.
    std::optional<QString> takePassword();
    bool hasPassword() const { return m_password.has_value(); }
    // The hint typed in the sheet (set, change) or the one passed in (verify).
    const QString& hint() const { return m_hint; }
    // The caller's value, given when the sheet opened.
    uint64_t context() const { return m_context; }

private:
    std::optional<QByteArray> m_password;
    QString m_hint;
    uint64_t m_context = 0;
};

// Runs with the sheet, true for OK (false for Cancel) and the result, once
// the sheet has closed; the sheet is deleted afterwards.
using PasswordCompletion = std::function<void(QDialog& sheet, bool ok, PasswordInfo info)>;

// Asks "Hint is password." with OK and Cancel; true for OK.
bool ConfirmBadHint();

// The parts the three sheets share: the red complaint field, the keychain
// box and the OK and Cancel buttons.
class MKPasswordSheet : public QDialog {
public:
    QLabel* errorField() const { return m_errorField; }
    QCheckBox* keychainBox() const { return m_keychainBox; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    // Shows a complaint; none hides the field.
    void setError(const std::optional<QString>& message);
    // Adds a Help button that opens the guide's chapter `topic` (MKContextHelp).
    void addHelpButton(int topic);
    QPushButton* helpButton() const { return m_helpButton; }

protected:
    MKPasswordSheet(QWidget* hostWindow, uint64_t context, PasswordCompletion completion);
    // Builds the complaint field, the box and the buttons under `fields`.
    void finishLayout(QWidget* fields);
    // Beeps, complains and puts the focus in `field`, its text selected.
    void refuse(const QString& message, QLineEdit* field);
    // Ends with OK: the box becomes the keychain choice, then the callback
    // gets the password and hint.
    void acceptWith(std::optional<QString> password, const QString& hint);
    virtual void handleOK() = 0;
    virtual void controlTextDidChange();
    void watch(QLineEdit* field);
    // A password field: its text is not echoed.
    QLineEdit* newPasswordField(QWidget* parent);

private:
    void finish(bool ok, PasswordInfo info);
    void reject() override;

    MKStatusLine* m_errorField = nullptr;
    QCheckBox* m_keychainBox = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_helpButton = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    uint64_t m_context;
    PasswordCompletion m_completion;
};

class MKPasswordSetDialog : public MKPasswordSheet {
public:
    // Opens the set sheet on `hostWindow`. The sheet deletes itself when it closes.
    static MKPasswordSetDialog* setPassword(const QString& prompt, QWidget* hostWindow,
                                            uint64_t context, PasswordCompletion completion);

    QLineEdit* password1Field() const { return m_password1Field; }
    QLineEdit* password2Field() const { return m_password2Field; }
    QLineEdit* hintField() const { return m_hintField; }
    QLabel* promptField() const { return m_promptField; }
    // The red "Warning!" with what a password is worth.
    QLabel* warningField() const { return m_warningField; }

private:
    MKPasswordSetDialog(const QString& prompt, QWidget* hostWindow, uint64_t context,
                        PasswordCompletion completion);
    void handleOK() override;

    QLabel* m_promptField = nullptr;
    QLabel* m_warningField = nullptr;
    QLineEdit* m_password1Field = nullptr;
    QLineEdit* m_password2Field = nullptr;
    QLineEdit* m_hintField = nullptr;
};

class MKPasswordChangeDialog : public MKPasswordSheet {
public:
    // Opens the change sheet; `oldPassword`, when known, fills the old
    // password field and the focus moves on to the first new password.
    // `encrypted` is the stored hash under the crypt `seed`.
    static MKPasswordChangeDialog* changePassword(const std::optional<QString>& oldPassword,
                                                  const std::optional<QString>& encrypted,
                                                  const QByteArray& seed, const QString& hint,
                                                  QWidget* hostWindow, uint64_t context,
                                                  PasswordCompletion completion);

    QLineEdit* oldPasswordField() const { return m_oldPasswordField; }
    QLineEdit* password1Field() const { return m_password1Field; }
    QLineEdit* password2Field() const { return m_password2Field; }
    QLineEdit* hintField() const { return m_hintField; }

private:
    MKPasswordChangeDialog(const std::optional<QString>& oldPassword,
                           const std::optional<QString>& encrypted, const QByteArray& seed,
                           const QString& hint, QWidget* hostWindow, uint64_t context,
                           PasswordCompletion completion);
    void handleOK() override;

    std::optional<QString> m_encryptedPassword;
    QByteArray m_seed;
    QLineEdit* m_oldPasswordField = nullptr;
    QLineEdit* m_password1Field = nullptr;
    QLineEdit* m_password2Field = nullptr;
    QLineEdit* m_hintField = nullptr;
};

class MKPasswordVerifyDialog : public MKPasswordSheet {
public:
    // Tells whether a password opens what is protected when no stored hash
    // is known to compare with.
    using PasswordCheck = std::function<bool(const QString& password)>;

    // Opens the verify sheet: it accepts a password whose hash under `seed`
    // equals `encrypted`; without a stored hash, one that `withoutHash`
    // accepts (none: no password is accepted).
    static MKPasswordVerifyDialog* verifyPassword(const std::optional<QString>& encrypted,
                                                  const QByteArray& seed, const QString& hint,
                                                  const QString& prompt, QWidget* hostWindow,
                                                  uint64_t context, PasswordCompletion completion,
                                                  PasswordCheck withoutHash = {});

    QLineEdit* passwordField() const { return m_passwordField; }
    QLabel* hintLabel() const { return m_hintLabel; }

private:
    MKPasswordVerifyDialog(const std::optional<QString>& encrypted, const QByteArray& seed,
                           const QString& hint, const QString& prompt, QWidget* hostWindow,
                           uint64_t context, PasswordCompletion completion,
                           PasswordCheck withoutHash);
    void handleOK() override;

    std::optional<QString> m_encryptedPassword;
    QByteArray m_seed;
    QString m_hint;
    PasswordCheck m_withoutHash;
    QLineEdit* m_passwordField = nullptr;
    QLabel* m_hintLabel = nullptr;
};
