// User defaults: typed values under string keys, with registered defaults
// answering for keys never written. Two domains: the program's own and the
// one the maker's programs share. Each is an INI file in
// $XDG_CONFIG_HOME/TesslyWren/, written back on sync() and on destruction.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class QSettings;

class Defaults {
public:
    // The program's own domain ("duderud.ini") and the shared one ("shared.ini").
    static Defaults& standard();
    static Defaults& shared();
    // Closes both domains so that the next use reads the files again; the
    // tests use it to stand for a restart, and the program before it exits.
    static void resetDomains();

    explicit Defaults(const QString& filePath);
    ~Defaults();

    // Values answered for keys that hold nothing; never written to the file.
    void registerDefaults(const QVariantMap& values);

    QVariant objectForKey(const QString& key) const;
    bool hasStoredValue(const QString& key) const;
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    QByteArray dataForKey(const QString& key) const;
    QStringList stringListForKey(const QString& key) const;

    void setObject(const QString& key, const QVariant& value);
    void setBool(const QString& key, bool value) { setObject(key, value); }
    void setInteger(const QString& key, qint64 value) { setObject(key, value); }
    void setDouble(const QString& key, double value) { setObject(key, value); }
    void setString(const QString& key, const QString& value) { setObject(key, value); }
    void removeObject(const QString& key);

    // Writes pending changes; false when the file could not be written.
    bool sync();
    QString filePath() const;

private:
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
};
