// What a day written in several entries of a journal file keeps of its later
// entries: the one rule of the three places that join such entries into the
// day's (the reading, within each part of the text it reads at once; the
// reading's data put into the journal, across the parts; the entry list,
// against the days it holds: EntryJoiner in DateEntryList.h).
//
// - A field keeps each text once, in the order read, joined by "; ": a later
//   text adds nothing when it is empty or one of the "; "-separated pieces of
//   the texts the day holds for the field, as the field stores them ("x" in
//   Exercise and Fun is the check mark).
// - The Anniversaries are the journal's table's, one text a date, which each
//   entry sets in turn: they are never joined.
// - The weather symbols add up; the first picture stays.
// - Another program's elements are all kept, in the order read; its
//   attributes once each, a later entry's new ones after the day's. One the
//   day holds with another value cannot be kept: the reading meets it as
//   damage, the entry list keeps the day's value.
//
// The attributes of the journal's lists of entries, when a file holds
// several, are joined by the same rule as a day's (JoinAttributes).
#pragma once

#include "PimDateEntry.h"
#include "PimFields.h"

#include <QList>
#include <QString>
#include <QStringTokenizer>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <utility>

namespace JoinedDay {

// What a later entry's text for a field is to the day's.
enum class Text : uint8_t {
    Repeats, // adds nothing to the day
    Joins,   // is joined after the day's texts
    Sets,    // sets the day's text in turn (the Anniversaries)
};

// `holds` answers whether the day holds a piece (as the field stores it) for
// the field.
template <typename Holds> Text LaterText(int field, QStringView text, Holds&& holds) {
    if (field == kFieldAnniversaries)
        return Text::Sets;
    if (text.isEmpty() || holds(PimDateEntry::storedForm(field, text)))
        return Text::Repeats;
    return Text::Joins;
}

// Calls `hold` with each piece of a text the day holds for the field, the
// pieces LaterText's `holds` is to know.
template <typename Hold> void HoldPieces(int field, QStringView text, Hold&& hold) {
    for (const QStringView piece : PimDateEntry::storedForm(field, text).tokenize(u"; "))
        hold(piece);
}

// A later entry's attribute the day holds with another value.
struct AttributeConflict {
    QString name;
    QString held;
    QString later;
};

// What a later entry's attribute is to the day's: `held` is the day's value
// of an attribute of the same name, none when it has none.
enum class Attribute : uint8_t { Held, New, Conflicts };
inline Attribute LaterAttribute(std::optional<QStringView> held, QStringView value) {
    if (!held)
        return Attribute::New;
    return *held == value ? Attribute::Held : Attribute::Conflicts;
}

// The first of a later entry's attributes that the day holds with another
// value; none when each can be kept. `held` answers the day's value of an
// attribute by its name (none when it has none).
template <typename Held>
std::optional<AttributeConflict> FirstConflict(const QList<std::pair<QString, QString>>& later,
                                               Held&& held) {
    for (const auto& [name, value] : later) {
        const std::optional<QStringView> heldValue = held(name);
        if (LaterAttribute(heldValue, value) == Attribute::Conflicts)
            return AttributeConflict{name, heldValue->toString(), value};
    }
    return std::nullopt;
}
std::optional<AttributeConflict> FirstConflict(const QList<std::pair<QString, QString>>& day,
                                               const QList<std::pair<QString, QString>>& later);

// Joins a later entry's parts into the day's: its elements after the day's,
// its new attributes after the day's, each told to `added` as it joins them.
// Answers the attributes not kept, those the day holds with another value
// (it keeps its own). `held` is as for FirstConflict.
template <typename Held, typename Added>
QList<std::pair<QString, QString>> JoinForeign(ForeignXml& day, ForeignXml later, Held&& held,
                                               Added&& added) {
    day.elements.append(std::move(later.elements));
    QList<std::pair<QString, QString>> dropped;
    for (auto& attribute : later.attributes) {
        switch (LaterAttribute(held(attribute.first), attribute.second)) {
        case Attribute::Held:
            break;
        case Attribute::New:
            day.attributes.append(std::move(attribute));
            added(day.attributes.size() - 1);
            break;
        case Attribute::Conflicts:
            dropped.append(std::move(attribute));
            break;
        }
    }
    return dropped;
}
QList<std::pair<QString, QString>> JoinForeign(ForeignXml& day, ForeignXml later);

// Joins the attributes of a later list of the journal's entries into those
// of the lists before it, as a day's are joined: each once, kept by name as
// a day's are. Answers the first of them held with another value, and then
// joins none.
std::optional<AttributeConflict> JoinAttributes(QList<std::pair<QString, QString>>& held,
                                                QList<std::pair<QString, QString>> later);

// The element's name as a log names it ("<ledger>"), from its source.
QString ElementName(const QString& source);

} // namespace JoinedDay
