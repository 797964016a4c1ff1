/*
 * Backs user defaults with QSettings INI files, one for each domain. domain() creates the two
 * instances lazily in function-local slots, and resetDomains destroys them; destroying an instance
 * syncs its file. Reads check the stored value first and fall back to registered defaults. The
 * typed getters convert INI strings, because QSettings reads them back untyped.
 */
#include "Defaults.h"

#include "UserFolders.h"

#include <QDir>
#include <QSettings>

namespace {

std::unique_ptr<Defaults>& domainSlot(bool sharedDomain) {
    // There is one slot for each domain. Resetting a slot makes the next call build a fresh
    // instance that reads the file again.
    static std::unique_ptr<Defaults> own;
    static std::unique_ptr<Defaults> shared;
    return sharedDomain ? shared : own;
}

Defaults& domain(bool sharedDomain) {
    auto& slot = domainSlot(sharedDomain);
    if (!slot) {
        const QString folder = UserFolders::configuration() + QLatin1Char('/') + UserFolders::makerFolderName();
        slot = std::make_unique<Defaults>(folder + (sharedDomain ? QStringLiteral("/shared.ini")
                                                                 : QStringLiteral("/duderud.ini")));
    }
    return *slot;
}

// QSettings reads INI values back as strings; give them back their type.
bool toBool(const QVariant& v) {
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        // "false" and "0" give false, "1" and "Yes" give true, and any other non-number gives
        // false.
        return s == QLatin1String("true") || s == QLatin1String("yes") || s.toLongLong() != 0;
    }
    return v.toBool();
}

} // namespace

Defaults& Defaults::standard() { return domain(false); }

Defaults& Defaults::shared() { return domain(true); }

void Defaults::resetDomains() {
    domainSlot(false).reset();
    domainSlot(true).reset();
}

Defaults::Defaults(const QString& filePath) {
    // The folder must exist before QSettings can write the file there.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

// Dropping an instance, as resetDomains does, writes its pending changes.
Defaults::~Defaults() { m_settings->sync(); }

void Defaults::registerDefaults(const QVariantMap& values) {
    for (auto it = values.begin(); it != values.end(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariant Defaults::objectForKey(const QString& key) const {
    const QVariant stored = m_settings->value(key);
    return stored.isValid() ? stored : m_registered.value(key);
}

bool Defaults::hasStoredValue(const QString& key) const { return m_settings->contains(key); }

bool Defaults::boolForKey(const QString& key) const { return toBool(objectForKey(key)); }

qint64 Defaults::integerForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        // A string that is not a whole number is read as a double and truncated: "2.7" gives 2,
        // and text that is no number gives 0.
        return ok ? n : qint64(v.toString().trimmed().toDouble());
    }
    return v.toLongLong();
}

double Defaults::doubleForKey(const QString& key) const { return objectForKey(key).toDouble(); }

QString Defaults::stringForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    return v.canConvert<QString>() ? v.toString() : QString();
}

QByteArray Defaults::dataForKey(const QString& key) const { return objectForKey(key).toByteArray(); }

QStringList Defaults::stringListForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty() ? QStringList() : QStringList{v.toString()};
    return v.toStringList();
}

void Defaults::setObject(const QString& key, const QVariant& value) { m_settings->setValue(key, value); }

void Defaults::removeObject(const QString& key) { m_settings->remove(key); }

bool Defaults::sync() {
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString Defaults::filePath() const { return m_settings->fileName(); }
