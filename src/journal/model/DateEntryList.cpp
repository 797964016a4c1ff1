#include "DateEntryList.h"

#include "PimFields.h"

#include <algorithm>

namespace {

// Whether `text` is one of the "; "-separated pieces of `joined`.
bool isPieceOf(const QString& text, const QString& joined) {
    for (const QStringView piece : QStringView(joined).tokenize(u"; ")) {
        if (piece == text)
            return true;
    }
    return false;
}

} // namespace

void EntryJoiner::JoinedField::addPieces(const QString& text) {
    // A text of one piece is kept once, shared with the texts.
    if (!text.contains(QStringLiteral("; "))) {
        pieces.insert(text);
        return;
    }
    for (const QStringView piece : QStringView(text).tokenize(u"; "))
        pieces.insert(piece.toString());
}

EntryJoiner::Day& EntryJoiner::dayOf(PimDateEntry& into) {
    const auto [found, fresh] = m_dayOf.try_emplace(&into, m_days.size());
    if (fresh)
        m_days.push_back(Day{&into, 0, {}, {}});
    return m_days[found->second];
}

void EntryJoiner::count(PimDateEntry& into, int entries) {
    dayOf(into).entries += entries;
}

void EntryJoiner::join(PimDateEntry& into, const PimDateEntry& from) {
    Day& day = dayOf(into);
    ++day.entries;
    const auto tell = [&day](const QString& what) {
        if (!day.joined.contains(what))
            day.joined << what;
    };
    for (int field = 1; field < kJournalFieldCount; ++field) {
        if (field == kFieldDate)
            continue;
        const std::optional<QString> extra = from.fieldValue(field);
        if (!extra)
            continue;
        if (field == kFieldPicture) {
            if (!into.imagePath())
                into.setImagePath(from.imagePath());
            into.setFieldMask(into.fieldMask() | (from.fieldMask() & (1u << kFieldPicture)));
            continue;
        }
        const std::optional<QString> kept = into.fieldValue(field);
        auto gathered = std::find_if(day.fields.begin(), day.fields.end(),
                                     [field](const JoinedField& f) { return f.field == field; });
        if (gathered == day.fields.end()) {
            // Nothing added to the field yet: its own pieces are looked
            // through, and nothing is kept for a text it holds already.
            if (kept && isPieceOf(*extra, *kept))
                continue;
            gathered = day.fields.insert(day.fields.end(), JoinedField{field, {}, {}});
            if (kept) {
                gathered->texts << *kept;
                gathered->addPieces(*kept);
            }
        } else if (gathered->pieces.contains(*extra)) {
            continue;
        }
        gathered->texts << *extra;
        gathered->addPieces(*extra);
        tell(g_fieldInfo[size_t(field)].key.toString());
    }
    if (from.imagePath() && into.imagePath() != from.imagePath())
        tell(QStringLiteral("image %1 dropped").arg(*from.imagePath()));
    into.setWeatherMask(into.weatherMask() | from.weatherMask());
}

QStringList EntryJoiner::finish() {
    QStringList lines;
    for (Day& day : m_days) {
        for (const JoinedField& gathered : day.fields)
            day.into->setValue(gathered.texts.join(QStringLiteral("; ")), gathered.field);
        const QString what = day.joined.join(QStringLiteral(", "));
        lines << (day.entries == 1
                      ? QStringLiteral("Joined a repeated entry for %1").arg(day.into->dayIndex())
                      : QStringLiteral("Joined %1 repeated entries for %2")
                            .arg(day.entries)
                            .arg(day.into->dayIndex())) +
                     (what.isEmpty() ? QString() : QStringLiteral(": ") + what);
    }
    m_days.clear();
    m_dayOf.clear();
    return lines;
}

PimDateEntry* DateEntryList::findDay(int32_t day, uint64_t* position) const {
    uint64_t low = 0;
    uint64_t high = count();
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
    return **m_entries.insert(m_entries.begin() + qsizetype(position), std::move(entry));
}

std::unique_ptr<PimDateEntry> DateEntryList::removeAt(uint64_t index) {
    std::unique_ptr<PimDateEntry> entry = std::move(m_entries[size_t(index)]);
    m_entries.erase(m_entries.begin() + qsizetype(index));
    return entry;
}

void DateEntryList::updateDayIndex(int32_t oldDay, PimDateEntry& entry, int32_t newDay) {
    uint64_t position = 0;
    if (findDay(oldDay, &position) != &entry)
        return;
    std::unique_ptr<PimDateEntry> kept = removeAt(position);
    findDay(newDay, &position);
    m_entries.insert(m_entries.begin() + qsizetype(position), std::move(kept));
}

QStringList DateEntryList::addEntries(std::vector<std::unique_ptr<PimDateEntry>> entries) {
    const auto notAscending = [](const auto& a, const auto& b) {
        return a->dayIndex() >= b->dayIndex();
    };
    const bool inOrder =
        std::adjacent_find(entries.begin(), entries.end(), notAscending) == entries.end() &&
        (m_entries.empty() || entries.empty() || !notAscending(m_entries.back(), entries.front()));
    std::move(entries.begin(), entries.end(), std::back_inserter(m_entries));
    if (inOrder)
        return {};
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const auto& a, const auto& b) { return a->dayIndex() < b->dayIndex(); });
    EntryJoiner joiner;
    auto kept = m_entries.begin();
    for (auto next = kept + 1; kept != m_entries.end() && next != m_entries.end(); ++next) {
        if ((*next)->dayIndex() != (*kept)->dayIndex()) {
            *++kept = std::move(*next);
            continue;
        }
        joiner.join(**kept, **next);
    }
    if (kept != m_entries.end())
        m_entries.erase(kept + 1, m_entries.end());
    return joiner.finish();
}

DateEntryList& dateEntries() {
    static DateEntryList list;
    return list;
}
