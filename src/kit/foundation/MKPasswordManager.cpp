/*
 * Keeps one lazily made manager whose service, label and keychain choice come from the
 * application's identity and defaults, and reads, checks and stores account passwords as keychain
 * items. Reading through passwordFromKeychain goes through passwordForService and then compares
 * hashes. Storing through the instance overload goes through the static one, which chooses between
 * adding, updating and removing an item.
 */
#include "MKPasswordManager.h"

#include "AppInfo.h"
#include "Defaults.h"
#include "KeychainItem.h"
#include "MKEncryption.h"
#include "MKMemory.h"

#include <memory>

namespace {

std::unique_ptr<MKPasswordManager>& instanceSlot() {
    static std::unique_ptr<MKPasswordManager> instance;
    return instance;
}

} // namespace

MKPasswordManager& MKPasswordManager::sharedInstance() {
    std::unique_ptr<MKPasswordManager>& slot = instanceSlot();
    // Made on the first call and kept until ResetPasswordManager drops it, after which the next
    // call reads the defaults again.
    if (!slot)
        slot.reset(new MKPasswordManager());
    return *slot;
}

// m_useKeychain is read with m_keychainKey, which is declared, and so built, before it; reordering
// the members would read an empty key.
MKPasswordManager::MKPasswordManager()
    : m_service(AppInfo::bundleIdentifier()), m_label(AppInfo::displayName()),
      m_keychainKey(AppInfo::bundleIdentifier() + QStringLiteral(".keychainPassword")),
      m_useKeychain(Defaults::standard().boolForKey(m_keychainKey)) {}

void MKPasswordManager::setUseKeychain(bool use) {
    m_useKeychain = use;
    Defaults::standard().setBool(m_keychainKey, use);
}

std::optional<QString>
MKPasswordManager::passwordFromKeychain(const QString& account,
                                        const std::optional<QString>& expected,
                                        const QByteArray& setting) const {
    if (!expected)
        return std::nullopt;
    std::optional<QString> password = passwordForService(m_service, account);
    if (!password)
        return std::nullopt;
    // The stored password is hashed with the same crypt setting that produced the expected hash,
    // so the two strings can be compared directly.
    const std::optional<QString> hash = EncryptPassword(*password, setting);
    if (!hash)
        return std::nullopt;
    if (*hash == *expected)
        return password;
    // The mismatched password text is overwritten before its item is removed.
    password->fill(u'\0');
    KeychainItem::remove(m_service, account);
    return std::nullopt;
}

std::optional<QString> MKPasswordManager::passwordForService(const QString& service,
                                                             const QString& account) const {
    QString failure;
    std::optional<QByteArray> password = KeychainItem::password(service, account, &failure);
    // Any reason the keychain gives is logged, whether or not a password came back.
    if (!failure.isEmpty())
        LogString(QStringLiteral("Password fetch failed for account %1: %2").arg(account, failure));
    if (!password)
        return std::nullopt;
    const QString text = QString::fromUtf8(*password);
    // The UTF-8 bytes are zero-filled once they have been decoded.
    password->fill('\0');
    return text;
}

std::optional<QString> MKPasswordManager::storePassword(const std::optional<QString>& password,
                                                        const QString& account,
                                                        const std::optional<QString>& comment) {
    if (!m_description)
        m_description = QStringLiteral("Password");
    // With the keychain off, the static overload gets no password, and so it removes any existing
    // item for the account.
    return storePassword(m_useKeychain ? password : std::nullopt, m_service, account, m_label,
                         *m_description, comment);
}

std::optional<QString> MKPasswordManager::storePassword(
    const std::optional<QString>& password, const QString& service, const QString& account,
    const QString& label, const QString& description, const std::optional<QString>& comment) {
    const bool none = !password || password->isEmpty();
    std::optional<QString> failure;
    // Removing an item, or finding nothing to store, answers none, so only a failed add or update
    // reaches the caller.
    if (KeychainItem::find(service, account)) {
        if (none) {
            KeychainItem::remove(service, account);
            return std::nullopt;
        }
        failure = KeychainItem::update(service, account, password->toUtf8(), label);
    } else {
        if (none)
            return std::nullopt;
        failure =
            KeychainItem{service, account, label, description, comment}.add(password->toUtf8());
    }
    if (failure)
        LogString(
            QStringLiteral("Password store failed for account %1: %2").arg(account, *failure));
    return failure;
}

void ResetPasswordManager() {
    instanceSlot().reset();
}
