// The enciphered journal: the password that protects the journal and the
// file form it takes then ("Duderud.xml_pp"), three parts joined by commas:
// the password hash enciphered under the program key, the hint in clear and
// the journal XML enciphered under the hash, the first and last part as
// Base64. It only stops casual reading: the key and crypt setting are known
// and the cipher is single DES, so the file alone yields the journal.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The journal's password hash (none: the journal is not protected) and hint.
extern std::optional<QString> g_passwordHash;
extern QString g_passwordHint;
// An enciphered journal was found whose password has not been given yet:
// the journal in memory is empty, so nothing may change or save it.
extern bool g_passwordPending;

// Posted, when the event loop is idle, with {kEncryptKey: the third part}
// when the password of the enciphered journal must be asked for.
inline constexpr const char* kNeedPasswordNotification = "revudorer.needPassword";
inline constexpr const char* kEncryptKey = "encrypt";
// The keychain account of the journal's password.
inline constexpr const char* kJournalPasswordAccount = "Duderud";

struct JournalContainer {
    QString firstPart;
    QString hint;
    QString thirdPart;
};

// Splits the file text at its first and last comma (the hint may hold
// commas, Base64 never does). None with fewer than two commas.
std::optional<JournalContainer> SplitJournalContainer(const QString& text);

// The file text for the journal's text (its bytes, in whatever encoding
// they are) under the password hash, or none when enciphering fails.
std::optional<QByteArray> ComposeJournalContainer(const QString& hash, const QString& hint,
                                                  QByteArrayView text);

// Reads the enciphered file at g_databasePath: takes the hash and the hint,
// then opens the journal with the password kept in the keychain as
// ReadCurrentFile reads it, or, when the keychain has none that matches,
// queues the password request and leaves the journal empty with
// g_passwordPending set. False when the file cannot be read, is not a
// container, or its journal cannot be read; `failure`, when given, then
// gets a sentence that says which.
bool ReadEncipheredFile(QString* failure = nullptr);

// Whether `password` deciphers the third part into a journal document: the
// check for a container whose first part could not be read, so that no hash
// is known to compare with.
bool PasswordOpensJournal(const QString& password, const QString& thirdPart);

// The journal's file text: plain XML without a password, else the
// container. None when enciphering fails.
std::optional<QByteArray> JournalFileBytes(const QString& xml);

// Once the journal is saved enciphered, no plain copy may stay beside it:
// the plain backup is enciphered under the journal's password into
// `encipheredBackup`, and removed. When it cannot be enciphered, or its
// enciphered form would take more than `largestBytes` (more than the start
// reads), it is the only copy of the journal before the save that can be
// read and stays; the answer is then the reason (also when it could not be
// removed).
std::optional<QString> EncipherPlainBackup(const QString& plainBackup,
                                           const QString& encipheredBackup, qint64 largestBytes);

// The journal's text in an enciphered file's bytes: the bytes its third
// part deciphers to (in whatever encoding they are), under `hash`, or
// without one under the hash its first part holds; none when the bytes are
// no container or do not decipher.
std::optional<QByteArray> DecipheredJournalText(const QByteArray& fileBytes,
                                                const std::optional<QString>& hash = std::nullopt);

// Forgets the password and anything pending.
void ResetJournalPassword();
