// The journal's entries: one PimDateEntry per day, kept in ascending order of
// day so that a day is found by binary search. The list owns its entries and
// keeps each at one address for its life, so views and undo records may hold
// pointers to them while the list is re-sorted.
#pragma once

#include "JoinedDay.h"
#include "OtherPictures.h"
#include "PimDateEntry.h"
#include "XmlNamespaces.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

// Joins entries of one day into the first of them, the entry that stays
// for the day, by the rule of JoinedDay.h: an entry that repeats what the
// day holds adds nothing, a field whose texts differ keeps them all, joined
// by "; ", the weather symbols add up, the day shows the first picture and
// keeps the others among its parts (OtherPictures.h), and another program's
// elements are added as many times as an entry holds each beyond the day,
// its attributes once, by their namespaces in `outer` (the journal's and the
// entries' declarations; an attribute the day holds with another value
// keeps the day's, and the log says so).
// The texts and the other pictures are joined once, by finish(): joined
// entry by entry, a day's text so far would be copied, and added to the
// completions, at every entry, which grows with the square of the entries.
class EntryJoiner {
public:
    explicit EntryJoiner(std::optional<XmlNamespaces::Scope> outer = std::nullopt)
        : m_outer(std::move(outer)) {}
    // Joins `from`, one entry as read or entries the reading joined, into
    // `into`: entries the reading joined hold each element as many times as
    // the most of them did, which is what each adds to the day.
    void join(PimDateEntry& into, const PimDateEntry& from);
    // Counts `entries` more entries joined into `into` that add nothing to it.
    void count(PimDateEntry& into, int entries);
    // Tells, for the log, what later entries of the day joined into `parts`
    // before they came here (the reading joins them): its elements and
    // attributes from those numbers on.
    void tellLaterParts(PimDateEntry& into, const ForeignXml& parts, qsizetype elementsFrom,
                        qsizetype attributesFrom);
    // Puts the joined texts and other pictures into the entries that stay.
    // Answers one line per joined day, for the log; `kept`, when given, gets
    // each day that keeps other pictures it did not keep before.
    QStringList finish(std::vector<OtherPictures::Kept>* kept = nullptr);

private:
    // A field a text was added to: the texts to join, the first the one
    // the entry that stays holds (when it holds one).
    struct JoinedField {
        int field;
        QStringList texts;
        // The canonical forms of the texts' "; "-separated pieces, within
        // `texts` or `forms`, and how many times the texts hold those they
        // hold more than once.
        QSet<QStringView> pieces;
        QHash<QStringView, qsizetype> more;
        std::vector<QString> forms;
        qsizetype times(QStringView piece) const;
        void add(const QString& text);
    };
    struct Day {
        PimDateEntry* into;
        // The entries joined into it, and what of them, each named once.
        int entries;
        QStringList joined;
        QSet<QString> told;
        std::vector<JoinedField> fields;
        // How many times it holds each of another program's elements,
        // counted once an entry joins some.
        std::optional<JoinedDay::HeldElements> elements;
        // The file names of the pictures later entries named besides the
        // one the day shows, in the order read, each once.
        QStringList otherPictures;
        void tell(const QString& what);
        void tellParts(const ForeignXml& parts, qsizetype elementsFrom, qsizetype attributesFrom);
    };
    Day& dayOf(PimDateEntry& into);
    // Joins what `from` holds into `into`.
    void joinParts(Day& day, PimDateEntry& into, const PimDateEntry& from);
    std::optional<XmlNamespaces::Scope> m_outer;
    // Keeps the day's other pictures among its parts, and tells `kept`.
    static void keepOtherPictures(const Day& day, std::vector<OtherPictures::Kept>* kept);
    std::vector<Day> m_days;
    std::unordered_map<PimDateEntry*, size_t> m_dayOf;
    // The days' other pictures, by the entry that stays for the day: a set
    // of its own for the few days that have some.
    QSet<std::pair<const PimDateEntry*, QString>> m_otherPictureNames;
};

class DateEntryList {
public:
    uint64_t count() const { return uint64_t(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    PimDateEntry& at(uint64_t index) const { return *m_entries[size_t(index)]; }

    // The entry for the day, or null. `position` gets where it is, or the index
    // at which an entry for that day would go to keep the order.
    PimDateEntry* findDay(int32_t day, uint64_t* position = nullptr) const;

    // Puts the entry at its sorted place; the list must not hold its day yet.
    PimDateEntry& insert(std::unique_ptr<PimDateEntry> entry);
    // Takes the entry at the index out of the list, keeping it alive.
    std::unique_ptr<PimDateEntry> removeAt(uint64_t index);
    // Moves an entry whose day is about to change from `oldDay` to `newDay`.
    void updateDayIndex(int32_t oldDay, PimDateEntry& entry, int32_t newDay);
    void clear() { m_entries.clear(); }

    // Adds entries read from a file, which may be out of order or repeat a
    // day (also a day the list holds already). Entries of one day are joined
    // into the first of them, as EntryJoiner joins them. Answers one line per
    // joined day, for the log; `keptPictures` as EntryJoiner::finish gives
    // its `kept`.
    QStringList addEntries(std::vector<std::unique_ptr<PimDateEntry>> entries,
                           std::vector<OtherPictures::Kept>* keptPictures = nullptr);

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    std::vector<std::unique_ptr<PimDateEntry>> m_entries;
};

// The journal's entry list (`dateEntries`), for the whole run.
DateEntryList& dateEntries();
