/*
 * Hashes passwords with extended-DES crypt and enciphers bytes block by block under one key shared
 * by the whole process, carrying the results as Base64 text. EncryptBytes puts a padding count
 * before the blocks, and Base64WithLineFeeds wraps the result into lines. UnencryptBytes reverses
 * this through NewDataFromBase64String, checking the count byte and the block layout before
 * deciphering. Working copies of plain text are overwritten with zero bytes once they have been
 * used.
 */
#include "MKEncryption.h"

#include "DesCipher.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr qsizetype kSettingLength = 9;
constexpr qsizetype kHashLength = 11;
constexpr qsizetype kBase64LineLength = 76;
constexpr int kBlock = DesCipher::kBlockSize;

const char kCryptAlphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The zero check is needed because strchr finds the string's own terminator when asked for 0.
bool isCryptCharacter(char c) {
    return c != 0 && std::strchr(kCryptAlphabet, c) != nullptr;
}

// Starts with a key built from no password bytes, so the enciphering functions always find a key
// to use; SetEncryptionPassword replaces it.
std::unique_ptr<DesCipher::Key>& currentKey() {
    static std::unique_ptr<DesCipher::Key> key = std::make_unique<DesCipher::Key>(QByteArray());
    return key;
}

// The 6-bit value of a standard Base64 character, -1 for any other.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::optional<QString> EncryptPassword(const QString& password, const QByteArray& setting) {
    if (setting.size() != kSettingLength || setting.front() != '_')
        return std::nullopt;
    QByteArray bytes = password.toUtf8();
    const std::optional<QByteArray> answer = DesCipher::Crypt(bytes, setting);
    bytes.fill(0);
    // A refused setting comes back as a short failure token: reading past
    // the setting's length there would give garbage or an empty hash that
    // every password matches.
    if (!answer || answer->size() != kSettingLength + kHashLength || !answer->startsWith(setting))
        return std::nullopt;
    const QString hash = QString::fromLatin1(answer->mid(kSettingLength));
    if (!IsPasswordHash(hash))
        return std::nullopt;
    return hash;
}

bool IsPasswordHash(const QString& text) {
    // The range check must come before the narrowing to char: without it, U+012E would be cut down
    // to '.' and pass.
    return text.size() == kHashLength && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
               return c.unicode() < 0x80 && isCryptCharacter(char(c.unicode()));
           });
}

void SetEncryptionPassword(const QString& password) {
    QByteArray bytes = password.toUtf8();
    currentKey() = std::make_unique<DesCipher::Key>(bytes);
    bytes.fill(0);
}

std::optional<QString> EncryptBytes(QByteArrayView bytes) {
    // Rounds the length up to whole 8-byte blocks and stores the shortfall in the first byte. For
    // example, 13 bytes become 16, with a count byte of 3 and three zero bytes of fill. Empty
    // input gives the count byte 0 and nothing else.
    const qsizetype padded = (bytes.size() + kBlock - 1) / kBlock * kBlock;
    QByteArray enciphered(padded + 1, '\0');
    enciphered[0] = char(padded - bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(enciphered.data() + 1, bytes.data(), size_t(bytes.size()));
    const DesCipher::Key& key = *currentKey();
    // Blocks are enciphered in place, one after another, starting just after the count byte.
    auto* const blocks = reinterpret_cast<uint8_t*>(enciphered.data() + 1);
    for (qsizetype offset = 0; offset < padded; offset += kBlock)
        key.encryptBlock(blocks + offset);
    return Base64WithLineFeeds(enciphered);
}

std::optional<QString> EncryptString(const QString& text) {
    QByteArray bytes = text.toUtf8();
    std::optional<QString> enciphered = EncryptBytes(bytes);
    bytes.fill(0);
    return enciphered;
}

std::optional<QByteArray> UnencryptBytes(const QString& base64) {
    std::optional<QByteArray> data = NewDataFromBase64String(base64);
    // Valid data is the count byte plus whole blocks, so its size leaves 1 when divided by 8 (17
    // bytes are the count and two blocks), and the count is at most 7.
    if (!data || data->size() % kBlock != 1 || uint8_t(data->at(0)) >= kBlock)
        return std::nullopt;
    const qsizetype padding = uint8_t(data->at(0));
    QByteArray plain = data->mid(1);
    const DesCipher::Key& key = *currentKey();
    auto* const blocks = reinterpret_cast<uint8_t*>(plain.data());
    for (qsizetype offset = 0; offset < plain.size(); offset += kBlock)
        key.decryptBlock(blocks + offset);
    // With no blocks there is nothing to chop; otherwise the count, being below 8, never exceeds
    // the deciphered length.
    if (!plain.isEmpty())
        plain.chop(padding);
    return plain;
}

std::optional<QString> UnencryptString(const QString& base64) {
    std::optional<QByteArray> plain = UnencryptBytes(base64);
    if (!plain)
        return std::nullopt;
    // A stateless decoder checks the whole buffer at once, so an invalid UTF-8 sequence anywhere
    // in it refuses the result.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*plain);
    plain->fill(0);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString Base64WithLineFeeds(const QByteArray& bytes) {
    const QByteArray encoded = bytes.toBase64();
    QString text;
    text.reserve(encoded.size() + encoded.size() / kBase64LineLength);
    // For example, 100 Base64 characters give a 76-character line, a line feed, and then 24
    // characters.
    for (qsizetype start = 0; start < encoded.size(); start += kBase64LineLength) {
        if (start > 0)
            text += u'\n';
        text += QLatin1String(encoded.mid(start, kBase64LineLength));
    }
    return text;
}

std::optional<QByteArray> NewDataFromBase64String(const QString& text) {
    const QByteArray input = text.toUtf8();
    QByteArray data;
    data.reserve((input.size() + 3) / 4 * 3 + 2);
    uint32_t bits = 0;
    int values = 0; // values of the current group of four
    for (const char c : input) {
        if (c == '\r' || c == '\n')
            continue;
        // Padding ends the data: the byte it would finish is not part of it.
        if (c == '=')
            break;
        const int value = base64Value(c);
        if (value < 0)
            return std::nullopt;
        // Each value adds 6 bits. From the second value of a group on, every value completes one
        // byte, taken from the top of the bits not yet used: 12 bits shift by 4, 18 bits by 2, and
        // 24 bits by 0. A single leftover value gives no byte.
        bits = (bits << 6) | uint32_t(value);
        ++values;
        if (values >= 2)
            data.append(char((bits >> (2 * (4 - values))) & 0xFF));
        if (values == 4) {
            values = 0;
            bits = 0;
        }
    }
    return data;
}
