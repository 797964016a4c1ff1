/*
 * Builds three window-modal password sheets (set, change and verify) on one base class that lays
 * out the sheet's fields, a hidden red error line, a keychain check box and OK/Cancel buttons.
 * Each static opener creates its sheet, opens it and focuses its first field. OK goes to the
 * subclass's handleOK, which either refuses (beep, error shown, field selected, sheet stays open)
 * or calls acceptWith. Both acceptance and rejection end in finish, which clears every line edit,
 * ends the dialog, runs the completion once with a PasswordInfo carrying the sheet's context, and
 * deletes the sheet later. Editing any watched field hides the error line again.
 */
#include "alerts/MKPasswordSheets.h"

#include "alerts/MKAlert.h"
#include "MKContextHelp.h"
#include "MKDialogMnemonics.h"
#include "MKEncryption.h"
#include "MKPasswordManager.h"
#include "SystemBeep.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Minimum width of every sheet; the height follows the layout.
constexpr int kSheetWidth = 380;
// The change sheet moves the focus once the window system has settled it.
constexpr int kFocusDelayMs = 20;

// Hash comparison that never matches a missing hash: an unreadable stored
// hash or a failed crypt must not let any password through.
bool hashMatches(const QString& password, const std::optional<QString>& encrypted,
                 const QByteArray& seed) {
    // No stored hash means nothing can match, so the caller refuses whatever was typed.
    if (!encrypted)
        return false;
    // A failed EncryptPassword yields nullopt, which also counts as no match.
    const std::optional<QString> hash = EncryptPassword(password, seed);
    return hash && *hash == *encrypted;
}

// Plain text, so a prompt or hint is shown literally and never read as markup.
QLabel* wrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Hands the password out once: the UTF-8 bytes become a QString, then are zero-filled and dropped,
// so a second call returns nullopt.
std::optional<QString> PasswordInfo::takePassword() {
    if (!m_password)
        return std::nullopt;
    const QString password = QString::fromUtf8(*m_password);
    m_password->fill('\0');
    m_password.reset();
    return password;
}

// True when the person chooses OK; the question is Undoable, so OK is the default button.
bool ConfirmBadHint() {
    return OkToProceed(
        QObject::tr("Hint is password."),
        QObject::tr("You've set the hint to the password itself. This is so insecure that you "
                    "might as well not bother setting a password.\n\nAre you sure you want to do "
                    "this?"));
}

MKPasswordSheet::MKPasswordSheet(QWidget* hostWindow, uint64_t context,
                                 PasswordCompletion completion)
    : QDialog(hostWindow), m_context(context), m_completion(std::move(completion)) {
    // Window-modal: only the host window is blocked while the sheet is up.
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(kSheetWidth);
}

void MKPasswordSheet::finishLayout(QWidget* fields) {
    // The error line stays hidden until setError is given a message.
    m_errorField = new MKStatusLine(this);
    m_errorField->setTextFormat(Qt::PlainText);
    m_errorField->setAlignment(Qt::AlignCenter);
    m_errorField->setWordWrap(true);
    QFont bold = m_errorField->font();
    bold.setBold(true);
    m_errorField->setFont(bold);
    QPalette red = m_errorField->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_errorField->setPalette(red);
    m_errorField->hide();

    m_keychainBox = new QCheckBox(tr("Remember this password in my keychain"), this);
    // Starts at the manager's current choice; the choice is written back only in acceptWith, so
    // Cancel leaves it as it was.
    m_keychainBox->setChecked(MKPasswordManager::sharedInstance().useKeychain());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK runs handleOK rather than accept, so a refusal keeps the sheet open; Cancel runs the
    // reject override, which goes through finish.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { handleOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
    m_okButton = buttons->button(QDialogButtonBox::Ok);
    m_cancelButton = buttons->button(QDialogButtonBox::Cancel);
    m_buttons = buttons;
    GiveStandardMnemonics(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fields);
    layout->addWidget(m_errorField);
    layout->addWidget(m_keychainBox);
    layout->addWidget(buttons);
}

void MKPasswordSheet::addHelpButton(int topic) {
    // Adds at most one help button, and only once finishLayout has made the button box; before
    // that it does nothing.
    if (!m_helpButton && m_buttons)
        m_helpButton = AddHelpButton(m_buttons, topic);
}

void MKPasswordSheet::setError(const std::optional<QString>& message) {
    // nullopt hides the line and empties its status text.
    m_errorField->setVisible(message.has_value());
    m_errorField->setStatus(message.value_or(QString()));
}

void MKPasswordSheet::refuse(const QString& message, QLineEdit* field) {
    // Beeps, shows the message and puts the focus back on the field to retype.
    SystemBeep();
    setError(message);
    field->setFocus();
    // Selected, the refused text goes with the first key typed.
    field->selectAll();
}

void MKPasswordSheet::acceptWith(std::optional<QString> password, const QString& hint) {
    // The keychain choice is stored only on acceptance.
    MKPasswordManager::sharedInstance().setUseKeychain(m_keychainBox->isChecked());
    std::optional<QByteArray> bytes;
    // A nullopt password stays nullopt in the info; the change sheet uses this to mean "remove the
    // password".
    if (password)
        bytes = password->toUtf8();
    finish(true, PasswordInfo(std::move(bytes), hint, m_context));
}

void MKPasswordSheet::reject() {
    // Cancel, Escape and closing the window all land here and answer with no password and an empty
    // hint.
    finish(false, PasswordInfo({}, QString(), m_context));
}

void MKPasswordSheet::finish(bool ok, PasswordInfo info) {
    // The typed passwords do not outlive the sheet's answer.
    for (QLineEdit* field : findChildren<QLineEdit*>())
        field->clear();
    done(ok ? QDialog::Accepted : QDialog::Rejected);
    // The completion is moved out and the member nulled before the call, so it runs at most once
    // even if finish is reached again.
    PasswordCompletion completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion(*this, ok, std::move(info));
    // Deletion is deferred, so the completion can still use the sheet passed to it.
    deleteLater();
}

void MKPasswordSheet::controlTextDidChange() {
    setError(std::nullopt);
}

void MKPasswordSheet::watch(QLineEdit* field) {
    connect(field, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
}

QLineEdit* MKPasswordSheet::newPasswordField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    watch(field);
    return field;
}

// The set sheet.

MKPasswordSetDialog* MKPasswordSetDialog::setPassword(const QString& prompt, QWidget* hostWindow,
                                                      uint64_t context,
                                                      PasswordCompletion completion) {
    auto* sheet = new MKPasswordSetDialog(prompt, hostWindow, context, std::move(completion));
    sheet->open();
    // Set after open so the first password field has the focus once the sheet shows.
    sheet->m_password1Field->setFocus();
    return sheet;
}

MKPasswordSetDialog::MKPasswordSetDialog(const QString& prompt, QWidget* hostWindow,
                                         uint64_t context, PasswordCompletion completion)
    : MKPasswordSheet(hostWindow, context, std::move(completion)) {
    setWindowTitle(tr("Set Password"));
    auto* fields = new QWidget(this);
    m_promptField = wrappedLabel(prompt, fields);
    QFont bold = m_promptField->font();
    bold.setBold(true);
    m_promptField->setFont(bold);
    // What the protection is worth, said plainly where the choice is made,
    // under a red "Warning!" that never shows without it.
    m_warningField = new QLabel(fields);
    m_warningField->setTextFormat(Qt::RichText);
    m_warningField->setWordWrap(true);
    m_warningField->setText(
        QStringLiteral("<b><font color=\"#ff0000\">%1</font></b> %2")
            .arg(tr("Warning!").toHtmlEscaped(),
                 tr("The password only stops casual reading: someone who has the journal file "
                    "and knows its format can read it without the password. Pictures in the "
                    "\"Pictures\" folder are not enciphered.")
                     .toHtmlEscaped()));
    m_password1Field = newPasswordField(fields);
    m_password2Field = newPasswordField(fields);
    m_hintField = new QLineEdit(fields);
    watch(m_hintField);
    auto* form = new QFormLayout;
    form->addRow(tr("Password:"), m_password1Field);
    form->addRow(tr("Verify:"), m_password2Field);
    form->addRow(tr("Hint:"), m_hintField);
    auto* layout = new QVBoxLayout(fields);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_promptField);
    layout->addWidget(m_warningField);
    layout->addLayout(form);
    finishLayout(fields);
}

void MKPasswordSetDialog::handleOK() {
    const QString password1 = m_password1Field->text();
    // The length is counted in QString units: "abc12" has 5 and is refused. The length is checked
    // before the two entries are compared.
    if (password1.size() < 6)
        return refuse(tr("Password is too short (6 minimum)"), m_password1Field);
    if (password1 != m_password2Field->text())
        return refuse(tr("Passwords don't match"), m_password1Field);
    const QString hint = m_hintField->text();
    // A hint equal to the password needs confirming; on Cancel the focus goes to the hint and
    // nothing is accepted.
    if (password1 == hint && !ConfirmBadHint()) {
        m_hintField->setFocus();
        return;
    }
    acceptWith(password1, hint);
}

// The change sheet.

MKPasswordChangeDialog* MKPasswordChangeDialog::changePassword(
    const std::optional<QString>& oldPassword, const std::optional<QString>& encrypted,
    const QByteArray& seed, const QString& hint, QWidget* hostWindow, uint64_t context,
    PasswordCompletion completion) {
    auto* sheet = new MKPasswordChangeDialog(oldPassword, encrypted, seed, hint, hostWindow,
                                             context, std::move(completion));
    sheet->open();
    sheet->m_oldPasswordField->setFocus();
    // With the old password filled in, the focus moves on to the new password after a short delay;
    // without one it stays on the old password field. The field is the timer's context, so nothing
    // fires if it is deleted first.
    if (oldPassword) {
        QLineEdit* next = sheet->m_password1Field;
        QTimer::singleShot(kFocusDelayMs, next, [next] { next->setFocus(); });
    }
    return sheet;
}

MKPasswordChangeDialog::MKPasswordChangeDialog(const std::optional<QString>& oldPassword,
                                               const std::optional<QString>& encrypted,
                                               const QByteArray& seed, const QString& hint,
                                               QWidget* hostWindow, uint64_t context,
                                               PasswordCompletion completion)
    : MKPasswordSheet(hostWindow, context, std::move(completion)), m_encryptedPassword(encrypted),
      m_seed(seed) {
    setWindowTitle(tr("Change Password"));
    auto* fields = new QWidget(this);
    m_oldPasswordField = newPasswordField(fields);
    // A known old password is filled in, and it is still checked against the hash on OK.
    m_oldPasswordField->setText(oldPassword.value_or(QString()));
    m_password1Field = newPasswordField(fields);
    m_password2Field = newPasswordField(fields);
    m_hintField = new QLineEdit(hint, fields);
    watch(m_hintField);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(wrappedLabel(tr("Leave the new password empty to remove the password."), fields));
    form->addRow(tr("Old password:"), m_oldPasswordField);
    form->addRow(tr("New password:"), m_password1Field);
    form->addRow(tr("Verify:"), m_password2Field);
    form->addRow(tr("Hint:"), m_hintField);
    finishLayout(fields);
}

void MKPasswordChangeDialog::handleOK() {
    const QString oldPassword = m_oldPasswordField->text();
    // An empty old password is refused before hashing, and without a stored hash every old
    // password is refused.
    if (oldPassword.isEmpty() || !hashMatches(oldPassword, m_encryptedPassword, m_seed))
        return refuse(tr("Password is incorrect"), m_oldPasswordField);
    const QString password1 = m_password1Field->text();
    // Here the two entries are compared before the length is checked, the reverse of the set
    // sheet's order.
    if (password1 != m_password2Field->text())
        return refuse(tr("Passwords don't match"), m_password1Field);
    // An empty new password passes, since it means removal; a non-empty one under 6 is refused.
    if (!password1.isEmpty() && password1.size() < 6)
        return refuse(tr("Password is too short (6 minimum)"), m_password1Field);
    const QString hint = m_hintField->text();
    // The hint is compared only when a new password was given.
    if (!password1.isEmpty() && password1 == hint && !ConfirmBadHint()) {
        m_hintField->setFocus();
        return;
    }
    // An empty new password becomes nullopt, so the info carries no password.
    acceptWith(password1.isEmpty() ? std::nullopt : std::optional<QString>(password1), hint);
}

// The verify sheet.

MKPasswordVerifyDialog*
MKPasswordVerifyDialog::verifyPassword(const std::optional<QString>& encrypted,
                                       const QByteArray& seed, const QString& hint,
                                       const QString& prompt, QWidget* hostWindow, uint64_t context,
                                       PasswordCompletion completion, PasswordCheck withoutHash) {
    auto* sheet = new MKPasswordVerifyDialog(encrypted, seed, hint, prompt, hostWindow, context,
                                             std::move(completion), std::move(withoutHash));
    sheet->open();
    sheet->m_passwordField->setFocus();
    return sheet;
}

MKPasswordVerifyDialog::MKPasswordVerifyDialog(const std::optional<QString>& encrypted,
                                               const QByteArray& seed, const QString& hint,
                                               const QString& prompt, QWidget* hostWindow,
                                               uint64_t context, PasswordCompletion completion,
                                               PasswordCheck withoutHash)
    : MKPasswordSheet(hostWindow, context, std::move(completion)), m_encryptedPassword(encrypted),
      m_seed(seed), m_hint(hint), m_withoutHash(std::move(withoutHash)) {
    setWindowTitle(tr("Password"));
    auto* fields = new QWidget(this);
    auto* promptField = wrappedLabel(prompt, fields);
    QFont bold = promptField->font();
    bold.setBold(true);
    promptField->setFont(bold);
    // The hint line is hidden when there is no hint.
    m_hintLabel = wrappedLabel(tr("Hint: %1").arg(hint), fields);
    m_hintLabel->setVisible(!hint.isEmpty());
    m_passwordField = newPasswordField(fields);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(promptField);
    form->addRow(m_hintLabel);
    form->addRow(tr("Password:"), m_passwordField);
    finishLayout(fields);
}

void MKPasswordVerifyDialog::handleOK() {
    const QString password = m_passwordField->text();
    // Empty input is always refused. With a stored hash, the hash decides; without one,
    // m_withoutHash decides, and with neither the input is refused.
    const bool valid = !password.isEmpty() &&
                       (m_encryptedPassword ? hashMatches(password, m_encryptedPassword, m_seed)
                                            : m_withoutHash && m_withoutHash(password));
    if (!valid)
        return refuse(tr("Password is incorrect"), m_passwordField);
    // Answers with the hint the sheet was given, unchanged.
    acceptWith(password, m_hint);
}
