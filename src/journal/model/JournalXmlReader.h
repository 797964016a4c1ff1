// Reading a journal document with expat, a conforming XML 1.0 parser: the
// parser decides what is XML, and the reader takes from its events the
// journal's settings, lists, entries and what another program wrote in it.
// The result is plain data, made on worker threads for the parts of a large
// file at once; the journal's model is filled from it on the calling thread.
#pragma once

#include "JournalFileInternal.h"
#include "MKXmlFileText.h"
#include "PimDateEntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace JournalFileInternal {

// One entry as the file holds it.
struct EntryRecord {
    int32_t day = 0;
    // Where in `foreign` the elements that later entries of the day added
    // begin (below).
    uint32_t laterElements = 0;
    // The fields' texts by field number, in the order first met; a field
    // written twice with the same text, or a second empty copy, counts once.
    // After them, what later entries of the day add (below).
    std::vector<std::pair<int, QString>> fields;
    std::optional<uint64_t> weather;
    // The picture element's text: a file name in "Pictures".
    std::optional<QString> picture;
    ForeignXml foreign;
    // The later entries of the same day in the same part of the text, when
    // the reading joins them into the day's first record as each ends, by
    // the rule of JoinedDay.h, so that a day written many times takes the
    // memory of what it holds, not of each entry: how many there were, and
    // where in `fields` the texts of each that adds one begin (its picture's
    // name under kEntryImage). An entry adds only the texts the day does not
    // hold yet; its weather is added to `weather`, and what another program
    // wrote in it to `foreign`, each element as many times as the entry holds
    // it beyond the day (new attributes from `laterAttributes` on).
    uint32_t repeats = 0;
    uint32_t laterAttributes = 0;
    std::vector<uint32_t> repeatStarts;
};

// The items of the journal's lists, each as it passed its test.
struct JournalLists {
    std::vector<std::pair<QString, QString>> acronyms;
    std::vector<std::pair<int32_t, QString>> anniversaries;
    std::vector<std::pair<uint32_t, QString>> configurations;
    std::vector<std::pair<int, QString>> names;
};

// What a journal document holds, up to the first damage in it.
struct JournalDocument {
    // The first element's name; "journal" for a journal. Empty when the text
    // broke XML's rules before its first element.
    QString rootName;
    // The journal element's "version" attribute read as a number (0 without one).
    int64_t version = 0;
    // What stands between the XML declaration and the journal element (a
    // DOCTYPE, comments, processing instructions), as written; empty when
    // only white space does.
    QString prolog;
    // The journal element's attributes but "version" and "app", its elements
    // this program does not know, and the attributes of every "entries",
    // each once (JoinedDay::JoinAttributes).
    ForeignXml foreign;
    QList<std::pair<QString, QString>> entriesAttributes;
    std::optional<int32_t> date;
    std::optional<int32_t> view;
    std::optional<int32_t> fix;
    JournalLists lists;
    std::vector<EntryRecord> entries;
    // Where each entry read stands, in the text's order; entries of one day
    // with nothing but white space between them stand as one.
    std::vector<EntryPlace> entryPlaces;
    // The first damage: where the text breaks XML's rules, or where reading
    // on would lose what it holds. What follows it is not read.
    std::optional<Damage> damage;
};

// The most levels of elements a journal document may nest, the journal's
// own element the first (libxml2's default limit, which it counts one level
// later); an element deeper is damage.
inline constexpr int kDeepestNesting = 256;

// Reads the UTF-8 text of a journal document. With `entriesOnly` the lists
// and settings are passed over; with `joinDays` the later entries of a day
// are joined into its first record of their part (EntryRecord's `repeats`).
// No external entity or DTD is ever loaded.
JournalDocument ReadJournalDocument(QByteArrayView utf8, bool entriesOnly = false,
                                    bool joinDays = false);

// The bytes of a journal file as UTF-8 for the reader: as they are when the
// file is UTF-8, else decoded by its byte-order mark or declaration (with
// `decoded` then keeping the text and the places of bytes that are not
// UTF-8). None when the file's encoding is one this program does not read;
// `cause` then says which, as the damage report gives it.
std::optional<QByteArray> JournalTextAsUtf8(const QByteArray& bytes, std::optional<XmlFileText>& decoded,
                                      QString* cause = nullptr);

// Why a file whose encoding is `name` is not read, as the damage report says.
QString UnreadEncodingCause(const QString& name);

} // namespace JournalFileInternal
