/*
 * Checks that keychain items are stored, found, updated and removed by service and account, and
 * that a found item brings back the label, description and comment it was added with. Each fixture
 * gets a fresh UUID service name, so one run's items never meet another's, and TearDown removes
 * the two accounts the cases use.
 */
#include "KeychainItem.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Items of a service of their own, removed again after each case.
class KeychainItemTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a case early; removing an account that holds no item does
    // nothing, as the second removal in the update case also relies on.
    void TearDown() override {
        for (const QString& account : {QStringLiteral("Duderud"), QStringLiteral("Other")})
            KeychainItem::remove(m_service, account);
    }
    const QString m_service =
        QStringLiteral("test.duderud.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

TEST_F(KeychainItemTest, AddedItemsAreFoundWithTheirPasswordAndDetails) {
    const QString account = QStringLiteral("Duderud");
    EXPECT_FALSE(KeychainItem::find(m_service, account));
    EXPECT_FALSE(KeychainItem::password(m_service, account));

    const KeychainItem item{m_service, account, QStringLiteral("Tessly Duderud"),
                            QStringLiteral("Tessly Duderud password"), QStringLiteral("a note")};
    // add returns std::nullopt on success, so a failure shows its returned value in the assertion
    // message.
    ASSERT_EQ(item.add(QByteArrayLiteral("s\xC3\xA9same")), std::nullopt);
    const std::optional<KeychainItem> found = KeychainItem::find(m_service, account);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->label, item.label);
    EXPECT_EQ(found->description, item.description);
    EXPECT_EQ(found->comment, item.comment);
    EXPECT_EQ(KeychainItem::password(m_service, account), QByteArrayLiteral("s\xC3\xA9same"));
    // Another account of the same service is another item.
    EXPECT_FALSE(KeychainItem::password(m_service, QStringLiteral("Other")));
}

TEST_F(KeychainItemTest, UpdateReplacesPasswordAndLabelButKeepsTheRest) {
    const QString account = QStringLiteral("Duderud");
    // update only changes an existing item: with nothing stored yet it returns a value, which
    // marks a failure.
    EXPECT_TRUE(KeychainItem::update(m_service, account, "x", QStringLiteral("L")));
    const KeychainItem item{m_service, account, QStringLiteral("Old"), QStringLiteral("Password"),
                            std::nullopt};
    ASSERT_EQ(item.add("first"), std::nullopt);
    ASSERT_EQ(KeychainItem::update(m_service, account, "second", QStringLiteral("New")),
              std::nullopt);
    EXPECT_EQ(KeychainItem::password(m_service, account), QByteArray("second"));
    const std::optional<KeychainItem> found = KeychainItem::find(m_service, account);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->label, QStringLiteral("New"));
    EXPECT_EQ(found->description, QStringLiteral("Password"));
    // The comment was never given, and update takes only a password and label, so it must still be
    // absent.
    EXPECT_EQ(found->comment, std::nullopt);

    KeychainItem::remove(m_service, account);
    EXPECT_FALSE(KeychainItem::find(m_service, account));
    EXPECT_FALSE(KeychainItem::password(m_service, account));
    KeychainItem::remove(m_service, account);
}

} // namespace
