// Typed reads from dictionaries and defaults (absent bool keys may read as
// YES), case-insensitive search in string lists, an index set that archives
// to text, and variants carrying a 64-bit context or an action name.
#pragma once

#include "MKNotFound.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <utility>

class Defaults;

// How a stored value reads as a boolean, an integer or a float. Text reads
// as its leading part: "YES", "true" and "1" are true; "12 pt" is 12.
bool variantBool(const QVariant& value);
int64_t variantInteger(const QVariant& value);
double variantFloat(const QVariant& value);

// Reads from any map of QString to a value QVariant can hold (QVariantHash,
// QVariantMap, QHash<QString, QString> ...).
template <typename Map> bool boolForKey(const Map& map, const QString& key) {
    return map.contains(key) && variantBool(QVariant(map.value(key)));
}
template <typename Map> bool defaultYesBoolForKey(const Map& map, const QString& key) {
    return !map.contains(key) || variantBool(QVariant(map.value(key)));
}
template <typename Map> double floatForKey(const Map& map, const QString& key) {
    return map.contains(key) ? variantFloat(QVariant(map.value(key))) : 0.0;
}
template <typename Map> int64_t integerForKey(const Map& map, const QString& key) {
    return map.contains(key) ? variantInteger(QVariant(map.value(key))) : 0;
}
// True when the key holds nothing, registered defaults included.
bool defaultYesBoolForKey(const Defaults& defaults, const QString& key);

// The first element equal to `string` without regard to case; kNotFound
// for an empty string.
uint64_t indexOfString(const QStringList& list, const QString& string);
bool containsString(const QStringList& list, const QString& string);
// Binary search in a list sorted without regard to case: true and the
// index when found, false and the insertion point otherwise.
bool isStringInSortedArray(const QStringList& list, const QString& string,
                           uint64_t* index = nullptr);
// The element's integer value; 0 past the end. A text element reads as its
// leading number ("12 pt" is 12, "x" is 0).
int64_t integerAtIndex(const QVariantList& list, uint64_t index);
int64_t integerAtIndex(const QStringList& list, uint64_t index);

// A set of indexes kept as sorted, disjoint, non-adjacent ranges.
class MKIndexSet {
public:
    void addIndex(uint64_t index) { addIndexesInRange(index, index); }
    // Adds first ... last (inclusive).
    void addIndexesInRange(uint64_t first, uint64_t last);
    bool containsIndex(uint64_t index) const;
    // Inclusive (first, last) pairs in ascending order.
    const QList<std::pair<uint64_t, uint64_t>>& ranges() const { return m_ranges; }
    bool operator==(const MKIndexSet&) const = default;

private:
    QList<std::pair<uint64_t, uint64_t>> m_ranges;
};

// The set as text: its ranges in order separated by one blank, a single
// index as "7" and a longer range as "3-5".
QString archive(const MKIndexSet& set);
// The reverse of archive(); nothing for text that is not such a list.
std::optional<MKIndexSet> indexSetWithArchive(const QString& text);

// A variant holding a 64-bit context, and the value back (0 for anything else).
QVariant numberWithContext(uint64_t context);
uint64_t contextValue(const QVariant& value);

// A variant holding an action name ("addEntry:"), and the name back;
// a variant of any other type gives "invalidValueNotASelector".
QVariant valueWithSelector(const QByteArray& action);
QByteArray selectorValue(const QVariant& value);
