#include "text/Bookmarks.h"

#include "DayIndex.h"
#include "FormatString.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "text/TextStore.h"

#include <algorithm>

namespace {

// Indexed by month - 1; monthName checks the range before indexing.
constexpr const char16_t* kLongMonths[12] = {u"January",   u"February", u"March",    u"April",
                                             u"May",       u"June",     u"July",     u"August",
                                             u"September", u"October",  u"November", u"December"};
constexpr const char16_t* kShortMonths[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                              u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// A month outside 1-12 has an empty name; not a null string, which the
// formatter would print as "(null)".
QString monthName(int32_t month, bool longForm) {
    if (month < 1 || month > 12)
        return QStringLiteral("");
    return QString::fromUtf16(longForm ? kLongMonths[month - 1] : kShortMonths[month - 1]);
}

// docDate holds year, month and day as decimal digits: the day is the last two digits, the month
// the two before them, and the year everything above the last four. The year is printed with %02d,
// so it keeps at least two digits. Format 4, like any unlisted number, takes the default: year,
// short month, day.
QString dateString(const KorvelDoc* doc, int32_t format) {
    const int32_t y = doc->docDate / 10000;
    const int32_t m = doc->docDate / 100 % 100;
    const int32_t d = doc->docDate % 100;
    switch (format) {
    case 0:
        return FormatString(u"%@ %d, %02d", {monthName(m, true), d, y});
    case 1:
        return FormatString(u"%@ %d, %02d", {monthName(m, false), d, y});
    case 2:
        return FormatDayIndex(doc->docDate, false);
    case 3:
        return FormatString(u"%02d %@ %d", {y, monthName(m, true), d});
    case 5:
        return FormatString(u"%d/%d/%02d", {d, m, y});
    case 6:
        return FormatString(u"%02d/%d/%d", {y, m, d});
    case 7:
        return FormatString(u"%02d%02d%02d", {y, m, d});
    default:
        return FormatString(u"%02d %@ %d", {y, monthName(m, false), d});
    }
}

// docTime counts seconds. For example, t = 45000 gives h = 12, minutes = 30 and seconds = 0; h12
// stays 12 because t < 46800, and the suffix is pm because t >= 43200.
QString timeString(const KorvelDoc* doc, int32_t format) {
    const uint32_t t = doc->docTime;
    const uint32_t h = t / 3600;
    const uint32_t minutes = (t - 3600 * h) / 60;
    const uint32_t seconds = t % 60;
    // Twelve-hour hour: before 3600 it reads 12, up to 46800 it keeps h, and after that it drops
    // 12; t = 3000 gives h = 0, h12 = 12 and am.
    const uint32_t h12 = t < 3600 ? 12 : t < 46800 ? h : h - 12;
    const QString suffix = t < 43200 ? QStringLiteral("am") : QStringLiteral("pm");
    // Formats 1-3 use the twelve-hour hour and 4-6 the 24-hour h; 0 and any other number give
    // h12:minutes.
    switch (format) {
    case 1:
        return FormatString(u"%d:%02d:%02d", {h12, minutes, seconds});
    case 2:
        return FormatString(u"%d:%02d%t %@", {h12, minutes, seconds, suffix});
    case 3:
        return FormatString(u"%d:%02d:%02d %@", {h12, minutes, seconds, suffix});
    case 4:
        return FormatString(u"%02d:%02d", {h, minutes});
    case 5:
        return FormatString(u"%02d:%02d:%02d", {h, minutes, seconds});
    case 6:
        return FormatString(u"%02d%02d%02d", {h, minutes, seconds});
    default:
        return FormatString(u"%d:%02d", {h12, minutes});
    }
}

// Runs from just after the knot's second marker up to its last marker. Empty when the GUID entry
// holds kNone or an index past the last bookmark, when the knot is not found or has fewer than
// three markers, or when RawTextString yields nothing.
QString bookmarkText(KorvelDoc* doc, uint32_t guidIndex) {
    const uint32_t bookmark = BookmarkIndexForGuidIndex(doc, guidIndex);
    if (IsNone(bookmark) || bookmark >= doc->bookmarkStarts->count())
        return {};
    KnotRecord record;
    FetchKnot(doc, static_cast<uint32_t>(doc->bookmarkStarts->cpAtIndex(bookmark)), &record,
              kBookmarkKnot);
    if (!KnotFound(record) || record.markerCount < 3)
        return {};
    return RawTextString(doc, record.markers[1] + 1, record.markers[record.markerCount - 1])
        .value_or(QString());
}

} // namespace

// The GUID runs from the unit after the knot's start to its second marker, so a knot with fewer
// than two markers has none.
QString BookmarkGuid(KorvelDoc* doc, uint32_t index) {
    if (index >= doc->bookmarkStarts->count())
        return {};
    KnotRecord record;
    FetchKnot(doc, static_cast<uint32_t>(doc->bookmarkStarts->cpAtIndex(index)), &record,
              kBookmarkKnot);
    if (!KnotFound(record) || record.markerCount < 2)
        return {};
    return RawTextString(doc, record.range.start + 1, record.markers[1]).value_or(QString());
}

// A kNone or out-of-range guidIndex gives kNone without reading the table.
uint32_t BookmarkIndexForGuidIndex(KorvelDoc* doc, uint32_t guidIndex) {
    if (IsNone(guidIndex) || guidIndex >= doc->bookmarkGuids->count())
        return kNone;
    uint32_t value = kNone;
    doc->bookmarkGuids->getEntry(&value, guidIndex);
    return value;
}

// Scans the table once per bookmark index and adds an entry with the bookmark's GUID text when no
// entry holds that index. Existing entries are never changed or removed. The cost grows with the
// number of bookmarks times the number of entries.
void IdentifyBookmarks(KorvelDoc* doc) {
    MKArrayString& guids = *doc->bookmarkGuids;
    const auto bookmarks = static_cast<uint32_t>(doc->bookmarkStarts->count());
    for (uint32_t b = 0; b < bookmarks; ++b) {
        bool listed = false;
        // Counting down with i-- > 0 stops the unsigned index after entry 0; the scan quits at the
        // first match.
        for (uint64_t i = guids.count(); i-- > 0 && !listed;) {
            uint32_t value = kNone;
            guids.getEntry(&value, i);
            listed = value == b;
        }
        if (!listed)
            guids.addEntry(&b, BookmarkGuid(doc, b));
    }
}

QString VariableString(KorvelDoc* doc, Pane*, uint32_t, uint32_t type, int32_t format,
                       uint32_t guidIndex) {
    switch (type) {
    case kBookrefVariable:
    case kLinkVariable: {
        const QString text = bookmarkText(doc, guidIndex);
        return text.isEmpty() ? QStringLiteral("???") : text;
    }
    case kDateVariable:
        return dateString(doc, format);
    case kTimeVariable:
        return timeString(doc, format);
    default:
        return QStringLiteral("?");
    }
}

// The knot's table entry supplies the type in a, the format in c and the GUID index in b. The text
// is cut to kMaxVariableUnits, so count + 1 is at most 256 and the closing 0 always fits in the
// 257-unit buffer.
void GetVariableUstring(const KnotRecord& record, Pane* pane, VariableText* buffer) {
    KorvelDoc* doc = record.range.doc;
    const KnotEntry& entry = KnotEntryAt(doc, record.tableIndex);
    QString text = VariableString(doc, pane, record.range.start, static_cast<uint32_t>(entry.a),
                                  entry.c, static_cast<uint32_t>(entry.b));
    // This keeps the buffer's count from ever being 0.
    if (text.isEmpty())
        text = QStringLiteral("?");
    const auto count = static_cast<uint32_t>(std::min<qsizetype>(text.size(), kMaxVariableUnits));
    (*buffer)[0] = static_cast<char16_t>(count);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), count, buffer->begin() + 1);
    (*buffer)[count + 1] = 0;
}

// Only link and link-page variables are followed, judged with the flag bit masked off; the GUID
// index comes from the entry's b.
uint32_t ReferencedBookmarkCp(KorvelDoc* doc, const KnotRecord& variable) {
    const uint32_t kind = VariableKind(variable.entry);
    if (kind != kLinkVariable && kind != kLinkPageVariable)
        return kNone;
    const uint32_t bookmark = BookmarkIndexForGuidIndex(doc, uint32_t(variable.entry.b));
    if (IsNone(bookmark) || bookmark >= doc->bookmarkStarts->count())
        return kNone;
    return uint32_t(doc->bookmarkStarts->cpAtIndex(bookmark));
}
