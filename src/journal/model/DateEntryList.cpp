/*
 * Keeps the journal's day entries sorted by day index. When an added batch is out of order or
 * repeats days, each repeated day is merged into one entry. addEntries sorts and hands each later
 * entry for a day to an EntryJoiner. The joiner folds that entry's fields, picture, weather and
 * foreign XML parts into the first entry for the day, gathering notes as it goes. finish then
 * writes the gathered field texts, records other pictures, returns one summary line per day and
 * clears the joiner's state. The joiner holds pointers to the kept entries, so these must live
 * until finish.
 */
#include "DateEntryList.h"

#include "JoinedDay.h"
#include "PimFields.h"

#include <algorithm>

namespace {

// How many times the field's text `joined` holds the canonical form `piece`.
qsizetype countIn(int field, QStringView piece, const QString& joined) {
    // If the callback reports the form more than once, the last count wins; 0 when the form is
    // absent.
    qsizetype found = 0;
    JoinedDay::HoldPieces(field, joined, [&](QStringView, QStringView held, qsizetype count) {
        if (held == piece)
            found = count;
    });
    return found;
}

} // namespace

void EntryJoiner::JoinedField::add(const QString& text) {
    texts << text;
    // The texts joined hold only what each entry added: the day holds a
    // form as many times as they do together.
    JoinedDay::HoldPieces(
        field, texts.back(), [this](QStringView piece, QStringView form, qsizetype) {
            // A repeated form raises its count from the implied 1, so a form seen twice is stored
            // as 2. A new form is kept as the given view when it starts at the piece itself, and
            // otherwise as a view of a copy held in forms.
            if (const auto found = pieces.constFind(form); found != pieces.cend())
                more[*found] = more.value(*found, 1) + 1;
            else
                pieces.insert(form.data() == piece.data() ? form
                                                          : forms.emplace_back(form.toString()));
        });
}

qsizetype EntryJoiner::JoinedField::times(QStringView piece) const {
    // Held forms with no entry in more are held once.
    return !pieces.contains(piece) ? 0 : more.value(piece, 1);
}

void EntryJoiner::Day::tell(const QString& what) {
    // Each note is kept once, in the order it was first told.
    if (!told.contains(what)) {
        told.insert(what);
        joined << what;
    }
}

void EntryJoiner::Day::tellParts(const ForeignXml& parts, qsizetype elementsFrom,
                                 qsizetype attributesFrom) {
    // Only parts from the given indices on are told, so a caller passes the sizes from before a
    // join to name just what that join added.
    for (qsizetype i = elementsFrom; i < parts.elements.size(); ++i)
        tell(JoinedDay::ElementName(parts.elements[i]));
    for (qsizetype i = attributesFrom; i < parts.attributes.size(); ++i)
        tell(parts.attributes[i].first);
}

EntryJoiner::Day& EntryJoiner::dayOf(PimDateEntry& into) {
    // Each entry gets one Day, found by the entry's address; a new Day starts with no counted
    // entries.
    const auto [found, fresh] = m_dayOf.try_emplace(&into, m_days.size());
    if (fresh)
        m_days.push_back(Day{&into, 0, {}, {}, {}, {}, {}});
    return m_days[found->second];
}

void EntryJoiner::count(PimDateEntry& into, int entries) {
    dayOf(into).entries += entries;
}

void EntryJoiner::tellLaterParts(PimDateEntry& into, const ForeignXml& parts,
                                 qsizetype elementsFrom, qsizetype attributesFrom) {
    dayOf(into).tellParts(parts, elementsFrom, attributesFrom);
}

void EntryJoiner::join(PimDateEntry& into, const PimDateEntry& from) {
    Day& day = dayOf(into);
    // entries counts the later entries joined in, so a day with one join reports 1.
    ++day.entries;
    joinParts(day, into, from);
}

void EntryJoiner::joinParts(Day& day, PimDateEntry& into, const PimDateEntry& from) {
    for (int field = 0; field < kJournalFieldCount; ++field) {
        // The date field is what made the entries one day, so it is left as it is.
        if (field == kFieldDate)
            continue;
        const std::optional<QString> extra = from.fieldValue(field);
        if (!extra)
            continue;
        // into keeps its own image when it has one and otherwise takes from's; the picture bit of
        // from's field mask is added either way.
        if (field == kFieldPicture) {
            if (!into.imagePath())
                into.setImagePath(from.imagePath());
            into.setFieldMask(into.fieldMask() | (from.fieldMask() & (1u << kFieldPicture)));
            continue;
        }
        const std::optional<QString> kept = into.fieldValue(field);
        auto gathered = std::find_if(day.fields.begin(), day.fields.end(),
                                     [field](const JoinedField& f) { return f.field == field; });
        // Until a text is added to the field, its own pieces are looked
        // through, and nothing is kept for a text it holds already.
        const bool first = gathered == day.fields.end();
        // Answers how many times the day already holds a piece: from into's own text until
        // something is gathered, then from the gathered field, which counts every text added.
        const auto holds = [&](QStringView piece) -> qsizetype {
            return first ? (kept ? countIn(field, piece, *kept) : 0) : gathered->times(piece);
        };
        // A field whose later text does not join, as LaterText decides, is left out and not told.
        if (JoinedDay::LaterText(field, *extra, holds) != JoinedDay::Text::Joins)
            continue;
        const QString added = JoinedDay::NewPieces(field, *extra, holds);
        // On a field's first join, into's own text is added first, so finish writes it ahead of
        // the additions.
        if (first) {
            gathered = day.fields.insert(day.fields.end(), JoinedField{field, {}, {}, {}, {}});
            if (kept)
                gathered->add(*kept);
        }
        gathered->add(added);
        day.tell(g_fieldInfo[size_t(field)].key.toString());
    }
    // If the picture field above took from's image, the paths are equal here and nothing is told.
    if (const std::optional<QString>& picture = from.imagePath();
        picture && into.imagePath() != picture) {
        // Only a picture in "Pictures" has a name the day's part can keep.
        const std::optional<QString> name = OtherPictures::NameOf(*picture);
        if (!name) {
            day.tell(QStringLiteral("image %1 dropped").arg(*picture));
        } else if (!m_otherPictureNames.contains({&into, *name})) {
            m_otherPictureNames.insert({&into, *name});
            day.otherPictures << *name;
            day.tell(QStringLiteral("image %1 kept as another picture of the day").arg(*picture));
        }
    }
    into.setWeatherMask(into.weatherMask() | from.weatherMask());
    if (const ForeignXml* const parts = from.foreignXml()) {
        ForeignXml joined = into.foreignXml() ? *into.foreignXml() : ForeignXml();
        // Sizes from before the join let tellParts name only the parts the join appends.
        const qsizetype elements = joined.elements.size();
        const qsizetype attributes = joined.attributes.size();
        ForeignXml later = *parts;
        if (!later.elements.isEmpty()) {
            // The day's elements are counted when the first entry that
            // holds some joins it: until then it holds only its own record's.
            if (!day.elements) {
                day.elements.emplace();
                day.elements->hold(joined, m_outer);
            }
            day.elements->leaveNew(later, m_outer);
        }
        // join answers the attribute name and value pairs it did not keep; each is told as
        // dropped.
        const auto dropped = JoinedDay::ForeignDay(joined, m_outer).join(joined, std::move(later));
        day.tellParts(joined, elements, attributes);
        for (const auto& [name, value] : dropped)
            day.tell(QStringLiteral("%1=\"%2\" dropped").arg(name, value));
        into.setForeignXml(std::move(joined));
    }
}

void EntryJoiner::keepOtherPictures(const Day& day, std::vector<OtherPictures::Kept>* kept) {
    if (day.otherPictures.isEmpty())
        return;
    PimDateEntry& into = *day.into;
    // Works on a copy of into's parts and writes it back only when a name was added.
    ForeignXml parts = into.foreignXml() ? *into.foreignXml() : ForeignXml();
    const std::optional<QString> shown =
        into.imagePath() ? OtherPictures::NameOf(*into.imagePath()) : std::nullopt;
    // A picture the day already keeps (an earlier save wrote it so) is
    // neither kept again nor told again; the later entries' pictures are
    // each named once in the list.
    QSet<QString> keptBefore;
    OtherPictures::ForEach(parts, [&](const QString& name) { keptBefore.insert(name); });
    QStringList added;
    for (const QString& name : day.otherPictures) {
        // A name equal to the day's own picture is skipped, as is one the parts already hold.
        if (name != shown && !keptBefore.contains(name)) {
            parts.elements << OtherPictures::Element(name);
            added << name;
        }
    }
    if (added.isEmpty())
        return;
    into.setForeignXml(std::move(parts));
    if (kept)
        kept->push_back({into.dayIndex(), shown.value_or(QString()), std::move(added)});
}

QStringList EntryJoiner::finish(std::vector<OtherPictures::Kept>* kept) {
    QStringList lines;
    for (Day& day : m_days) {
        for (const JoinedField& gathered : day.fields)
            day.into->setValue(gathered.texts.join(QStringLiteral("; ")), gathered.field);
        keepOtherPictures(day, kept);
        const QString what = day.joined.join(QStringLiteral(", "));
        // A day with two joined entries reads "Joined 2 repeated entries for" its day index,
        // followed by ": " and its notes when any were told.
        lines << (day.entries == 1
                      ? QStringLiteral("Joined a repeated entry for %1").arg(day.into->dayIndex())
                      : QStringLiteral("Joined %1 repeated entries for %2")
                            .arg(day.entries)
                            .arg(day.into->dayIndex())) +
                     (what.isEmpty() ? QString() : QStringLiteral(": ") + what);
    }
    // Clearing lets the joiner be used again and drops every pointer to the entries.
    m_days.clear();
    m_dayOf.clear();
    m_otherPictureNames.clear();
    return lines;
}

PimDateEntry* DateEntryList::findDay(int32_t day, uint64_t* position) const {
    uint64_t low = 0;
    uint64_t high = count();
    // Binary search over entries sorted by day index; with repeated days, any matching entry may
    // be found. On a miss, position gets the insertion point: for days 3, 5, 9, day 6 moves low to
    // 2 at middle 1, high to 2 at middle 2, and gives 2.
    while (low < high) {
        const uint64_t middle = (low + high) / 2;
        const int32_t found = m_entries[size_t(middle)]->dayIndex();
        if (found == day) {
            if (position)
                *position = middle;
            return m_entries[size_t(middle)].get();
        }
        if (day < found)
            high = middle;
        else
            low = middle + 1;
    }
    if (position)
        *position = low;
    return nullptr;
}

PimDateEntry& DateEntryList::insert(std::unique_ptr<PimDateEntry> entry) {
    uint64_t position = 0;
    findDay(entry->dayIndex(), &position);
    // An entry for a day already present goes before the one found, so repeated days stay side by
    // side.
    return **m_entries.insert(m_entries.begin() + qsizetype(position), std::move(entry));
}

std::unique_ptr<PimDateEntry> DateEntryList::removeAt(uint64_t index) {
    // index must be below count(); the returned pointer owns the removed entry.
    std::unique_ptr<PimDateEntry> entry = std::move(m_entries[size_t(index)]);
    m_entries.erase(m_entries.begin() + qsizetype(index));
    return entry;
}

void DateEntryList::updateDayIndex(int32_t oldDay, PimDateEntry& entry, int32_t newDay) {
    uint64_t position = 0;
    // Nothing moves unless the entry found under oldDay is this very entry.
    if (findDay(oldDay, &position) != &entry)
        return;
    std::unique_ptr<PimDateEntry> kept = removeAt(position);
    // Searched after the removal, so the position is in the shortened list.
    findDay(newDay, &position);
    m_entries.insert(m_entries.begin() + qsizetype(position), std::move(kept));
}

QStringList DateEntryList::addEntries(std::vector<std::unique_ptr<PimDateEntry>> entries,
                                      std::vector<OtherPictures::Kept>* keptPictures) {
    const auto notAscending = [](const auto& a, const auto& b) {
        return a->dayIndex() >= b->dayIndex();
    };
    // In order when the new days strictly ascend and the first comes after the list's last.
    // Appending then keeps the list sorted with no repeats, and nothing is reported.
    const bool inOrder =
        std::adjacent_find(entries.begin(), entries.end(), notAscending) == entries.end() &&
        (m_entries.empty() || entries.empty() || !notAscending(m_entries.back(), entries.front()));
    std::move(entries.begin(), entries.end(), std::back_inserter(m_entries));
    if (inOrder)
        return {};
    // The stable sort keeps an entry already in the list ahead of an added one for the same day,
    // so the earlier entry is kept. Days 1, 4 plus 4, 2 sort to 1, 2, 4, 4; the second 4 joins the
    // first and the list becomes 1, 2, 4.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const auto& a, const auto& b) { return a->dayIndex() < b->dayIndex(); });
    EntryJoiner joiner;
    auto kept = m_entries.begin();
    // kept is the last entry kept. Each new day is moved to just after it, and each repeat of its
    // day is joined into it and left behind.
    for (auto next = kept + 1; kept != m_entries.end() && next != m_entries.end(); ++next) {
        if ((*next)->dayIndex() != (*kept)->dayIndex()) {
            *++kept = std::move(*next);
            continue;
        }
        joiner.join(**kept, **next);
    }
    if (kept != m_entries.end())
        m_entries.erase(kept + 1, m_entries.end());
    return joiner.finish(keptPictures);
}

DateEntryList& dateEntries() {
    // A function-local static: one list, shared by every caller and built on first use.
    static DateEntryList list;
    return list;
}
