/*
 * Tests the shared password manager against the session's keychain: its defaults taken from the
 * program's names, keeping one item per service and account with the latest password, removing
 * that item, and answering a stored password only when it matches an expected hash. The fixture
 * gives each test a fresh random service and a private settings folder, resets the shared instance
 * before and after, and removes the test's item at teardown so tests never see each other's
 * passwords. stored() reads the item back through the manager for the fixture's service and
 * account.
 */
#include "MKPasswordManager.h"

#include "AppInfo.h"
#include "Defaults.h"
#include "KeychainItem.h"
#include "MKEncryption.h"
#include "QStringPrinter.h"
#include "TestSupport.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace {

// A manager with a service of its own in the session's keychain, and its
// settings in a private folder.
class PasswordManager : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPasswordManager();
        // The shared instance keeps state between tests, so it is reset and then pointed at this
        // test's own service.
        manager().setService(m_service);
    }
    void TearDown() override {
        KeychainItem::remove(m_service, m_account);
        ResetPasswordManager();
    }
    static MKPasswordManager& manager() { return MKPasswordManager::sharedInstance(); }
    std::optional<QString> stored() const {
        return manager().passwordForService(m_service, m_account);
    }

    ScopedSettingsFolder m_settings;
    // A random UUID keeps this test's item apart from items left by any other test or run.
    const QString m_service =
        QStringLiteral("test.duderud.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString m_account = QStringLiteral("Duderud");
};

TEST_F(PasswordManager, StartsFromTheProgramsNamesAndTheStoredChoice) {
    // Reset again to drop the setService done in SetUp, so the values below are the defaults.
    ResetPasswordManager();
    EXPECT_EQ(manager().service(), AppInfo::bundleIdentifier());
    EXPECT_EQ(manager().label(), AppInfo::displayName());
    EXPECT_EQ(manager().keychainKey(), AppInfo::bundleIdentifier() + ".keychainPassword");
    EXPECT_EQ(manager().description(), std::nullopt);
    EXPECT_FALSE(manager().useKeychain());

    manager().setUseKeychain(true);
    // Reloading the settings domains and resetting the manager shows the keychain choice was
    // stored in settings, not just held in memory.
    Defaults::resetDomains();
    ResetPasswordManager();
    EXPECT_TRUE(manager().useKeychain());
}

TEST_F(PasswordManager, StoringKeepsOneItemWithTheLatestPassword) {
    manager().setUseKeychain(true);
    // "note" becomes the item's comment, checked below.
    manager().storePassword(QStringLiteral("first"), m_account, QStringLiteral("note"));
    // The first store without a description gives the item "Password".
    EXPECT_EQ(manager().description(), QStringLiteral("Password"));
    // The second store replaces the password in the same item; the comment and description from
    // the first store stay.
    manager().storePassword(QStringLiteral("s\u00E9same"), m_account);
    EXPECT_EQ(stored(), QStringLiteral("s\u00E9same"));
    const std::optional<KeychainItem> item = KeychainItem::find(m_service, m_account);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->label, manager().label());
    EXPECT_EQ(item->description, QStringLiteral("Password"));
    EXPECT_EQ(item->comment, QStringLiteral("note"));
}

TEST_F(PasswordManager, NoPasswordAnEmptyOneOrNoKeychainRemovesTheItem) {
    const struct {
        const char* what;
        bool useKeychain;
        std::optional<QString> password;
    } cases[] = {
        {"keychain not used", false, QStringLiteral("new")},
        {"empty password", true, QString()},
        {"no password", true, std::nullopt},
    };
    // Each case starts from a stored "old" password and then stores with the keychain off, an
    // empty password or no password, each of which must delete the item.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager().setUseKeychain(true);
        manager().storePassword(QStringLiteral("old"), m_account);
        ASSERT_EQ(stored(), QStringLiteral("old"));
        manager().setUseKeychain(c.useKeychain);
        manager().storePassword(c.password, m_account);
        EXPECT_EQ(stored(), std::nullopt);
        EXPECT_FALSE(KeychainItem::find(m_service, m_account));
    }
    // Nothing stored and nothing to store: nothing happens.
    manager().setUseKeychain(false);
    manager().storePassword(QStringLiteral("new"), m_account);
    EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(PasswordManager, FetchAnswersOnlyAMatchingPasswordAndDeletesOnlyAKnownMismatch) {
    const QByteArray setting = QByteArrayLiteral("_3p/.MVQD");
    // Both hashes use the same setting, so they differ only in the password hashed.
    const std::optional<QString> rightHash = EncryptPassword(QStringLiteral("right one"), setting);
    const std::optional<QString> otherHash = EncryptPassword(QStringLiteral("other one"), setting);
    ASSERT_TRUE(rightHash && otherHash);
    const struct {
        const char* what;
        std::optional<QString> expected;
        QByteArray setting;
        std::optional<QString> answer;
        bool itemKept;
    } cases[] = {
        {"matching hash", rightHash, setting, QStringLiteral("right one"), true},
        {"another password's hash", otherHash, setting, std::nullopt, false},
        {"an empty hash", QString(), setting, std::nullopt, false},
        // The journal's hash could not be read: the stored password may
        // still be the right one.
        {"no hash", std::nullopt, setting, std::nullopt, true},
        {"a setting crypt refuses", rightHash, QByteArrayLiteral("bad!"), std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager().setUseKeychain(true);
        manager().storePassword(QStringLiteral("right one"), m_account);
        ASSERT_EQ(stored(), QStringLiteral("right one"));
        // A hash from a different password, or an empty hash, deletes the item; a missing hash or
        // a setting crypt rejects leaves it, since neither shows the stored password is wrong.
        EXPECT_EQ(manager().passwordFromKeychain(m_account, c.expected, c.setting), c.answer);
        EXPECT_EQ(stored().has_value(), c.itemKept);
        // A second fetch after a deletion finds nothing.
        if (!c.itemKept) {
            EXPECT_EQ(manager().passwordFromKeychain(m_account, rightHash, setting), std::nullopt);
        }
    }
    // With the item gone, even the right hash gets nothing.
    KeychainItem::remove(m_service, m_account);
    EXPECT_EQ(manager().passwordFromKeychain(m_account, rightHash, setting), std::nullopt);
}

} // namespace
