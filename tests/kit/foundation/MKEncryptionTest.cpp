/*
 * Tests password hashing and the text cipher with its base64 wrapping. EncryptPassword hashes a
 * password under a crypt setting and returns no value for a setting it cannot use.
 * SetEncryptionPassword sets a key that later EncryptString and UnencryptString calls share, so
 * each test sets its key before enciphering. Enciphered data is one count byte followed by
 * eight-byte blocks, and it is written as base64 with a line feed every 76 characters. The base64
 * reader accepts padded, unpadded and line-broken input.
 */
#include "MKEncryption.h"

#include "QStringPrinter.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <optional>

namespace {

// A single setting shared by the hash tests, so their results can be compared with one another.
const QByteArray kSetting = QByteArrayLiteral("_3p/.MVQD");

// Known answers made with independent implementations: libxcrypt's crypt
// through another language's binding for the hashes, the openssl tool's
// des-ecb for the enciphered texts.
TEST(Encryption, PasswordHashesMatchCrypt) {
    const struct {
        QString password;
        QByteArray setting;
        std::optional<QString> hash;
    } cases[] = {
        {QStringLiteral("abcdefgh"), kSetting, QStringLiteral("lA/FuikN7Sc")},
        {QStringLiteral("correct horse battery"), kSetting, QStringLiteral("MyPUs6ofciI")},
        {QString(), kSetting, QStringLiteral("TABe3kkq4zs")},
        {QStringLiteral("s\u00E9same\u20AC"), kSetting, QStringLiteral("ZX2TA/oMgNQ")},
        {QStringLiteral("a,b,c,d1"), kSetting, QStringLiteral("0aZOe.Bnd4k")},
        {QStringLiteral("abcdefgh"), QByteArrayLiteral("_J9..rasm"), QStringLiteral("83cO0w9QCe6")},
        // Settings crypt refuses, or that are not extended DES, give no hash
        // (an empty one would match every password).
        {QStringLiteral("abcdefgh"), QByteArrayLiteral("_3p/"), std::nullopt},
        {QStringLiteral("abcdefgh"), QByteArrayLiteral("bad!"), std::nullopt},
        {QStringLiteral("abcdefgh"), QByteArrayLiteral("_3p/.MV!D"), std::nullopt},
        {QStringLiteral("abcdefgh"), QByteArrayLiteral("$1$abcdef"), std::nullopt},
        {QStringLiteral("abcdefgh"), QByteArray(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password.toStdString() + " / " + c.setting.toStdString());
        EXPECT_EQ(EncryptPassword(c.password, c.setting), c.hash);
    }
}

TEST(Encryption, EncipheredTextsMatchDesEcb) {
    const struct {
        QString key;
        QString text;
        QString base64;
    } cases[] = {
        {QStringLiteral("abcdefgh"), QString(), QStringLiteral("AA==")},
        {QStringLiteral("abcdefgh"), QStringLiteral("12345678"), QStringLiteral("ACHGDaU0JIvO")},
        {QStringLiteral("abcdefgh"), QStringLiteral("123456789"),
         QStringLiteral("ByHGDaU0JIvOXAr1xfaA/Ic=")},
        // Only the first eight bytes of the key count.
        {QStringLiteral("correct horse battery"), QStringLiteral("12345678"),
         QStringLiteral("AKBR/APWsnpv")},
        {QStringLiteral("correct horse"), QStringLiteral("12345678"),
         QStringLiteral("AKBR/APWsnpv")},
        // The empty key is the all-zero (weak) key, and it still enciphers.
        {QString(), QStringLiteral("123456789"), QStringLiteral("B2LdjkphThr5TkWfku4jods=")},
        {QStringLiteral("s\u00E9same\u20AC"), QStringLiteral("caf\u00E9 au lait"),
         QStringLiteral("A+J/IOsXOwjAIf1RMbWD8Rw=")},
        {QStringLiteral("a,b,c,d1"), QStringLiteral("12345678"), QStringLiteral("AOXM8w5V2R7T")},
        {QStringLiteral("TM8H1o2mz0w"),
         QStringLiteral("<journal version=\"1\"><entries/></journal> and a tail long enough to "
                        "pass 76 columns"),
         QStringLiteral("Bb8JfuxNqd4R2ym22HQbTwpyr0A7Ib80ZHiTMSXWf6MfEZtqm0kfUDHaU+1JrDNYvl8MD6LRwG"
                        "ui\nW9+0jF5o8/TGylskPXKoxEk0YPi7jGbbBYaeOd10OTo=")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " / " + c.text.toStdString());
        // The key must be set before each case because the cipher reads it from shared state.
        // UnencryptString needs that same key to give the text back.
        SetEncryptionPassword(c.key);
        EXPECT_EQ(EncryptString(c.text), c.base64);
        EXPECT_EQ(UnencryptString(c.base64), c.text);
    }
}

// Hashing is deterministic for a given setting, and changing the case of one letter changes the
// hash.
TEST(Encryption, HashIsElevenCryptCharactersAndRepeatable) {
    const std::optional<QString> hash = EncryptPassword(QStringLiteral("secret"), kSetting);
    ASSERT_TRUE(hash);
    EXPECT_EQ(hash->size(), 11);
    EXPECT_EQ(EncryptPassword(QStringLiteral("secret"), kSetting), hash);
    EXPECT_NE(EncryptPassword(QStringLiteral("secreT"), kSetting), hash);
}

TEST(Encryption, CountByteAndBlocksBeforeBase64) {
    SetEncryptionPassword(QStringLiteral("key"));
    // Data length is 1 plus 8 per block, and the count byte holds the padding added to fill the
    // last block. "123456789" is nine bytes, so it takes two blocks with 7 padding bytes, 17 bytes
    // in all. "é" is two UTF-8 bytes and is padded by 6. Eight bytes fill one block exactly and
    // need no padding.
    const struct {
        QString text;
        qsizetype length;
        char count;
    } cases[] = {
        {QString(), 1, 0},
        {QStringLiteral("12345678"), 9, 0},
        {QStringLiteral("123456789"), 17, 7},
        {QStringLiteral("\u00E9"), 9, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<QString> base64 = EncryptString(c.text);
        ASSERT_TRUE(base64);
        const std::optional<QByteArray> data = NewDataFromBase64String(*base64);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->size(), c.length);
        EXPECT_EQ(data->at(0), c.count);
    }
}

TEST(Encryption, RoundTripNeedsTheSameKey) {
    const QString text = QStringLiteral("Dear diary, \u00E6\u00F8\u00E5 \U0001F600 and more text");
    SetEncryptionPassword(QStringLiteral("right key"));
    const std::optional<QString> base64 = EncryptString(text);
    ASSERT_TRUE(base64);
    EXPECT_EQ(UnencryptString(*base64), text);
    SetEncryptionPassword(QStringLiteral("wrong key"));
    // With another key the result must differ, whether it comes back as no value or as garbled
    // text.
    EXPECT_NE(UnencryptString(*base64), text);
}

TEST(Encryption, Base64BreaksLinesAfter76Characters) {
    // 57 bytes encode to exactly 76 characters, so 56, 57 and 58 probe the line boundary from both
    // sides.
    for (const qsizetype size : {0, 56, 57, 58, 114, 200}) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, '\0');
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char(i * 37 + 11);
        const QString text = Base64WithLineFeeds(bytes);
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].size(), i + 1 < lines.size() ? 76 : (size + 2) / 3 * 4 - 76 * i);
        EXPECT_EQ(lines.join(QString()), QString::fromLatin1(bytes.toBase64()));
        EXPECT_EQ(NewDataFromBase64String(text), bytes);
        EXPECT_EQ(NewDataFromBase64String(lines.join(QString())), bytes);
        // Carriage returns are skipped as well, so CRLF line breaks read back to the same bytes.
        EXPECT_EQ(NewDataFromBase64String(lines.join(QStringLiteral("\r\n"))), bytes);
    }
}

// Reading stops at the first "=", so anything after padding is ignored, as "QUI=garbage!" shows.
// Before that point, a space, tab, "-", "_" or non-ASCII character refuses the whole text.
TEST(Encryption, Base64ReaderAcceptsPaddedUnpaddedAndRefusesStrangers) {
    const struct {
        QString text;
        std::optional<QByteArray> data;
    } cases[] = {
        {QStringLiteral("QQ=="), QByteArray("A")},
        {QStringLiteral("QQ"), QByteArray("A")},
        {QStringLiteral("QUI="), QByteArray("AB")},
        {QStringLiteral("QUI"), QByteArray("AB")},
        {QStringLiteral("QUJD"), QByteArray("ABC")},
        {QStringLiteral("QU\nJ\rD"), QByteArray("ABC")},
        {QStringLiteral("QUI=garbage!"), QByteArray("AB")},
        {QStringLiteral("QUJD="), QByteArray("ABC")},
        {QString(), QByteArray()},
        {QStringLiteral("QU JD"), std::nullopt},
        {QStringLiteral("QU-D"), std::nullopt},
        {QStringLiteral("QU_D"), std::nullopt},
        {QStringLiteral("QU\u00E9D"), std::nullopt},
        {QStringLiteral("QU\tD"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(NewDataFromBase64String(c.text), c.data);
    }
}

// Ten bytes are not a count byte plus whole blocks, and a count of 8 exceeds the most padding a
// block can need. Both are refused, as is data with no bytes at all.
TEST(Encryption, UnencryptRefusesMalformedData) {
    SetEncryptionPassword(QStringLiteral("key"));
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"ten bytes", QByteArray(10, '\0')},
        {"count byte 8", QByteArray(1, '\x08') + QByteArray(8, 'x')},
        {"nothing", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UnencryptString(QString::fromLatin1(c.data.toBase64())), std::nullopt);
    }
    EXPECT_EQ(UnencryptString(QStringLiteral("not base64!")), std::nullopt);
    // A lone zero count byte with no blocks is how empty text is enciphered, so it reads back as
    // empty text rather than no value.
    EXPECT_EQ(UnencryptString(QStringLiteral("AA==")), QString());
}

} // namespace
