/*
 * Reads and writes the enciphered journal file. The cipher's password is shared state set by
 * SetEncryptionPassword, so every cipher call follows its own setting: the program key for the
 * first part and the hash for the third. ReadEncipheredFile fills g_passwordHash and
 * g_passwordHint from the file. It then either reads the journal with a keychain password or sets
 * g_passwordPending and posts the third part so the password can be asked for and checked by
 * PasswordOpensJournal. JournalFileBytes and EncipherPlainBackup use those globals when saving.
 */
#include "EncipheredJournal.h"

#include "DurableFile.h"
#include "JournalFile.h"
#include "JournalState.h"
#include "MKEncryption.h"
#include "MKMemory.h"
#include "MKPasswordManager.h"
#include "NotificationQueue.h"
#include "PimPrefSettings.h"

#include <QFile>
#include <QStringDecoder>

std::optional<QString> g_passwordHash;
QString g_passwordHint;
bool g_passwordPending = false;

namespace {

// Leaves the hash set as the cipher's password, so a later call that needs another key must set it
// again.
std::optional<QByteArray> decipherJournalText(const QString& thirdPart, const QString& hash) {
    SetEncryptionPassword(hash);
    return UnencryptBytes(thirdPart);
}

} // namespace

// For "h,a,b,c", first is 1 and last is 5, giving firstPart "h", hint "a,b" and thirdPart "c".
// With a single comma, first equals last and the answer is none.
std::optional<JournalContainer> SplitJournalContainer(const QString& text) {
    const qsizetype first = text.indexOf(u',');
    const qsizetype last = text.lastIndexOf(u',');
    if (first < 0 || last == first)
        return std::nullopt;
    return JournalContainer{text.left(first), text.mid(first + 1, last - first - 1),
                            text.mid(last + 1)};
}

// Both parts are enciphered before either is checked, and the key is switched between them.
// Swapping the steps would encipher the hash under itself.
std::optional<QByteArray> ComposeJournalContainer(const QString& hash, const QString& hint,
                                                  QByteArrayView text) {
    SetEncryptionPassword(JournalProgramKey());
    const std::optional<QString> firstPart = EncryptString(hash);
    SetEncryptionPassword(hash);
    const std::optional<QString> thirdPart = EncryptBytes(text);
    if (!firstPart || !thirdPart)
        return std::nullopt;
    return (*firstPart + u',' + hint + u',' + *thirdPart).toUtf8();
}

// Without a hash the XML is saved as plain UTF-8. A failed container is logged, and none is passed
// on to the caller.
std::optional<QByteArray> JournalFileBytes(const QString& xml) {
    if (!g_passwordHash)
        return xml.toUtf8();
    std::optional<QByteArray> bytes =
        ComposeJournalContainer(*g_passwordHash, g_passwordHint, xml.toUtf8());
    if (!bytes)
        LogString(QStringLiteral("Can't encrypt database"));
    return bytes;
}

// The password is hashed with the journal's crypt setting. It is accepted only when the deciphered
// bytes pass IsJournalText, since a wrong key can still decipher to bytes.
bool PasswordOpensJournal(const QString& password, const QString& thirdPart) {
    const std::optional<QString> hash = EncryptPassword(password, JournalCryptSetting());
    if (!hash)
        return false;
    const std::optional<QByteArray> text = decipherJournalText(thirdPart, *hash);
    return text && IsJournalText(*text);
}

bool ReadEncipheredFile(QString* failure) {
    const auto fail = [failure](const QString& reason, const QString& logLine) {
        LogString(logLine);
        if (failure)
            *failure = reason;
        return false;
    };
    const auto readFailed = [&fail](const QString& reason, const QString& cause) {
        return fail(
            reason,
            QStringLiteral("Encrypted file read failed (%1): %2.").arg(g_databasePath, cause));
    };
    g_databaseStamp = StampOfFile(g_databasePath);
    QFile file(g_databasePath);
    if (!file.open(QIODevice::ReadOnly))
        return readFailed(QStringLiteral("The file can't be read: %1.").arg(file.errorString()),
                          file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return readFailed(QStringLiteral("The file can't be read: %1.").arg(file.errorString()),
                          file.errorString());
    // Stateless decoding of the whole byte array makes hasError report any invalid sequence in the
    // file.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return readFailed(QStringLiteral("The file is not UTF-8 text."),
                          QStringLiteral("not UTF-8 text"));
    const std::optional<JournalContainer> container = SplitJournalContainer(text);
    if (!container)
        return fail(QStringLiteral("The file is not an enciphered journal."),
                    QStringLiteral("Illegal encrypted file"));
    // The first part is enciphered under the program key, so that key must be set before it is
    // deciphered.
    SetEncryptionPassword(JournalProgramKey());
    g_passwordHash = UnencryptString(container->firstPart);
    // A damaged first part can still decipher to text; only a hash counts,
    // else the password is checked against the journal itself.
    if (g_passwordHash && !IsPasswordHash(*g_passwordHash))
        g_passwordHash.reset();
    g_passwordHint = container->hint;

    std::optional<QString> password = MKPasswordManager::sharedInstance().passwordFromKeychain(
        QString::fromLatin1(kJournalPasswordAccount), g_passwordHash, JournalCryptSetting());
    // The password's characters are overwritten with zeros at once and are not passed on. Only a
    // match in the keychain decides this branch.
    if (password) {
        password->fill(u'\0');
        if (!ReadCurrentFile(failure)) {
            LogString(QStringLiteral("Can't read the enciphered journal %1").arg(g_databasePath));
            return false;
        }
        return true;
    }
    // Waiting for the password is no failure, so the answer is true. The journal stays empty until
    // a password is given.
    g_passwordPending = true;
    NotificationQueue::defaultQueue().enqueue(
        {QString::fromLatin1(kNeedPasswordNotification),
         nullptr,
         {{QString::fromLatin1(kEncryptKey), container->thirdPart}}});
    return true;
}

// A missing plain backup leaves nothing to encipher, so the answer is none. The else-if chain
// stops at the first failure, and its reason is logged and returned. For example, a largestBytes
// of 8388608 reads as "8 MB" by integer division. The enciphered backup is replaced with an empty
// backup path, so no copy of its previous version is kept.
std::optional<QString> EncipherPlainBackup(const QString& plainBackup,
                                           const QString& encipheredBackup, qint64 largestBytes) {
    QFile plain(plainBackup);
    if (!plain.exists())
        return std::nullopt;
    std::optional<QString> failure;
    std::optional<QByteArray> bytes;
    QByteArray text;
    if (!plain.open(QIODevice::ReadOnly) ||
        (text = plain.readAll(), plain.error() != QFileDevice::NoError))
        failure = plain.errorString();
    // Its bytes as they are, in whatever encoding: read back, they are read
    // as the plain file was.
    else if (!g_passwordHash ||
             !(bytes = ComposeJournalContainer(*g_passwordHash, g_passwordHint, text)))
        failure = QStringLiteral("it can't be enciphered");
    else if (bytes->size() > largestBytes)
        failure = QStringLiteral("enciphered, it would take more than %1 MB, the most Duderud "
                                 "reads at its start")
                      .arg(largestBytes / (1024 * 1024));
    else if (const auto written =
                 ReplaceFile(encipheredBackup, encipheredBackup, QString(), *bytes))
        failure = written->reason;
    // The file is closed before it is removed, and also before the failure path returns.
    plain.close();
    // Without an enciphered copy the plain one is the only copy of the
    // journal before this save: it stays.
    if (failure) {
        LogString(QStringLiteral("Can't keep the backup %1 enciphered: %2")
                      .arg(encipheredBackup, *failure));
        return failure;
    }
    if (!plain.remove()) {
        LogString(QStringLiteral("Can't remove the plain backup %1: %2")
                      .arg(plainBackup, plain.errorString()));
        return plain.errorString();
    }
    return std::nullopt;
}

// The text is trimmed before splitting, so surrounding whitespace or a final newline does not end
// up in the third part. A given hash skips the first part. Otherwise the first part must decipher
// to something IsPasswordHash accepts.
std::optional<QByteArray> DecipheredJournalText(const QByteArray& fileBytes,
                                                const std::optional<QString>& hash) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(fileBytes);
    if (utf8.hasError())
        return std::nullopt;
    const std::optional<JournalContainer> container = SplitJournalContainer(text.trimmed());
    if (!container)
        return std::nullopt;
    std::optional<QString> key = hash;
    if (!key) {
        SetEncryptionPassword(JournalProgramKey());
        key = UnencryptString(container->firstPart);
        if (!key || !IsPasswordHash(*key))
            return std::nullopt;
    }
    return decipherJournalText(container->thirdPart, *key);
}

// All three globals are cleared together, so a later save writes plain XML and nothing waits for a
// password.
void ResetJournalPassword() {
    g_passwordHash.reset();
    g_passwordHint.clear();
    g_passwordPending = false;
}
