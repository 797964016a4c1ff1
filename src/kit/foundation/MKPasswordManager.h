// The keychain store: one password per account name, kept as a
// generic-password item of the program in the user's keychain, and the
// user's choice whether passwords are kept there at all.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

class MKPasswordManager {
public:
    static MKPasswordManager& sharedInstance();

    // The service of every item: the bundle identifier.
    const QString& service() const { return m_service; }
    void setService(const QString& service) { m_service = service; }
    // The label given to stored items: the program's display name.
    const QString& label() const { return m_label; }
    void setLabel(const QString& label) { m_label = label; }
    // The description given to new items; "Password" when still unset at
    // the first store.
    const std::optional<QString>& description() const { return m_description; }
    void setDescription(const QString& description) { m_description = description; }
    // The defaults key of the keychain choice: "<bundle identifier>.keychainPassword".
    const QString& keychainKey() const { return m_keychainKey; }
    void setKeychainKey(const QString& key) { m_keychainKey = key; }
    // A number kept for callers as part of the kit's interface: no caller in
    // this program sets or reads it, and the manager gives it to no item.
    uint32_t creatorCode() const { return m_creatorCode; }
    void setCreatorCode(uint32_t code) { m_creatorCode = code; }

    // Whether passwords are kept in the keychain; read from the defaults
    // when the manager is made (absent: no), written there when set.
    bool useKeychain() const { return m_useKeychain; }
    void setUseKeychain(bool use);

    // The account's stored password when its hash under the crypt `setting`
    // equals `expected`. A stored password whose hash differs from the
    // expected one no longer opens anything and its item is deleted; without
    // an expected hash, or when the hash cannot be made, nothing is deleted
    // and nothing is answered.
    std::optional<QString> passwordFromKeychain(const QString& account,
                                                const std::optional<QString>& expected,
                                                const QByteArray& setting) const;
    // The password stored for the service and account, or none when there
    // is no such item or it cannot be read (the keychain's reason is logged).
    std::optional<QString> passwordForService(const QString& service, const QString& account) const;
    // Stores the account's password with this manager's service, label and
    // description; while the keychain is not used, the account's item is
    // removed instead. Answers why the keychain did not take a password
    // (none when it did, or when there was nothing to store).
    std::optional<QString> storePassword(const std::optional<QString>& password,
                                         const QString& account,
                                         const std::optional<QString>& comment = std::nullopt);
    // Stores, replaces or, for no or an empty password, removes one item. A
    // replaced item keeps its description and comment. Failures are logged
    // and answered.
    static std::optional<QString> storePassword(const std::optional<QString>& password,
                                                const QString& service, const QString& account,
                                                const QString& label, const QString& description,
                                                const std::optional<QString>& comment);

private:
    MKPasswordManager();

    QString m_service;
    QString m_label;
    std::optional<QString> m_description;
    QString m_keychainKey;
    bool m_useKeychain = false;
    uint32_t m_creatorCode = 0;

    friend void ResetPasswordManager();
};

// Forgets the manager, so that the next one reads the defaults again; the
// tests use it between cases.
void ResetPasswordManager();
