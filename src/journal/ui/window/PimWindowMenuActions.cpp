// The journal window's menu and tool commands and their validation: adding
// entries, copying and erasing fields, the view filter, the font panel,
// spelling and the toolbar.
#include "window/PimWindowController.h"

#include "ActionRouter.h"
#include "DateEntryList.h"
#include "DayIndex.h"
#include "JournalState.h"
#include "alerts/MKAlert.h"
#include "fields/MKCompletionFieldEditor.h"
#include "fields/MKFontPanel.h"
#include "toolbar/MKToolbarEditView.h"
#include "NotificationCenter.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "SystemBeep.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "list/PimScrollView.h"
#include "window/PimAppController.h"
#include "window/PimJournalWindow.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace {

// Bits of the picture and weather column slots; Show Non-Empty keeps them as they were, and
// toggleField starts its explicit filter with both.
constexpr uint32_t kColumnBits = (1u << kSlotPictureColumn) | (1u << kSlotWeatherColumn);
// Bits 0-28, the field part of the filter below the column slots; Show Non-Empty reads as checked
// only while none of them is set.
constexpr uint32_t kFieldBits = (1u << 29) - 1;
// How many years before this one sameDateNewDay searches backward for a free day before it turns
// to later years.
constexpr int32_t kLookBackYears = 10;

PimPrefController& menuPrefs() {
    return PimPrefController::sharedInstance();
}

bool hasEntry(int32_t day) {
    return dateEntries().findDay(day) != nullptr;
}

// Day indexes count YYYYMMDD; a month and day put into a year may name a
// day that year lacks (29 February), which no entry has.
int32_t inYear(int32_t year, int32_t monthDay) {
    // Example: inYear(2024, 315) is 20240315; inYear(2023, 229) is 20230229, a day no entry can
    // have.
    return year * 10000 + monthDay;
}

// The day Add Entry adds in the same-date view: the first free year from
// the newest shown one up to this year, else the nearest free one of the
// ten before, else the first free one after.
int32_t sameDateNewDay(const QList<int32_t>& shown, int32_t current, int32_t today) {
    const int32_t thisYear = YearOfDayIndex(today);
    const int32_t monthDay = current % 10000;
    int32_t d = 0;
    // Starting point: with nothing shown, this year's date, or last year's when that date is still
    // ahead of today; otherwise the date in the year of the newest shown day, which is the first
    // of a descending list and the last of an ascending one.
    if (shown.isEmpty()) {
        d = inYear(thisYear, monthDay);
        if (d > today)
            d = AddToDayIndex(d, -1, 0, 0);
    } else {
        const int32_t newest = menuPrefs().sortDescending() ? shown.front() : shown.back();
        d = inYear(YearOfDayIndex(newest), monthDay);
    }
    bool looked = false;
    // Step 1 walks forward a year at a time, never past this year or past today, and returns the
    // first year free on that date.
    while (YearOfDayIndex(d) <= thisYear && d <= today) {
        looked = true;
        if (!hasEntry(d))
            return d;
        d = AddToDayIndex(d, 1, 0, 0);
    }
    // Step 2 runs when step 1 looked at all or d is taken: back year by year down to ten years
    // before this one, then forward from this year. Example: today 20240515, newest shown 2022,
    // date 0301, entries in 2022-2024: step 1 checks 20220301 to 20240301 and stops at 20250301;
    // step 2 restarts at 20240301 and returns 20210301 if free; with 2014-2024 all taken it
    // returns 20250301.
    if (looked || hasEntry(d)) {
        // Step 1 moved d past the last day it looked at; start from that one.
        if (looked)
            d = AddToDayIndex(d, -1, 0, 0);
        for (d = AddToDayIndex(d, -1, 0, 0); YearOfDayIndex(d) >= thisYear - kLookBackYears;
             d = AddToDayIndex(d, -1, 0, 0)) {
            if (!hasEntry(d))
                return d;
        }
        d = inYear(thisYear, monthDay);
        while (hasEntry(d))
            d = AddToDayIndex(d, 1, 0, 0);
    }
    // When step 1 never ran (the date is still ahead of today this year) and d is free, that later
    // day is the answer.
    return d;
}

// A text edit has the keyboard: the field editor of a day.
MKCompletionFieldEditor* editingField() {
    return qobject_cast<MKCompletionFieldEditor*>(ActionRouter::keyboardWidget());
}

// The field number that toggleField: carries in its action's data; 0 when the sender is no action.
int32_t menuTagOf(QObject* sender) {
    const auto* item = qobject_cast<QAction*>(sender);
    return item ? item->data().toInt() : 0;
}

} // namespace

void PimWindowController::installMenuActions() {
    setActionHandler(QStringLiteral("addEntry:"), [this](QObject*) { addEntry(); });
    setActionHandler(QStringLiteral("copyYesterday:"), [this](QObject*) { copyYesterday(); });
    setActionHandler(QStringLiteral("eraseAll:"), [this](QObject*) { eraseAll(); });
    // From the toolbar tool All Fields becomes a toggle; the menu item always shows everything.
    setActionHandler(QStringLiteral("showAllFields:"), [this](QObject* sender) {
        showAllFields(qobject_cast<MKToolbarView*>(sender) != nullptr);
    });
    setActionHandler(QStringLiteral("showFirstLine:"), [this](QObject*) { showFirstLine(); });
    setActionHandler(QStringLiteral("showNonEmpty:"), [this](QObject*) { showNonEmpty(); });
    setActionHandler(QStringLiteral("toggleField:"),
                     [this](QObject* sender) { toggleField(menuTagOf(sender)); });
    setActionHandler(QStringLiteral("selectFont:"), [this](QObject*) { selectFont(); });
    setActionHandler(QStringLiteral("orderFrontFontPanel:"),
                     [this](QObject*) { orderFrontFontPanel(); });
    // Spelling works only in an open field editor, so when none has the keyboard the current day's
    // focused field is opened for editing first.
    const auto spelling = [this](bool guesses) {
        if (!editingField()) {
            if (PimDayView* day = currentDayView())
                day->editFocusedField(false);
        }
        MKCompletionFieldEditor* editor = editingField();
        // Nothing more when no editor opened or checkSpelling answers false; only Show Guesses
        // goes on to the menu.
        if (!editor || !editor->checkSpelling() || !guesses)
            return;
        // The guesses for the word found, where it stands.
        QMenu* menu = editor->createContextMenu(editor->cursorRect().center());
        // The menu deletes itself on closing, since nothing else holds it.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(editor->mapToGlobal(editor->cursorRect().bottomLeft()));
    };
    setActionHandler(QStringLiteral("checkSpelling:"), [spelling](QObject*) { spelling(false); });
    setActionHandler(QStringLiteral("showGuessPanel:"), [spelling](QObject*) { spelling(true); });
    // Flips the stored switch, applies it at once to a field being edited, and saves the settings.
    setActionHandler(QStringLiteral("toggleSpelling:"), [](QObject*) {
        PimPrefController& settings = menuPrefs();
        settings.setCheckSpelling(!settings.checkSpelling());
        if (MKCompletionFieldEditor* editor = editingField())
            editor->setContinuousSpellChecking(settings.checkSpelling());
        settings.savePreferences();
    });
    setActionHandler(QStringLiteral("toggleAutomaticLinkDetection:"), [](QObject*) {});
    setActionHandler(QStringLiteral("customizeToolbar:"), [this](QObject*) {
        if (MKToolbarView* bar = toolbar())
            bar->customizeToolbar();
    });
    setActionHandler(QStringLiteral("toggleToolbar:"), [this](QObject*) {
        if (MKToolbarView* bar = toolbar())
            bar->toggleToolbar();
    });
    setActionHandler(QStringLiteral("previousEntry:"), [this](QObject*) { moveToEntry(-1); });
    setActionHandler(QStringLiteral("nextEntry:"), [this](QObject*) { moveToEntry(1); });
    // The search field takes the keyboard with its text selected, so typing replaces it; hidden,
    // disabled or absent, it beeps instead.
    setActionHandler(QStringLiteral("focusSearchField:"), [this](QObject*) {
        QLineEdit* field = m_window->searchField();
        if (!field || !field->isVisible() || !field->isEnabled()) {
            SystemBeep();
            return;
        }
        field->setFocus(Qt::ShortcutFocusReason);
        field->selectAll();
    });
    setActionHandler(QStringLiteral("printJournal:"), [this](QObject*) { printJournal(); });
    setActionHandler(QStringLiteral("printPreview:"), [this](QObject*) { printPreview(); });
    setActionHandler(QStringLiteral("runPageLayout:"), [this](QObject*) { runPageLayout(); });
    setActionHandler(QStringLiteral("export:"), [this](QObject*) { exportJournal(); });
}

void PimWindowController::moveToEntry(int step) {
    // The current day's place among the shown days; -1 when it is not shown, which beeps like a
    // move past either end. With five days shown and the current one at place 4, step 1 gives
    // target 5 and a beep.
    const qsizetype at = m_dayIndexes.indexOf(g_dayIndex);
    const qsizetype target = at + step;
    if (showingMonths() || at < 0 || target < 0 || target >= m_dayIndexes.size()) {
        SystemBeep();
        return;
    }
    // The focused field is read before setDayIndex, since afterwards currentDayView answers for
    // the new day.
    const PimDayView* current = currentDayView();
    const int32_t field = current ? current->focusField() : kNoFocusField;
    setDayIndex(m_dayIndexes[target]);
    ensureDayVisible();
    if (PimDayView* next = currentDayView()) {
        if (field != kNoFocusField)
            next->setFocusField(field);
        next->setFocus(Qt::OtherFocusReason);
    }
}

void PimWindowController::addEntry() {
    resetNewEntryWithDisplay(false);
    const int32_t today = TodayDayIndex();
    int32_t d = 0;
    // Outside the same-date view the new day is today when the last entry day is today and still
    // has no entry, else the first free day after the last entry day, a day at a time.
    if (g_viewMode != kViewSameDay) {
        const int32_t last = PimAppController::sharedInstance().lastEntryDay();
        if (last == today && !hasEntry(today)) {
            d = today;
        } else {
            d = AddToDayIndex(last, 0, 0, 1);
            while (hasEntry(d))
                d = AddToDayIndex(d, 0, 0, 1);
        }
    } else {
        d = sameDateNewDay(m_dayIndexes, g_dayIndex, today);
    }
    // Moving by years turns 29 February into 28 February; the same-date view
    // of 29 February adds to the next leap year's instead.
    if (d % 10000 == 229 || (g_viewMode == kViewSameDay && g_dayIndex % 10000 == 229)) {
        // From d's year on, the first leap year whose 29 February is free; from 2025 with 20280229
        // taken this gives 20320229.
        int32_t year = YearOfDayIndex(d);
        while (!IsLeapYear(year) || hasEntry(inYear(year, 229)))
            ++year;
        d = inYear(year, 229);
    }
    // The day goes into the undo record as its 32-bit value; when the manager refuses the record,
    // nothing is added.
    if (!MKUndoManager::sharedInstance().setUndoAction(kUndoAddEntry, kUndoAddName,
                                                       uint64_t(uint32_t(d))))
        return;
    PimDateEntry& entry = dateEntries().insert(std::make_unique<PimDateEntry>(d));
    PimAppController::sharedInstance().setLastEntryDay(d);
    // The new entry opens with every field shown when the filter shows only rows with values,
    // where an empty entry shows little more than row 0, or when the settings ask for it.
    if ((m_fieldMask & kShowValuesBit) || menuPrefs().showAllNewFields())
        m_showAllDateEntry = &entry;
    // The new day shows among the days of its own group (its year in the
    // year view), in their order, and the list scrolls to it; the keyboard
    // the list had goes with it.
    const QWidget* focused = QApplication::focusWidget();
    // Read before the layout replaces the day views; no focus widget at all also counts as the
    // list's.
    const bool listHasKeyboard = !focused || m_window->scrollView()->isAncestorOf(focused);
    g_dayIndex = d;
    // Month views switch to the same-date view, then the mode's days are chosen again around the
    // new day.
    if (showingMonths())
        g_viewMode = kViewSameDay;
    m_dayIndexes =
        SelectDaysForMode(dateEntries(), g_viewMode, g_dayIndex, menuPrefs().sortDescending());
    m_haveDays = true;
    layoutScrollView();
    scrollToDay(d);
    m_haveDays = false;
    PimDayView* added = currentDayView();
    if (added && listHasKeyboard)
        added->setFocus(Qt::OtherFocusReason);
    // Home is filled from the nearest of the seven days before, with no undo record of its own and
    // no beep when none has it.
    copyField(kFieldHome, d, false, false);
}

PimDayView* PimWindowController::focusedDayView(int32_t* field) {
    PimDayView* day = currentDayView();
    if (!day || day->focusField() == kNoFocusField) {
        SystemBeep();
        return nullptr;
    }
    *field = day->focusField();
    day->setFocus(Qt::OtherFocusReason);
    // A day view that fails to take the keyboard counts only when some widget outside it holds it;
    // with no focus widget at all the day is still returned.
    if (!day->hasFocus() && QApplication::focusWidget() != nullptr &&
        !day->isAncestorOf(QApplication::focusWidget())) {
        SystemBeep();
        return nullptr;
    }
    return day;
}

void PimWindowController::copyYesterday() {
    int32_t field = kNoFocusField;
    PimDayView* day = focusedDayView(&field);
    if (!day)
        return;
    // These three fields take no copy from earlier days; the others are copied with an undo record
    // and a beep when nothing is found.
    if (field == kFieldAnniversaries || field == kFieldDate || field == kFieldPicture) {
        SystemBeep();
        return;
    }
    copyField(field, g_dayIndex, true, true);
    // The view is fetched again because copying can replace the day views; the field then reopens
    // for editing with its new value.
    if (PimDayView* again = currentDayView()) {
        again->setFocusField(field);
        again->editFocusedField(true);
    }
}

void PimWindowController::eraseAll() {
    // A field being typed in keeps its edit and the keyboard through the
    // question, as through any alert, so that Cancel leaves it as it was;
    // OK ends the edit before every day's field is erased.
    QPointer<PimDayView> day = currentDayView();
    const bool typing =
        day && day->editingField() && day->isAncestorOf(QApplication::focusWidget());
    int32_t field = typing ? *day->editingField() : kNoFocusField;
    // Not typing, the field comes from focusedDayView, which beeps and stops when the current day
    // has no focused field.
    if (!typing && !(day = focusedDayView(&field)))
        return;
    // Date and Picture cannot be erased; unlike copyYesterday, Anniversaries can, and its list is
    // emptied as well.
    if (field == kFieldDate || field == kFieldPicture) {
        SystemBeep();
        return;
    }
    const QString name = menuPrefs().fieldName(field);
    if (!OkToProceed(tr("OK to erase all %1 fields?").arg(name),
                     tr("Are you sure you want to erase the %1 field in all entries in your "
                        "journal? You can't undo this.")
                         .arg(name),
                     MKConsequence::CannotUndo))
        return;
    if (typing && day) {
        day->normalize();
        day->setFocus(Qt::OtherFocusReason);
    }
    for (const auto& entry : dateEntries())
        entry->setValue(QString(), field);
    if (field == kFieldAnniversaries)
        g_anniversaries.clear();
    layoutEntries(true);
    g_dirty = true;
    updateEditedMark();
    // The erase leaves no undo record, so the earlier undo history is dropped with it.
    MKUndoManager::sharedInstance().clearUndo();
}

void PimWindowController::applyFieldMask(uint32_t mask) {
    m_fieldMask = mask;
    menuPrefs().setFieldMask(mask);
    menuPrefs().savePreferences();
    resetNewEntryWithDisplay(true);
}

void PimWindowController::showAllFields(bool fromToolbar) {
    // Example: with filter 0x80000000 the tool stores it and shows everything; pressing the tool
    // again brings 0x80000000 back. The menu item always shows everything and overwrites the
    // stored filter, with 0 when everything was already shown.
    if (!fromToolbar || m_fieldMask != 0) {
        m_priorFieldMask = m_fieldMask;
        applyFieldMask(0);
    } else {
        applyFieldMask(m_priorFieldMask);
    }
}

void PimWindowController::showFirstLine() {
    applyFieldMask(1u << kFieldDate);
}

void PimWindowController::showNonEmpty() {
    // From All Fields it gives both columns plus the values bit; otherwise it keeps the current
    // column bits, drops every field bit and sets the values bit.
    applyFieldMask(m_fieldMask == 0 ? kColumnBits | kShowValuesBit
                                    : (m_fieldMask & kColumnBits) | kShowValuesBit);
}

void PimWindowController::toggleField(int field) {
    if (field < 0 || field >= kJournalFieldCount)
        return;
    const auto grid = menuPrefs().gridArray();
    uint32_t mask = m_fieldMask;
    // A filter of 0 is first made explicit so that one field can be switched off: both columns
    // plus, for each grid row 0 to 9, the field of the first cell in grid order whose row is at
    // least that row.
    if (mask == 0) {
        mask = kColumnBits;
        for (int32_t row = 0; row <= 9; ++row) {
            const auto cell = std::find_if(grid.begin(), grid.end(),
                                           [row](const PimGridCell& c) { return c.row >= row; });
            if (cell != grid.end())
                mask |= 1u << cell->field;
        }
    }
    mask ^= 1u << field;
    // The grid is compact when no cell holds Appointments.
    const bool compact = std::none_of(grid.begin(), grid.end(), [](const PimGridCell& c) {
        return c.field == kFieldAppointments;
    });
    if (compact && (field == kFieldMilestones || field == kFieldAppointments)) {
        // The compact grid shows both in the row that Anniversaries begins.
        const uint32_t partner =
            1u << (field == kFieldMilestones ? kFieldAppointments : kFieldMilestones);
        const uint32_t together = (1u << kFieldAnniversaries) | partner;
        // Anniversaries and the partner take the new state of the toggled bit.
        if (mask & (1u << field))
            mask |= together;
        else
            mask &= ~together;
    }
    applyFieldMask(mask);
}

void PimWindowController::changeFont(MKFontPanel* sender) {
    // Panel changes are taken only while the panel works for this controller, applied to the
    // journal font from the settings.
    if (!sender || sender->delegate() != this)
        return;
    changeFont(sender->convertFont(menuPrefs().font()));
}

void PimWindowController::selectFont() {
    MKFontPanel& panel = MKFontPanel::sharedFontPanel();
    panel.setDelegate(this);
    panel.setPanelFont(menuPrefs().font());
    panel.orderFront();
}

void PimWindowController::orderFrontFontPanel() {
    // With a field being edited, the keyboard moves to the nearest day view or scroll area above
    // the editor, else to the list, which ends the edit; when the editor still has the keyboard
    // afterwards, the panel is not shown.
    if (QWidget* editor = editingField()) {
        QWidget* target = nullptr;
        for (QWidget* up = editor->parentWidget(); up && up != m_window->centralWidget();
             up = up->parentWidget()) {
            if (dynamic_cast<PimDayView*>(up) || qobject_cast<QAbstractScrollArea*>(up)) {
                target = up;
                break;
            }
        }
        if (!target)
            target = m_window->scrollView();
        target->setFocus(Qt::OtherFocusReason);
        if (editingField() == editor)
            return;
    }
    selectFont();
}

bool PimWindowController::blocksCommand(const QString& action) const {
    return action != QLatin1String("terminate:") &&
           MKToolbarEditView::isCustomizingOver(m_window.get());
}

bool PimWindowController::validateMenuCommand(const QString& action, QAction* item, bool* handled) {
    *handled = true;
    const auto is = [&action](const char* name) { return action == QLatin1String(name); };
    // While the toolbar is being customized every menu command is disabled, counted as handled.
    if (MKToolbarEditView::isCustomizingOver(m_window.get()))
        return false;
    if (is("customizeToolbar:") || is("toggleToolbar:"))
        return toolbar() && toolbar()->validateMenuItem(item);
    if (is("showAllFields:")) {
        item->setChecked(m_fieldMask == 0);
        return true;
    }
    if (is("showFirstLine:")) {
        item->setChecked(m_fieldMask == (1u << kFieldDate));
        return true;
    }
    if (is("showNonEmpty:")) {
        item->setChecked((m_fieldMask & kShowValuesBit) && !(m_fieldMask & kFieldBits));
        return true;
    }
    if (is("toggleField:")) {
        // The item's data names the field; with everything shown every field item is checked.
        item->setChecked(m_fieldMask == 0 || ((m_fieldMask >> item->data().toInt()) & 1u));
        return true;
    }
    if (is("toggleSpelling:")) {
        item->setChecked(menuPrefs().checkSpelling());
        return true;
    }
    // True when no visible window-modal or application-modal dialog belongs to the window;
    // printing and Page Setup wait until it closes.
    const auto noSheet = [this] {
        const QList<QDialog*> dialogs = m_window->findChildren<QDialog*>();
        return std::none_of(dialogs.begin(), dialogs.end(), [](const QDialog* dialog) {
            return dialog->isVisible() && dialog->windowModality() != Qt::NonModal;
        });
    };
    if (is("printJournal:") || is("printPreview:"))
        return !showingMonths() && noSheet();
    if (is("runPageLayout:"))
        return noSheet();
    if (is("previousEntry:") || is("nextEntry:"))
        return !showingMonths() && !m_dayIndexes.isEmpty();
    // These need the current day to be among the shown days.
    if (is("copyYesterday:") || is("deleteEntry:") || is("showGuessPanel:") || is("checkSpelling:"))
        return !showingMonths() && m_dayIndexes.contains(g_dayIndex);
    if (is("toggleAutomaticLinkDetection:"))
        return false;
    *handled = false;
    // Other commands are left to the caller, reported as not handled.
    return true;
}
