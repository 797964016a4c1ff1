// Password hashes, DES encipherment of text and Base64: the one-way hash of
// a password under an extended-DES crypt setting, and texts enciphered one
// 8-byte block at a time (electronic-codebook mode) under a process-wide key,
// carried as Base64 with a line feed after every 76 characters.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The 11 characters crypt gives after the 9-character extended-DES setting
// for the password's UTF-8 bytes; none when crypt fails, the setting is not
// of that form, or the answer is anything but the setting and 11 characters
// of crypt's alphabet.
std::optional<QString> EncryptPassword(const QString& password, const QByteArray& setting);
// Whether the text has the form of what EncryptPassword answers: 11
// characters of crypt's alphabet.
bool IsPasswordHash(const QString& text);

// Makes the key of every later EncryptString and UnencryptString from the
// first eight UTF-8 bytes of the password, padded with zero bytes. The key
// is process state: set it right before each use, on the main thread.
void SetEncryptionPassword(const QString& password);

// The bytes enciphered: one byte counting the zero bytes added to fill the
// last block (0-7), then the blocks; as Base64 text.
std::optional<QString> EncryptBytes(QByteArrayView bytes);
// The text's UTF-8 bytes enciphered as EncryptBytes does.
std::optional<QString> EncryptString(const QString& text);
// The bytes EncryptBytes enciphered under the same key; none when the
// Base64 is bad, or its bytes are not a count byte below 8 and whole blocks.
std::optional<QByteArray> UnencryptBytes(const QString& base64);
// The text EncryptString made under the same key; none as for
// UnencryptBytes, or when the deciphered bytes are not UTF-8.
std::optional<QString> UnencryptString(const QString& base64);

// Standard Base64 with "=" padding and a line feed before the 77th, 153rd,
// ... character (none at the end).
QString Base64WithLineFeeds(const QByteArray& bytes);
// Decodes Base64, padded or not, skipping carriage returns and line feeds
// anywhere; decoding ends at the first "=". None when any other character is
// outside the standard alphabet.
std::optional<QByteArray> NewDataFromBase64String(const QString& text);
