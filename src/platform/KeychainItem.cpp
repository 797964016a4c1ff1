/*
 * Stores, finds and removes passwords through libsecret, which is opened and resolved on first
 * use. Each entry point gives up when any of its functions is missing. Items are matched under one
 * schema of four string attributes, with service and account as the lookup key; description and
 * comment are added only when storing. Attribute tables own copies of their strings and are
 * released by a unique_ptr, and keychain errors come back as their message text.
 */
#include "KeychainItem.h"

#include "LazyLibrary.h"

// GLib's headers use "signals" as a name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <iterator>
#include <memory>

namespace {

// libsecret (and through it the Secret Service's D-Bus client), opened the
// first time a password is stored or looked up.
struct SecretLibrary {
    LAZY_FUNCTION(secret_password_storev_sync);
    LAZY_FUNCTION(secret_password_searchv_sync);
    LAZY_FUNCTION(secret_retrievable_get_attributes);
    LAZY_FUNCTION(secret_retrievable_get_label);
    LAZY_FUNCTION(secret_password_lookupv_sync);
    LAZY_FUNCTION(secret_password_free);
    LAZY_FUNCTION(secret_password_clearv_sync);
    // True only when every function above resolved.
    bool complete = false;
};

// Constructing this opens nothing; the library is opened by the first resolve in secret().
LazyLibrary& secretFile() {
    static LazyLibrary file({"libsecret-1.so.0"}, "libsecret-1-0");
    return file;
}

// Resolved once for the whole run: && stops at the first missing function, so those after it stay
// null, complete stays false and no caller reaches them.
const SecretLibrary& secret() {
    static const SecretLibrary library = [] {
        LazyLibrary& file = secretFile();
        SecretLibrary found;
        found.complete = LAZY_RESOLVE(file, found, secret_password_storev_sync) &&
                         LAZY_RESOLVE(file, found, secret_password_searchv_sync) &&
                         LAZY_RESOLVE(file, found, secret_retrievable_get_attributes) &&
                         LAZY_RESOLVE(file, found, secret_retrievable_get_label) &&
                         LAZY_RESOLVE(file, found, secret_password_lookupv_sync) &&
                         LAZY_RESOLVE(file, found, secret_password_free) &&
                         LAZY_RESOLVE(file, found, secret_password_clearv_sync);
        return found;
    }();
    return library;
}

// The attributes after the four stay zeroed by schema{}, and a null name ends libsecret's
// attribute list.
const SecretSchema* schema() {
    static const SecretSchema generic = [] {
        SecretSchema schema{};
        schema.name = "com.tesslywren.GenericPassword";
        schema.flags = SECRET_SCHEMA_NONE;
        const char* const names[] = {"service", "account", "description", "comment"};
        for (size_t i = 0; i < std::size(names); ++i)
            schema.attributes[i] = {names[i], SECRET_SCHEMA_ATTRIBUTE_STRING};
        return schema;
    }();
    return &generic;
}

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

// The table frees its keys and values with g_free on unref, so everything inserted must be a
// g_strdup copy.
Attributes newAttributes() {
    return Attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
}

// The UTF-8 temporary lives until the end of the statement, and g_strdup copies it before then.
void setAttribute(GHashTable* table, const char* name, const QString& value) {
    g_hash_table_insert(table, g_strdup(name), g_strdup(value.toUtf8().constData()));
}

Attributes itemAttributes(const QString& service, const QString& account) {
    Attributes table = newAttributes();
    setAttribute(table.get(), "service", service);
    setAttribute(table.get(), "account", account);
    return table;
}

// Frees the error, so the caller must not touch it afterwards; no error gives a generic reason.
QString takeReason(GError* error) {
    if (!error)
        return QStringLiteral("unknown error");
    const QString reason = QString::fromUtf8(error->message);
    g_error_free(error);
    return reason;
}

// A missing attribute looks up as null, which gives an empty string.
QString attribute(GHashTable* table, const char* name) {
    return QString::fromUtf8(static_cast<const char*>(g_hash_table_lookup(table, name)));
}

// None on success; otherwise the library's load failure, or the GError's message.
std::optional<QString> store(GHashTable* attributes, const QString& label,
                             const QByteArray& password) {
    if (!secret().complete)
        return secretFile().failure();
    GError* error = nullptr;
    const QByteArray labelText = label.toUtf8();
    const gboolean stored = secret().secret_password_storev_sync(
        schema(), attributes, SECRET_COLLECTION_DEFAULT, labelText.constData(),
        password.constData(), nullptr, &error);
    if (stored)
        return std::nullopt;
    return takeReason(error);
}

} // namespace

std::optional<KeychainItem> KeychainItem::find(const QString& service, const QString& account) {
    if (!secret().complete)
        return std::nullopt;
    const Attributes query = itemAttributes(service, account);
    GError* error = nullptr;
    // Only the first item found is used; an error is dropped, so an unreachable keychain reads as
    // no item.
    GList* found = secret().secret_password_searchv_sync(schema(), query.get(), SECRET_SEARCH_NONE,
                                                         nullptr, &error);
    if (error)
        g_error_free(error);
    if (!found)
        return std::nullopt;
    auto* first = static_cast<SecretRetrievable*>(found->data);
    GHashTable* attributes = secret().secret_retrievable_get_attributes(first);
    gchar* label = secret().secret_retrievable_get_label(first);
    // The label and the attribute table are owned copies: their values are copied into QStrings
    // before being freed below, and the list is freed along with a reference to each item.
    KeychainItem item{service, account, QString::fromUtf8(label),
                      attribute(attributes, "description"), std::nullopt};
    // Set only when stored, so an absent comment stays none rather than empty.
    if (g_hash_table_contains(attributes, "comment"))
        item.comment = attribute(attributes, "comment");
    g_free(label);
    g_hash_table_unref(attributes);
    g_list_free_full(found, g_object_unref);
    return item;
}

std::optional<QByteArray> KeychainItem::password(const QString& service, const QString& account,
                                                 QString* failure) {
    if (!secret().complete) {
        if (failure)
            *failure = secretFile().failure();
        return std::nullopt;
    }
    const Attributes query = itemAttributes(service, account);
    GError* error = nullptr;
    gchar* password = secret().secret_password_lookupv_sync(schema(), query.get(), nullptr, &error);
    // failure is set only on a GError; a missing item with no error leaves it untouched.
    if (error) {
        const QString reason = takeReason(error);
        if (failure)
            *failure = reason;
    }
    if (!password)
        return std::nullopt;
    // Copied up to the first NUL before libsecret's own free releases the original.
    QByteArray bytes(password);
    secret().secret_password_free(password);
    return bytes;
}

// Does not check the library itself: store does, and answers its failure.
std::optional<QString> KeychainItem::add(const QByteArray& password) const {
    const Attributes attributes = itemAttributes(service, account);
    setAttribute(attributes.get(), "description", description);
    if (comment)
        setAttribute(attributes.get(), "comment", *comment);
    return store(attributes.get(), label, password);
}

std::optional<QString> KeychainItem::update(const QString& service, const QString& account,
                                            const QByteArray& password, const QString& label) {
    // A missing library also ends here, so its answer is this text rather than the load failure.
    const std::optional<KeychainItem> item = find(service, account);
    if (!item)
        return QStringLiteral("The item could not be found.");
    // Storing under the very same attributes replaces the item in place.
    const Attributes attributes = itemAttributes(service, account);
    setAttribute(attributes.get(), "description", item->description);
    if (item->comment)
        setAttribute(attributes.get(), "comment", *item->comment);
    return store(attributes.get(), label, password);
}

void KeychainItem::remove(const QString& service, const QString& account) {
    if (!secret().complete)
        return;
    const Attributes query = itemAttributes(service, account);
    GError* error = nullptr;
    // The error is dropped and nothing reports whether an item existed.
    secret().secret_password_clearv_sync(schema(), query.get(), nullptr, &error);
    if (error)
        g_error_free(error);
}
