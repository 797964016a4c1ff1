#include "DateEntryList.h"

#include "PimFields.h"

#include <algorithm>

void EntryJoiner::JoinedField::addPieces(const QString& text) {
    for (const QStringView piece : QStringView(text).split(QStringLiteral("; ")))
        pieces.insert(piece.toString());
}

QString EntryJoiner::join(PimDateEntry& into, const PimDateEntry& from) {
    std::vector<JoinedField>& fields = m_days[&into];
    QStringList joined;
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
        auto gathered = std::find_if(fields.begin(), fields.end(),
                                     [field](const JoinedField& f) { return f.field == field; });
        if (gathered == fields.end()) {
            gathered = fields.insert(fields.end(), JoinedField{field, false, {}, {}});
            if (const std::optional<QString> kept = into.fieldValue(field)) {
                gathered->texts << *kept;
                gathered->addPieces(*kept);
            }
        }
        if (gathered->pieces.contains(*extra))
            continue;
        gathered->texts << *extra;
        gathered->addPieces(*extra);
        gathered->added = true;
        joined << g_fieldInfo[size_t(field)].key.toString();
    }
    if (from.imagePath() && into.imagePath() != from.imagePath())
        joined << QStringLiteral("image %1 dropped").arg(*from.imagePath());
    into.setWeatherMask(into.weatherMask() | from.weatherMask());
    const QString what = joined.join(QStringLiteral(", "));
    return QStringLiteral("Joined a repeated entry for %1%2%3")
        .arg(into.dayIndex())
        .arg(what.isEmpty() ? QString() : QStringLiteral(": "), what);
}

void EntryJoiner::finish() {
    for (auto& [into, fields] : m_days) {
        for (const JoinedField& gathered : fields) {
            if (gathered.added)
                into->setValue(gathered.texts.join(QStringLiteral("; ")), gathered.field);
        }
    }
    m_days.clear();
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
    QStringList merged;
    EntryJoiner joiner;
    auto kept = m_entries.begin();
    for (auto next = kept + 1; kept != m_entries.end() && next != m_entries.end(); ++next) {
        if ((*next)->dayIndex() != (*kept)->dayIndex()) {
            *++kept = std::move(*next);
            continue;
        }
        merged << joiner.join(**kept, **next);
    }
    joiner.finish();
    if (kept != m_entries.end())
        m_entries.erase(kept + 1, m_entries.end());
    return merged;
}

DateEntryList& dateEntries() {
    static DateEntryList list;
    return list;
}
