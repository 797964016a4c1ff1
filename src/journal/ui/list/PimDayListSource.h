// What the journal list, its day views and the Find and Replace dialog ask of
// the window controller that owns the list: the shown days in display order,
// the view filter and find text for the day views, and the few commands sent
// back (choosing and showing days, adding an entry from the keyboard).
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class MKCompletionFieldEditor;
class PimDateEntry;

class PimDayListSource {
public:
    virtual ~PimDayListSource() = default;

    // The shown days in display order, and the day at a display position (0
    // beyond the end).
    virtual const QList<int32_t>& dayIndexes() const = 0;
    virtual int32_t dayAtIndex(uint64_t index) const = 0;
    // Whether the day views show a field (0-23) or the picture or weather
    // column of the entry, under the window's view filter.
    virtual bool shouldShowField(int field, const PimDateEntry& entry) const = 0;
    // The text of the last search, highlighted in the shown days.
    virtual const std::optional<QString>& findText() const = 0;
    // View mode 5 or 6: the shown days stand for whole months.
    virtual bool showingMonths() const = 0;
    // Chooses and lays out the shown days for the current view mode and day.
    virtual void selectDays() = 0;
    // Shows today moved by `days`, adding an entry for it when it has none.
    virtual void addEntryOffset(int64_t days) = 0;
    // Shows the day in the same-date view, adding its entry when it has none.
    virtual void addEntryForDay(int32_t day) = 0;
    // Asks for a day to go to and shows it.
    virtual void gotoDay() = 0;
    // The title of the shown days.
    virtual QString viewModeString() const = 0;
    // The window's field editor, set up from the settings for a field edit;
    // null when fields cannot be edited.
    virtual MKCompletionFieldEditor* fieldEditor() = 0;
    // Makes the day current, ending field edits, unless days are being chosen.
    virtual void setDayIndex(int32_t day) = 0;
    // Outside the month views, scrolls the list so that the current day
    // shows; a list that is not scrolled has nothing to do.
    virtual void ensureDayVisible() {}
    // The month views were scrolled so that the month of a day comes first:
    // the current day moves there (unless it lies in that month already), so
    // the title and the date scroller's mark name the months shown.
    virtual void monthsScrolledTo(int32_t) {}
    // The display position before which the current day would stand in a day
    // mode when it has no entry of its own (the count of shown days: after
    // the last, 0 in a group without entries); none when it has one, in an
    // empty journal, or while months or search results show.
    virtual std::optional<uint64_t> placeOfMissingDay() const { return std::nullopt; }
    // An entry's date changed: the day becomes current and the list shows it
    // at once in its new place among the days of its group (or among the
    // search results), with its marked field and the list's keyboard. The
    // list may give the day views other days.
    virtual void updateDayIndex(int32_t oldDay, int32_t newDay) = 0;
    // A recorded edit has just moved the current entry to `newDay`: the
    // record made for it now finds the entry under its new day.
    virtual void noteEntryMoved(int32_t newDay) = 0;
    // An edit of `field` of the current day has just been ended without
    // storing `text`, and a record of typing in the field made for it: the
    // record puts `text` back when undone, and the journal keeps the edited
    // mark it had before (`wasDirty`), as nothing changed yet.
    virtual void noteEditDiscarded(int32_t field, const QString& text, bool wasDirty) = 0;
};
