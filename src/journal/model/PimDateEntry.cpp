/*
 * Holds one journal day's field values and keeps the globals tied to it in step. Anniversaries
 * live in g_anniversaries, shared by day indexes with the same remainder by 10000, and every
 * non-empty value set adds a completion word. Values go through setValue(), which also keeps
 * fieldMask_ and the check mark form; fieldValue() composes the date and picture fields instead of
 * storing them. For the three catalogue fields, valuesBeforeImport_ keeps the text the user wrote.
 * While a catalogue feeds such a field, canReplaceText() and replaceText() limit edits to that
 * text.
 */
#include "PimDateEntry.h"

#include "DayIndex.h"
#include "JournalState.h"
#include "PimFields.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace {

// Catalogue fields collect several titles in one value.
bool appendsToValue(int field) {
    return field == kFieldBooks || field == kFieldMovies || field == kFieldVideos;
}

} // namespace

PimDateEntry::PimDateEntry(int32_t dayIndex) : dayIndex_(dayIndex) {
    // Asking for the local date costs more than making the entry, and reading
    // a journal makes thousands of them: look at the clock only for titles.
    const bool pending = (g_pendingMovies && !g_pendingMovies->isEmpty()) ||
                         (g_pendingVideos && !g_pendingVideos->isEmpty());
    if (!pending)
        return;
    const int32_t yesterday = AddToDayIndex(TodayDayIndex(), 0, 0, -1);
    // Waiting titles go only into the entry made for yesterday's day; an entry for any other day
    // takes none of them.
    if (dayIndex != yesterday)
        return;
    // appendValue() sets the first title and joins each later one with "; ", so titles "A" and "B"
    // give "A; B".
    for (const QString& title : g_pendingMovies.value_or(QStringList()))
        appendValue(title, kFieldMovies);
    for (const QString& title : g_pendingVideos.value_or(QStringList()))
        appendValue(title, kFieldVideos);
}

void PimDateEntry::setDayIndex(int32_t dayIndex) {
    // The mover runs before dayIndex_ changes, so it sees both the old index and the new one.
    if (const DayIndexMover& mover = dayIndexMover())
        mover(dayIndex_, *this, dayIndex);
    dayIndex_ = dayIndex;
}

std::optional<QString> PimDateEntry::fieldValue(int field) const {
    switch (field) {
    case kFieldAnniversaries: {
        // The key is the index's remainder by 10000, so every day index with the same remainder
        // shows the same anniversary.
        const auto found = g_anniversaries.constFind(dayIndex_ % 10000);
        if (found == g_anniversaries.cend())
            return std::nullopt;
        return *found;
    }
    case kFieldDate: {
        return shortDate() + QLatin1Char('\t') +
               g_weekdayNames[size_t(WeekdayOfDayIndex(dayIndex_))].toString();
    }
    case kFieldPicture:
        if (!imagePath_)
            return std::nullopt;
        // The picture field stores nothing: it reads as the check mark whenever the day has an
        // image path.
        return g_checkmark;
    default:
        // A field out of range reads as empty instead of indexing past fieldValues_.
        if (field < 0 || field >= kJournalFieldCount)
            return std::nullopt;
        return fieldValues_[size_t(field)];
    }
}

void PimDateEntry::setValue(QString value, int field) {
    if (field < 0 || field >= kJournalFieldCount)
        return;
    const bool stored = !value.isEmpty();
    // Fields whose "x" becomes a check mark have no completion list.
    if (stored)
        addCompletion(value, field);
    // The value moves into its slot: reading a journal sets every value, and
    // each further copy would cost a count up and down.
    switch (field) {
    case kFieldAnniversaries:
        if (stored)
            g_anniversaries.insert(dayIndex_ % 10000, std::move(value));
        else
            g_anniversaries.remove(dayIndex_ % 10000);
        break;
    // The date is composed from dayIndex_ when read, so a value set for it is dropped, though its
    // mask bit still follows the value.
    case kFieldDate:
        break;
    default: {
        std::optional<QString>& slot = fieldValues_[size_t(field)];
        // An empty value empties the slot. For exercise and fun, "x" or "X" is stored as the
        // shared g_checkmark string itself.
        if (!stored)
            slot.reset();
        else if (storedForm(field, value) == g_checkmark)
            slot = g_checkmark;
        else
            slot = std::move(value);
        break;
    }
    }
    // The mask bit follows whether the value is empty for each field in range, including those not
    // kept in fieldValues_.
    const uint32_t bit = 1u << field;
    fieldMask_ = stored ? fieldMask_ | bit : fieldMask_ & ~bit;
}

QStringView PimDateEntry::storedForm(int field, QStringView value) {
    if ((field == kFieldExercise || field == kFieldFun) &&
        value.compare(u"x", Qt::CaseInsensitive) == 0)
        return g_checkmark;
    return value;
}

void PimDateEntry::setForeignXml(ForeignXml foreign) {
    if (foreign.isEmpty()) {
        foreign_ = nullptr;
        return;
    }
    // A stable sort by name keeps attributes of the same name in their earlier order.
    std::stable_sort(foreign.attributes.begin(), foreign.attributes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    foreign_ = std::make_shared<const ForeignXml>(std::move(foreign));
}

void PimDateEntry::addCompletion(const QString& value, int field) const {
    QStringList* const list = AutoCompleteList(field);
    if (!list)
        return;
    // Only the text before the first comma becomes a completion word: "Dune, Herbert" adds "Dune",
    // while a value starting with a comma adds none.
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    if (comma < 0)
        AddCompletionWord(*list, value);
    else if (comma > 0)
        AddCompletionWord(*list, QStringView(value).left(comma));
}

void PimDateEntry::appendValue(const QString& value, int field) {
    const std::optional<QString> current = fieldValue(field);
    if (!current) {
        setValue(value, field);
        return;
    }
    // A field that already has a value and collects no titles keeps it unchanged. The joined text
    // is written straight into the slot, so no completion word is added for it.
    if (appendsToValue(field) && !value.isEmpty())
        fieldValues_[size_t(field)] = *current + QStringLiteral("; ") + value;
}

int PimDateEntry::importSlot(int field) {
    switch (field) {
    case kFieldBooks:
        return 0;
    case kFieldMovies:
        return 1;
    case kFieldVideos:
        return 2;
    default:
        return -1;
    }
}

const std::optional<QString>& PimDateEntry::valueBeforeImport(int field) const {
    // A static empty value lets fields without a slot still return a reference.
    static const std::optional<QString> none;
    const int slot = importSlot(field);
    return slot < 0 ? none : valuesBeforeImport_[size_t(slot)];
}

void PimDateEntry::keepValueBeforeImport(int field) {
    const int slot = importSlot(field);
    if (slot >= 0)
        valuesBeforeImport_[size_t(slot)] = fieldValues_[size_t(field)];
}

namespace {

// Whether a catalogue read in this run feeds the field.
bool fedByCatalogue(int field) {
    return (field == kFieldBooks && g_haveBookDatabase) ||
           ((field == kFieldMovies || field == kFieldVideos) && g_haveMovieDatabase);
}

} // namespace

bool PimDateEntry::canReplaceText(int field, qsizetype start, qsizetype length) const {
    const QString value = fieldValue(field).value_or(QString());
    // The range must lie inside the current value. With "Dune; Emma" (10 characters), start 6 and
    // length 4 end at 10 and pass.
    if (start < 0 || length < 0 || start + length > value.size())
        return false;
    if (!fedByCatalogue(field) || importSlot(field) < 0)
        return true;
    // While a catalogue feeds the field, only the user's own leading text may be edited. With own
    // text "Dune", start 0 and length 4 pass, but start 6 and length 4 fail.
    const QString own = valueBeforeImport(field).value_or(QString());
    return start + length <= own.size() && value.startsWith(own);
}

void PimDateEntry::replaceText(int field, qsizetype start, qsizetype length,
                               const QString& replacement) {
    if (!canReplaceText(field, start, length))
        return;
    // The user's own copy is edited the same way so that it stays the prefix of the value; an
    // empty result leaves no own text.
    if (fedByCatalogue(field) && importSlot(field) >= 0) {
        std::optional<QString>& own = valuesBeforeImport_[size_t(importSlot(field))];
        QString changed = own.value_or(QString());
        changed.replace(start, length, replacement);
        if (changed.isEmpty())
            own.reset();
        else
            own = std::move(changed);
    }
    QString value = fieldValue(field).value_or(QString());
    value.replace(start, length, replacement);
    // Going through setValue updates the completion list and the mask for the edited value.
    setValue(std::move(value), field);
}

QString PimDateEntry::shortDate() const {
    return QStringLiteral("%1 %2 %3")
        .arg(YearOfDayIndex(dayIndex_))
        .arg(monthName(MonthOfDayIndex(dayIndex_)))
        .arg(DayOfDayIndex(dayIndex_));
}

void PimDateEntry::applyFixesFrom() {
    setValue(QString(), kFieldAppointments);
    // Milestones move into special events only when special events are empty; either way the
    // milestones field is cleared.
    if (const std::optional<QString> milestones = fieldValue(kFieldMilestones)) {
        if (!fieldValue(kFieldSpecialEvents))
            setValue(*milestones, kFieldSpecialEvents);
        setValue(QString(), kFieldMilestones);
    }
    const std::optional<QString> concerts = fieldValue(kFieldConcerts);
    const std::optional<QString> plays = fieldValue(kFieldPlays);
    // Concerts join the plays: plays "Hamlet" and concerts "Bach" give plays "Hamlet, Bach", and
    // with only concerts the plays become "Bach".
    if (concerts && concerts != plays)
        setValue(plays ? *plays + QStringLiteral(", ") + *concerts : *concerts, kFieldPlays);
    // Concerts are cleared whenever they held a value, and also when both fields were empty.
    if (concerts == plays || concerts)
        setValue(QString(), kFieldConcerts);
}
