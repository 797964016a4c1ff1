// Generic-password items of the user's keychain: one password per service
// and account, with a label, a description and an optional comment, kept by
// the Secret Service of the desktop session. Every call waits for the answer
// and runs on the main thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct KeychainItem {
    QString service;
    QString account;
    QString label;
    QString description;
    std::optional<QString> comment;

    // The stored item of the service and account (without its password),
    // or none when there is none or the keychain cannot be reached.
    static std::optional<KeychainItem> find(const QString& service, const QString& account);
    // The password of the service and account's item, or none when there is
    // no item or its password cannot be read; in the latter case `failure`,
    // when given, receives the keychain's reason.
    static std::optional<QByteArray> password(const QString& service, const QString& account,
                                              QString* failure = nullptr);
    // Stores a new item with `password`. Answers the keychain's reason when
    // that fails, none on success.
    std::optional<QString> add(const QByteArray& password) const;
    // Gives the existing item of the service and account a new password and
    // label; its description and comment stay. The reason on failure.
    static std::optional<QString> update(const QString& service, const QString& account,
                                         const QByteArray& password, const QString& label);
    // Removes the item of the service and account, if there is one.
    static void remove(const QString& service, const QString& account);
};
