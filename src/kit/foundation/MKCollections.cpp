/*
 * Reads QVariants as bool, integer or double, parsing text leniently rather than through
 * QVariant's own conversions. Searches string lists without regard to case. Keeps MKIndexSet as a
 * sorted list of inclusive ranges with a space-separated text form. Also wraps a context number
 * and an action name in QVariants so they can be told apart from plain values when read back.
 */
#include "MKCollections.h"

#include "Defaults.h"
#include "LeadingInteger.h"

#include <algorithm>
#include <cstdlib>

namespace {

// An action name, typed apart from plain text inside a QVariant.
struct ActionSelector {
    QByteArray name;
};

// The leading number of a text, fraction included, as much as reads as one.
QByteArray leadingNumber(const QString& text) {
    // The text becomes Latin-1 bytes so that strtod can read the result. The accepted form is an
    // optional sign, digits and at most one point, so " -12.5e3" gives "-12.5" and the exponent is
    // dropped.
    const QByteArray bytes = text.trimmed().toLatin1();
    qsizetype end = 0;
    if (end < bytes.size() && (bytes[end] == '+' || bytes[end] == '-'))
        ++end;
    bool seenPoint = false;
    while (end < bytes.size()) {
        const char c = bytes[end];
        if (c >= '0' && c <= '9') {
            ++end;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
            ++end;
        } else {
            break;
        }
    }
    // A text with no number gives an empty array, which strtod reads as 0.
    return bytes.left(end);
}

} // namespace

bool variantBool(const QVariant& value) {
    if (value.typeId() != QMetaType::QString)
        return value.toBool();
    // The first letter decides: Y, y, T or t, or a non-zero digit after signs and zeros.
    const QString text = value.toString().trimmed();
    qsizetype at = 0;
    // Skipping signs and zeros makes "-0yes" true, while "00" or "+" leaves nothing to read and is
    // false.
    while (at < text.size() && (text[at] == QLatin1Char('+') || text[at] == QLatin1Char('-') ||
                                text[at] == QLatin1Char('0')))
        ++at;
    if (at == text.size())
        return false;
    const QChar first = text[at];
    return first == QLatin1Char('Y') || first == QLatin1Char('y') || first == QLatin1Char('T') ||
           first == QLatin1Char('t') || (first >= QLatin1Char('1') && first <= QLatin1Char('9'));
}

int64_t variantInteger(const QVariant& value) {
    if (value.typeId() != QMetaType::QString)
        return value.toLongLong();
    return LeadingIntegerValue(value.toString());
}

double variantFloat(const QVariant& value) {
    if (value.typeId() != QMetaType::QString)
        return value.toDouble();
    return std::strtod(leadingNumber(value.toString()).constData(), nullptr);
}

bool defaultYesBoolForKey(const Defaults& defaults, const QString& key) {
    const QVariant value = defaults.objectForKey(key);
    // A key with no stored value counts as yes.
    return !value.isValid() || variantBool(value);
}

uint64_t indexOfString(const QStringList& list, const QString& string) {
    if (string.isEmpty())
        return kNotFound;
    for (qsizetype at = 0; at < list.size(); ++at) {
        if (list[at].compare(string, Qt::CaseInsensitive) == 0)
            return static_cast<uint64_t>(at);
    }
    return kNotFound;
}

bool containsString(const QStringList& list, const QString& string) {
    return indexOfString(list, string) != kNotFound;
}

bool isStringInSortedArray(const QStringList& list, const QString& string, uint64_t* index) {
    // The list must already be sorted without regard to case. index then receives the insertion
    // point even when there is no match.
    const auto found =
        std::lower_bound(list.begin(), list.end(), string, [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
    const auto position = static_cast<uint64_t>(found - list.begin());
    if (index)
        *index = position;
    return found != list.end() && found->compare(string, Qt::CaseInsensitive) == 0;
}

int64_t integerAtIndex(const QVariantList& list, uint64_t index) {
    return index < static_cast<uint64_t>(list.size())
               ? variantInteger(list[static_cast<qsizetype>(index)])
               : 0;
}

int64_t integerAtIndex(const QStringList& list, uint64_t index) {
    return index < static_cast<uint64_t>(list.size())
               ? variantInteger(list[static_cast<qsizetype>(index)])
               : 0;
}

void MKIndexSet::addIndexesInRange(uint64_t first, uint64_t last) {
    if (first > last)
        std::swap(first, last);
    // Merge with every range that overlaps or touches first ... last.
    auto at = std::lower_bound(m_ranges.begin(), m_ranges.end(), first,
                               [](const std::pair<uint64_t, uint64_t>& range, uint64_t value) {
                                   // A range counts as lying before first only when it ends two or
                                   // more below it, so a range ending at first - 1 is merged too.
                                   return range.second < value && value - range.second > 1;
                               });
    auto end = at;
    // The UINT64_MAX test keeps last + 1 from wrapping to 0. With ranges 1-3 and 7-9, adding 4-6
    // starts at 1-3, swallows both ranges and leaves the single range 1-9.
    while (end != m_ranges.end() && (last == UINT64_MAX || end->first <= last + 1)) {
        first = std::min(first, end->first);
        last = std::max(last, end->second);
        ++end;
    }
    // Ranges stay sorted, disjoint and never adjacent, which both searches rely on.
    at = m_ranges.erase(at, end);
    m_ranges.insert(at, {first, last});
}

bool MKIndexSet::containsIndex(uint64_t index) const {
    const auto at = std::lower_bound(m_ranges.begin(), m_ranges.end(), index,
                                     [](const std::pair<uint64_t, uint64_t>& range,
                                        uint64_t value) { return range.second < value; });
    // at is the first range ending at or after index; index is inside only if that range also
    // starts at or below it.
    return at != m_ranges.end() && at->first <= index;
}

QString archive(const MKIndexSet& set) {
    QStringList parts;
    for (const auto& [first, last] : set.ranges())
        parts << (first == last
                      ? QString::number(first)
                      : QString::number(first) + QLatin1Char('-') + QString::number(last));
    return parts.join(QLatin1Char(' '));
}

std::optional<MKIndexSet> indexSetWithArchive(const QString& text) {
    MKIndexSet set;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(QLatin1Char('-'));
        // Each part is a single number or first-last. "2-" fails to parse its end and "1-2-3" has
        // too many parts, and either one rejects the whole text.
        if (ends.size() > 2)
            return std::nullopt;
        bool firstOk = false;
        bool lastOk = false;
        const uint64_t first = ends.front().toULongLong(&firstOk);
        const uint64_t last = ends.back().toULongLong(&lastOk);
        if (!firstOk || !lastOk || first > last)
            return std::nullopt;
        // Parts may come in any order or overlap, since adding them merges as usual. An empty text
        // gives an empty set.
        set.addIndexesInRange(first, last);
    }
    return set;
}

QVariant numberWithContext(uint64_t context) {
    return QVariant::fromValue<quint64>(context);
}

uint64_t contextValue(const QVariant& value) {
    // Only a variant holding quint64 gives its value; any other type reads as 0.
    return value.typeId() == QMetaType::ULongLong ? value.value<quint64>() : 0;
}

QVariant valueWithSelector(const QByteArray& action) {
    return QVariant::fromValue(ActionSelector{action});
}

QByteArray selectorValue(const QVariant& value) {
    // Any other variant gives this fixed name rather than an empty one.
    if (value.metaType() != QMetaType::fromType<ActionSelector>())
        return QByteArrayLiteral("invalidValueNotASelector");
    return value.value<ActionSelector>().name;
}
