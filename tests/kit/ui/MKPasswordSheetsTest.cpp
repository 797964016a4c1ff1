/*
 * Tests the three password sheets: setting a new password, changing one and verifying one. Each
 * sheet opens over a shown host window and reports once, through a completion, whether it was
 * accepted, with the password, hint and context number. record builds that completion and writes
 * into an Outcome shared with the fixture. A refused OK leaves the sheet open, shows the error as
 * an accessible notification, moves focus to the field at fault and selects its text. Hashes are
 * made with the same seed that each sheet receives, so a sheet can check a typed password against
 * the stored hash.
 */
#include "alerts/MKPasswordSheets.h"

#include "alerts/MKAlert.h"
#include "MKEncryption.h"
#include "MKPasswordManager.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Used both to make the stored hash and as the seed passed to each sheet; if the two differed, the
// right password would be refused.
const QByteArray kSeed = QByteArrayLiteral("_3p/.MVQD");

// What a sheet's completion received.
struct Outcome {
    // Set only when the completion runs; a refused OK leaves it false.
    bool called = false;
    bool ok = false;
    // nullopt means no password, either after Cancel or when a change sheet removes the password.
    std::optional<QString> password;
    QString hint;
    // Echoes the number passed when the sheet was made, such as 7, 3 or 9 below.
    uint64_t context = 0;
};

// A shown host window, settings in a private folder and a fresh manager.
class PasswordSheets : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset before and after each test, so a keychain choice set by one test does not reach
        // the next.
        ResetPasswordManager();
        m_host.resize(500, 400);
        m_host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
    }
    void TearDown() override { ResetPasswordManager(); }

    PasswordCompletion record() {
        // The lambda copies the shared pointer, so the Outcome it writes stays alive as long as
        // the sheet keeps the completion, even past the fixture.
        return [outcome = m_outcome](QDialog&, bool ok, PasswordInfo info) {
            outcome->called = true;
            outcome->ok = ok;
            // The password is taken out of the info rather than read.
            outcome->password = info.takePassword();
            outcome->hint = info.hint();
            outcome->context = info.context();
        };
    }
    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    static void pressOK(MKPasswordSheet* sheet) {
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    }
    static void pressCancel(MKPasswordSheet* sheet) {
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    }
    void expectAccepted(const std::optional<QString>& password, const QString& hint,
                        uint64_t context) const {
        ASSERT_TRUE(m_outcome->called);
        EXPECT_TRUE(m_outcome->ok);
        EXPECT_EQ(m_outcome->password, password);
        EXPECT_EQ(m_outcome->hint, hint);
        EXPECT_EQ(m_outcome->context, context);
    }
    // Answers the hint question with button `tag` (0 OK, 1 Cancel) once it is up.
    static void answerHintQuestion(int tag, bool* asked) {
        // Queued with zero delay, this runs only when the event loop next spins, which is inside
        // the modal question that pressOK opens; it must therefore be queued before the press.
        QTimer::singleShot(0, [tag, asked] {
            auto* alert = dynamic_cast<MKAlertController*>(QApplication::activeModalWidget());
            ASSERT_NE(alert, nullptr);
            *asked = alert->messageField()->text() == QStringLiteral("Hint is password.");
            alert->closeAlert(tag);
        });
    }
    static std::optional<QString> hash(const QString& password) {
        return EncryptPassword(password, kSeed);
    }

    ScopedSettingsFolder m_settings;
    QWidget m_host;
    // Shared with each completion made by record; a loop that reuses it resets it between cases.
    std::shared_ptr<Outcome> m_outcome = std::make_shared<Outcome>();
};

TEST_F(PasswordSheets, SetSheetRefusesShortAndDifferentPasswords) {
    const struct {
        const char* what;
        QString password1;
        QString password2;
        QString error;
    } cases[] = {
        {"five characters twice", QStringLiteral("abcde"), QStringLiteral("abcde"),
         QStringLiteral("Password is too short (6 minimum)")},
        {"short and different", QStringLiteral("abc"), QStringLiteral("xyz"),
         QStringLiteral("Password is too short (6 minimum)")},
        {"different", QStringLiteral("abcdef"), QStringLiteral("abcdeg"),
         QStringLiteral("Passwords don't match")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // QPointer turns null if the sheet is destroyed, so ASSERT_TRUE(sheet) shows that a
        // refused OK left it open.
        QPointer<MKPasswordSetDialog> sheet =
            MKPasswordSetDialog::setPassword(QStringLiteral("Protect?"), &m_host, 7, record());
        // The red "Warning!" shows only with what it warns of; no complaint yet.
        EXPECT_FALSE(sheet->errorField()->isVisible());
        EXPECT_TRUE(sheet->warningField()->isVisible());
        EXPECT_TRUE(sheet->warningField()->text().contains(QStringLiteral("Warning!")));
        EXPECT_TRUE(sheet->warningField()->text().contains(QStringLiteral("casual reading")));
        EXPECT_EQ(sheet->promptField()->text(), QStringLiteral("Protect?"));
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        type(sheet->password1Field(), c.password1);
        type(sheet->password2Field(), c.password2);
        // Focus is moved away first, so its return to the first password field after the refusal
        // can be seen.
        sheet->hintField()->setFocus();
        pressOK(sheet);
        ASSERT_TRUE(sheet);
        EXPECT_FALSE(m_outcome->called);
        EXPECT_EQ(sheet->errorField()->text(), c.error);
        EXPECT_TRUE(sheet->errorField()->isVisible());
        // A reader hears it as a notification.
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(sheet->errorField());
        EXPECT_EQ(told->role(), QAccessible::Notification);
        EXPECT_EQ(told->text(QAccessible::Name), c.error);
        EXPECT_EQ(sheet->focusWidget(), sheet->password1Field());
        // The refused password is selected: the next key starts it afresh.
        EXPECT_EQ(sheet->password1Field()->selectionLength(), c.password1.size());
        QTest::keyClick(sheet->password1Field(), Qt::Key_X);
        EXPECT_EQ(sheet->password1Field()->text(), QStringLiteral("x"));
        // Editing takes the complaint away.
        EXPECT_FALSE(sheet->errorField()->isVisible());
        pressCancel(sheet);
        // Cancel calls the completion too, with ok false and no password.
        EXPECT_TRUE(m_outcome->called);
        EXPECT_FALSE(m_outcome->ok);
        EXPECT_EQ(m_outcome->password, std::nullopt);
        *m_outcome = Outcome();
    }
}

TEST_F(PasswordSheets, SetSheetAcceptsSixCharactersWithAHintThatHoldsCommas) {
    MKPasswordSetDialog* sheet =
        MKPasswordSetDialog::setPassword(QStringLiteral("Protect?"), &m_host, 7, record());
    type(sheet->password1Field(), QStringLiteral("sesame"));
    type(sheet->password2Field(), QStringLiteral("sesame"));
    type(sheet->hintField(), QStringLiteral("open, says me, again"));
    pressOK(sheet);
    // Six characters is the minimum, and the commas in the hint reach the completion unchanged.
    expectAccepted(QStringLiteral("sesame"), QStringLiteral("open, says me, again"), 7);
}

TEST_F(PasswordSheets, HintEqualToThePasswordNeedsConfirmation) {
    QPointer<MKPasswordSetDialog> sheet =
        MKPasswordSetDialog::setPassword(QStringLiteral("Protect?"), &m_host, 0, record());
    type(sheet->password1Field(), QStringLiteral("secret1"));
    type(sheet->password2Field(), QStringLiteral("secret1"));
    type(sheet->hintField(), QStringLiteral("secret1"));
    // Focus is put on the first field, so its move to the hint field after the question is
    // declined can be seen.
    sheet->password1Field()->setFocus();
    bool asked = false;
    // Tag 1 declines the question: the sheet stays open, the completion is not called and the hint
    // field takes the focus.
    answerHintQuestion(1, &asked);
    pressOK(sheet);
    EXPECT_TRUE(asked);
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(m_outcome->called);
    EXPECT_EQ(sheet->focusWidget(), sheet->hintField());

    asked = false;
    // Tag 0 confirms, and the sheet then accepts with the hint equal to the password.
    answerHintQuestion(0, &asked);
    pressOK(sheet);
    EXPECT_TRUE(asked);
    ASSERT_TRUE(m_outcome->called);
    EXPECT_EQ(m_outcome->password, QStringLiteral("secret1"));
    EXPECT_EQ(m_outcome->hint, QStringLiteral("secret1"));
}

TEST_F(PasswordSheets, ChangeSheetRefusesInOrder) {
    using Field = QLineEdit* (MKPasswordChangeDialog::*)() const;
    // Each case names the error and the field that should get the focus, through a pointer to the
    // member that returns that field.
    const struct {
        const char* what;
        QString oldPassword;
        QString password1;
        QString password2;
        QString error;
        Field focus;
    } cases[] = {
        {"wrong old password before anything else", QStringLiteral("wrong!"), QStringLiteral("ab"),
         QStringLiteral("abc"), QStringLiteral("Password is incorrect"),
         &MKPasswordChangeDialog::oldPasswordField},
        {"no old password", QString(), QString(), QString(),
         QStringLiteral("Password is incorrect"), &MKPasswordChangeDialog::oldPasswordField},
        {"different lengths", QStringLiteral("old secret"), QStringLiteral("abcdefg"),
         QStringLiteral("abcdef"), QStringLiteral("Passwords don't match"),
         &MKPasswordChangeDialog::password1Field},
        {"one of them empty", QStringLiteral("old secret"), QString(), QStringLiteral("abcdef"),
         QStringLiteral("Passwords don't match"), &MKPasswordChangeDialog::password1Field},
        {"same length, other text", QStringLiteral("old secret"), QStringLiteral("abcdef"),
         QStringLiteral("abcdeg"), QStringLiteral("Passwords don't match"),
         &MKPasswordChangeDialog::password1Field},
        {"too short", QStringLiteral("old secret"), QStringLiteral("abcde"),
         QStringLiteral("abcde"), QStringLiteral("Password is too short (6 minimum)"),
         &MKPasswordChangeDialog::password1Field},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No old password is filled in; the stored hash belongs to "old secret".
        QPointer<MKPasswordChangeDialog> sheet = MKPasswordChangeDialog::changePassword(
            std::nullopt, hash(QStringLiteral("old secret")), kSeed, QStringLiteral("hint"),
            &m_host, 0, record());
        EXPECT_FALSE(sheet->errorField()->isVisible());
        EXPECT_EQ(sheet->focusWidget(), sheet->oldPasswordField());
        type(sheet->oldPasswordField(), c.oldPassword);
        type(sheet->password1Field(), c.password1);
        type(sheet->password2Field(), c.password2);
        sheet->hintField()->setFocus();
        pressOK(sheet);
        ASSERT_TRUE(sheet);
        EXPECT_FALSE(m_outcome->called);
        EXPECT_TRUE(sheet->errorField()->isVisible());
        EXPECT_EQ(sheet->errorField()->text(), c.error);
        // Calls the case's member function on the sheet to get the field that should hold the
        // focus.
        EXPECT_EQ(sheet->focusWidget(), ((*sheet).*c.focus)());
        // Editing hides the complaint.
        QTest::keyClick(sheet->hintField(), Qt::Key_X);
        EXPECT_FALSE(sheet->errorField()->isVisible());
        pressCancel(sheet);
        EXPECT_FALSE(m_outcome->ok);
        *m_outcome = Outcome();
    }
}

TEST_F(PasswordSheets, ChangeSheetWithEmptyNewPasswordsRemovesThePassword) {
    // With the old password filled in and both new fields left empty, OK is accepted with no
    // password, which removes it, and the hint and context pass through.
    MKPasswordChangeDialog* sheet = MKPasswordChangeDialog::changePassword(
        QStringLiteral("old secret"), hash(QStringLiteral("old secret")), kSeed,
        QStringLiteral("my hint"), &m_host, 3, record());
    EXPECT_EQ(sheet->oldPasswordField()->text(), QStringLiteral("old secret"));
    // With the old password given, the focus moves on to the new one.
    EXPECT_TRUE(
        ProcessEventsUntil([&] { return sheet->focusWidget() == sheet->password1Field(); }));
    pressOK(sheet);
    expectAccepted(std::nullopt, QStringLiteral("my hint"), 3);
}

TEST_F(PasswordSheets, ChangeSheetAcceptsANewPassword) {
    MKPasswordChangeDialog* sheet = MKPasswordChangeDialog::changePassword(
        std::nullopt, hash(QStringLiteral("old secret")), kSeed, QString(), &m_host, 0, record());
    type(sheet->oldPasswordField(), QStringLiteral("old secret"));
    type(sheet->password1Field(), QStringLiteral("new secret"));
    type(sheet->password2Field(), QStringLiteral("new secret"));
    pressOK(sheet);
    ASSERT_TRUE(m_outcome->called);
    EXPECT_EQ(m_outcome->password, QStringLiteral("new secret"));
}

TEST_F(PasswordSheets, ChangeSheetWithoutAStoredHashAcceptsNoOldPassword) {
    // With no stored hash there is nothing to match, so any old password is refused.
    QPointer<MKPasswordChangeDialog> sheet = MKPasswordChangeDialog::changePassword(
        std::nullopt, std::nullopt, kSeed, QString(), &m_host, 0, record());
    type(sheet->oldPasswordField(), QStringLiteral("anything"));
    pressOK(sheet);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->errorField()->text(), QStringLiteral("Password is incorrect"));
    pressCancel(sheet);
}

TEST_F(PasswordSheets, VerifySheetAcceptsOnlyThePasswordOfTheHash) {
    // The hint is shown in the sheet's label, and the same text is passed on at acceptance.
    QPointer<MKPasswordVerifyDialog> sheet = MKPasswordVerifyDialog::verifyPassword(
        hash(QStringLiteral("right one")), kSeed, QStringLiteral("a, b"),
        QStringLiteral("The journal is password-protected."), &m_host, 9, record());
    EXPECT_FALSE(sheet->errorField()->isVisible());
    EXPECT_TRUE(sheet->hintLabel()->text().contains(QStringLiteral("a, b")));
    // Both the empty entry and a wrong one are refused; for the empty one, the selection length is
    // 0.
    for (const QString& wrong : {QString(), QStringLiteral("wrong one")}) {
        sheet->passwordField()->clear();
        type(sheet->passwordField(), wrong);
        pressOK(sheet);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->errorField()->text(), QStringLiteral("Password is incorrect"));
        EXPECT_TRUE(sheet->errorField()->isVisible());
        EXPECT_EQ(sheet->focusWidget(), sheet->passwordField());
        EXPECT_EQ(sheet->passwordField()->selectionLength(), wrong.size());
        QTest::keyClick(sheet->passwordField(), Qt::Key_X);
        EXPECT_EQ(sheet->passwordField()->text(), QStringLiteral("x"));
        EXPECT_FALSE(sheet->errorField()->isVisible());
    }
    // The refused password is retyped over, without clearing it first.
    pressOK(sheet);
    ASSERT_TRUE(sheet);
    QTest::keyClicks(sheet->passwordField(), QStringLiteral("right one"));
    // Return accepts just as clicking OK does.
    QTest::keyClick(sheet->passwordField(), Qt::Key_Return);
    expectAccepted(QStringLiteral("right one"), QStringLiteral("a, b"), 9);
}

TEST_F(PasswordSheets, VerifySheetWithoutAHashAsksTheFallbackCheck) {
    // With no hash, this check decides whether a password is accepted.
    const auto check = [](const QString& password) { return password == u"opens it"; };
    QPointer<MKPasswordVerifyDialog> sheet = MKPasswordVerifyDialog::verifyPassword(
        std::nullopt, kSeed, QString(), QStringLiteral("Locked."), &m_host, 0, record(), check);
    type(sheet->passwordField(), QStringLiteral("wrong one"));
    pressOK(sheet);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->errorField()->text(), QStringLiteral("Password is incorrect"));
    sheet->passwordField()->clear();
    type(sheet->passwordField(), QStringLiteral("opens it"));
    pressOK(sheet);
    ASSERT_TRUE(m_outcome->called);
    EXPECT_EQ(m_outcome->password, QStringLiteral("opens it"));
}

TEST_F(PasswordSheets, EveryOKStoresTheKeychainBox) {
    MKPasswordManager& manager = MKPasswordManager::sharedInstance();
    for (const bool box : {true, false}) {
        SCOPED_TRACE(box);
        manager.setUseKeychain(box);
        MKPasswordVerifyDialog* sheet = MKPasswordVerifyDialog::verifyPassword(
            hash(QStringLiteral("right one")), kSeed, QString(), QString(), &m_host, 0, record());
        // The box starts from the manager's current choice.
        EXPECT_EQ(sheet->keychainBox()->isChecked(), box);
        // The choice changes behind the sheet; OK writes the box back unchanged.
        manager.setUseKeychain(!box);
        type(sheet->passwordField(), QStringLiteral("right one"));
        pressOK(sheet);
        EXPECT_EQ(manager.useKeychain(), box);
    }
    // The last pass left the choice at false, so the box starts unchecked and the click below
    // checks it.
    MKPasswordSetDialog* set = MKPasswordSetDialog::setPassword(QString(), &m_host, 0, record());
    QTest::mouseClick(set->keychainBox(), Qt::LeftButton);
    EXPECT_TRUE(set->keychainBox()->isChecked());
    type(set->password1Field(), QStringLiteral("abcdef"));
    type(set->password2Field(), QStringLiteral("abcdef"));
    pressOK(set);
    EXPECT_TRUE(manager.useKeychain());
    // Cancel leaves the choice alone.
    MKPasswordChangeDialog* change = MKPasswordChangeDialog::changePassword(
        std::nullopt, hash(QStringLiteral("abcdef")), kSeed, QString(), &m_host, 0, record());
    // The box starts checked from the stored true, and the click clears it; Cancel must not store
    // that.
    QTest::mouseClick(change->keychainBox(), Qt::LeftButton);
    pressCancel(change);
    EXPECT_TRUE(manager.useKeychain());
}

} // namespace
