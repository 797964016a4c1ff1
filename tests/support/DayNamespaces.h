// What the entries of one day of a journal's text mean under XML namespaces,
// read by a namespace-aware reader (Qt's QXmlStreamReader): what the tests
// and the fuzz target hold a joined day's saved entry against.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// The namespace of the day's first entry and those of its fields, its
// entries' attributes by namespace and local name (each once), its fields
// by namespace and local name with their texts, and every other element with each of its names by
// namespace, in order.
struct DayMeaning {
    QString entryNamespace;
    QStringList fieldNamespaces;
    QStringList attributes;
    QStringList fields;
    QStringList parts;
    bool operator==(const DayMeaning&) const = default;
};

// The meaning of the entries of `day` (as their date attribute writes it)
// in the text, whose elements named in `fieldNames` are fields. `error`
// gets why the text is not namespace-well-formed, and is empty when it is.
DayMeaning MeaningOfDay(const QByteArray& text, const QString& day, const QStringList& fieldNames,
                        QString& error);

// The same meaning as expat's namespace processing reads it: an internal
// entity's markup is read where it is referred to, its prefixes bound there
// (Qt's reader, as libxml2, reads it alone, where no declaration binds
// them, and refuses it or leaves it in no namespace).
DayMeaning MeaningOfDayByExpat(const QByteArray& text, const QString& day,
                               const QStringList& fieldNames, QString& error);

// What each prefix named in a value or a text of the day's entries
// ("p:Thing", as some vocabularies name types and things) means there, in
// the order written, each as "p:Thing={uri}Thing" ("{}" for a prefix bound
// nowhere), read by Qt's namespace-aware reader with the declarations in
// scope; `error` as for MeaningOfDay.
QStringList NamedPrefixesOfDay(const QByteArray& text, const QString& day, QString& error);

// The differences between two meanings, for failure messages; empty when
// they agree. The fields are compared by their names and texts, each name by
// its namespace, and each must be in the day's namespace in `found`.
QString MeaningDifferences(const DayMeaning& expected, const DayMeaning& found);
