#include "window/PimWindowController.h"

#include "ActionRouter.h"
#include "DateEntryList.h"
#include "DayIndex.h"
#include "Defaults.h"
#include "EncipheredJournal.h"
#include "JournalFile.h"
#include "JournalState.h"
#include "MKFocusNewsHold.h"
#include "MKKernel.h"
#include "MKMemory.h"
#include "MKTextHelpers.h"
#include "MKUndoMenu.h"
#include "NotificationCenter.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "SystemBeep.h"
#include "alerts/MKAlert.h"
#include "day/PimDayView.h"
#include "dialogs/PimAcronymDialog.h"
#include "dialogs/PimEditFieldsDialog.h"
#include "dialogs/PimFieldNameDialog.h"
#include "dialogs/PimFindDialog.h"
#include "dialogs/PimFindReplaceDialog.h"
#include "dialogs/PimGotoDialog.h"
#include "fields/MKCompletionFieldEditor.h"
#include "list/PimDayContainerView.h"
#include "list/PimMonthView.h"
#include "list/PimScrollView.h"
#include "toolbar/MKToolbarEditView.h"
#include "window/PimAppController.h"
#include "window/PimJournalWindow.h"
#include "window/PimUndoRecords.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kCopyDaysBack = 7;
constexpr uint32_t kUndoCapacity = 25;

PimPrefController& controllerPrefs() {
    return PimPrefController::sharedInstance();
}

void postNormalize() {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kNormalizeNotification));
}

int32_t tagOf(QObject* sender) {
    const auto* item = qobject_cast<QAction*>(sender);
    return item ? item->data().toInt() : 0;
}

// The field editor with the keyboard when it has typing of its own to undo
// (or redo); null otherwise.
MKCompletionFieldEditor* editorWithTyping(bool redo) {
    auto* editor = qobject_cast<MKCompletionFieldEditor*>(ActionRouter::keyboardWidget());
    if (!editor)
        return nullptr;
    return (redo ? editor->canRedoTyping() : editor->canUndoTyping()) ? editor : nullptr;
}

} // namespace

PimWindowController::PimWindowController() {
    MKKernel::sharedInstance();
    g_viewMode = kViewSameDay;
    m_fieldMask = controllerPrefs().fieldMask();
    g_dayIndex = TodayDayIndex();
    MKUndoManager& undo = MKUndoManager::sharedInstance();
    undo.setDelegate(this);
    undo.setCapacity(kUndoCapacity);
    undo.setBufferSize(kUndoDataSize);
    NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(kSortOrderNotification), [this](const Notification&) {
            if (!showingMonths())
                setView(std::nullopt);
        });

    m_window = std::make_unique<PimJournalWindow>(*this);
    ActionRouter::setWindowController(m_window.get(), this);

    setActionHandler(QStringLiteral("setView:"),
                     [this](QObject* sender) { changeView(tagOf(sender)); });
    setActionHandler(QStringLiteral("addRelativeEntry:"),
                     [this](QObject* sender) { addEntryOffset(tagOf(sender)); });
    setActionHandler(QStringLiteral("deleteEntry:"), [this](QObject*) { deleteEntry(); });
    setActionHandler(QStringLiteral("gotoDay:"), [this](QObject*) { gotoDay(); });
    setActionHandler(QStringLiteral("saveDocument:"), [this](QObject*) { saveDocument(); });
    setActionHandler(QStringLiteral("findQuick:"), [this](QObject* sender) {
        if (const auto* field = qobject_cast<QLineEdit*>(sender))
            findQuick(field->text());
    });
    setActionHandler(QStringLiteral("setConfiguration:"), [this](QObject* sender) {
        m_fieldMask = uint32_t(tagOf(sender));
        controllerPrefs().setFieldMask(m_fieldMask);
        controllerPrefs().savePreferences();
        if (!showingMonths()) {
            resetNewEntryWithDisplay(true);
        } else {
            changeView(kViewSameDay);
        }
    });
    setActionHandler(QStringLiteral("find:"), [this](QObject*) {
        if (PimFindDialog::getFindParams())
            performFind();
    });
    setActionHandler(QStringLiteral("findInEntry:"),
                     [this](QObject*) { PimFindReplaceDialog::findAndReplace(*this); });
    setActionHandler(QStringLiteral("showAcronyms:"), [this](QObject*) {
        PimAcronymDialog::editAcronyms();
        // The days mark the acronyms of the table as it is now.
        layoutEntries(true);
    });
    setActionHandler(QStringLiteral("editFieldConfigs:"), [this](QObject*) {
        if (PimEditFieldsDialog::editFieldConfigurations(m_fieldMask))
            PimAppController::sharedInstance().updateFieldsMenu();
    });
    setActionHandler(QStringLiteral("fieldNames:"), [this](QObject*) {
        if (PimFieldNameDialog::editFieldNames()) {
            PimAppController::sharedInstance().updateFieldsMenu();
            layoutScrollView();
        }
    });
    // While a field is edited, its own typing is undone and redone first.
    setActionHandler(QString::fromLatin1(MKUndoManager::kUndoAction), [this](QObject*) {
        if (MKCompletionFieldEditor* editor = editorWithTyping(false)) {
            editor->undoTyping();
            return;
        }
        resetNewEntryWithDisplay(false);
        MKUndoManager::sharedInstance().undo();
    });
    setActionHandler(QString::fromLatin1(MKUndoManager::kRedoAction), [this](QObject*) {
        if (MKCompletionFieldEditor* editor = editorWithTyping(true)) {
            editor->redoTyping();
            return;
        }
        resetNewEntryWithDisplay(false);
        MKUndoManager::sharedInstance().redo();
    });
    installMenuActions();
    installTextCommands();
    // The tools follow their commands as the keyboard moves, as menu items do
    // when their menu opens.
    // The change may come from a widget being destroyed, so the tools are
    // asked once the event that moved the keyboard is done.
    m_toolValidation.setSingleShot(true);
    m_toolValidation.setInterval(0);
    connect(&m_toolValidation, &QTimer::timeout, this, [this] {
        if (MKToolbarView* bar = toolbar())
            bar->validateTools();
    });
    connect(qApp, &QApplication::focusChanged, &m_toolValidation, qOverload<>(&QTimer::start));
    updateViewTool();
}

PimWindowController::~PimWindowController() {
    MKUndoManager& undo = MKUndoManager::sharedInstance();
    if (undo.delegate() == this)
        undo.reset();
}

bool PimWindowController::windowShouldClose() {
    ClosePanels();
    postNormalize();
    if (!g_dirty || m_closesUnsaved)
        return true;
    MKAlert& alert = MKAlert::sharedInstance();
    const int64_t answer = alert.giveAlertMessage(
        tr("Save changes to the journal?"), tr("Your changes will be lost if you don't save them."),
        {tr("Save"), tr("Cancel"), tr("Don't Save")});
    switch (answer) {
    case 0: {
        const std::optional<SaveResult> saved = saveAsking();
        if (!saved)
            return false;
        if (*saved) {
            updateEditedMark();
            return true;
        }
        alert.giveAlertMessage(tr("Save failed."),
                               tr("I can't save the journal file: %1 Your changes will be lost if "
                                  "you quit.")
                                   .arg(saved->reason));
        return false;
    }
    case 2:
        // The changes stay marked until the program really ends: a logout
        // can still be cancelled by another program.
        m_closesUnsaved = true;
        return true;
    default:
        return false;
    }
}

bool PimWindowController::closesUnsaved() const {
    return m_closesUnsaved && g_dirty;
}

void PimWindowController::windowDidBecomeMain() {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kRedrawNotification));
}

void PimWindowController::windowDidResignMain() {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kRedrawNotification));
}

void PimWindowController::windowDidBecomeKey() {
    // While Customize Toolbar shows, the keyboard goes back to the stop of
    // the panel that had it (as after an alert the window raised over it),
    // never through the day hidden behind the panel.
    if (showingMonths() || MKToolbarEditView::isCustomizingOver(m_window.get()))
        return;
    if (PimDayView* current = currentDayView()) {
        // The field being edited takes the keyboard back itself: handed on
        // by the day, a reader would hear of the day last, as Qt tells of a
        // widget's focus once its focus-in has run.
        MKCompletionFieldEditor* field = current->fieldEditor();
        if (field && field->isVisible())
            field->setFocus(Qt::ActiveWindowFocusReason);
        else
            current->setFocus(Qt::ActiveWindowFocusReason);
    } else if (const QWidget* focus = m_window->focusWidget();
               !focus || focus == m_window.get()) {
        // The current day has no entry (a journal read only up to a damage
        // before it, say): the list holds the keyboard at the day's mark.
        m_window->scrollView()->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void PimWindowController::windowDidResignKey() {
    // An alert, or a window waiting aside that the person goes to, takes
    // the keyboard for a moment: the field's edit goes on once the window
    // has it again, at the caret it had.
    if (MKAlert::isAlertActive() || IsAlertWindow(QApplication::activeWindow()))
        return;
    postNormalize();
}

void PimWindowController::windowWillResize() {
    // Taking the focus ends any field edit before the views change size.
    m_window->setFocus();
}

void PimWindowController::windowWillClose() {
    MKCompletionFieldEditor::releaseCompletionFieldEditorForWindow(m_window.get());
}

MKCompletionFieldEditor* PimWindowController::fieldEditor() {
    const PimPrefController& settings = controllerPrefs();
    MKCompletionFieldEditor* editor =
        MKCompletionFieldEditor::completionFieldEditorForWindow(m_window.get());
    editor->setContinuousSpellChecking(settings.checkSpelling());
    editor->setSmartInsertDelete(settings.smartEdit());
    editor->setAutomaticDashSubstitution(settings.substituteDashes());
    editor->setAutomaticSpellingCorrection(settings.autoSpellingCorrections());
    editor->setAutomaticTextReplacement(settings.autoTextReplacement());
    editor->setUndoRedoEnabled(true);
    editor->setAutomaticQuoteSubstitution(settings.substituteQuotes());
    // Save is enabled by typing, before the edit ends: the tools follow it.
    connect(editor, &QTextEdit::textChanged, &m_toolValidation, qOverload<>(&QTimer::start),
            Qt::UniqueConnection);
    return editor;
}

void PimWindowController::updateEditedMark() {
    m_window->setWindowModified(g_dirty);
    updateViewTool();
}

bool PimWindowController::shouldShowField(int field, const PimDateEntry& entry) const {
    constexpr uint32_t kPictureColumnBit = 1u << kSlotPictureColumn;
    // The Picture check field stands in for the picture column only while
    // that column is hidden; otherwise it follows the filter like any field.
    if (field == kFieldPicture && (m_fieldMask == 0 || (m_fieldMask & kPictureColumnBit)))
        return false;
    if (m_fieldMask == 0 || &entry == m_showAllDateEntry)
        return true;
    if (field < 0 || field > 31)
        return false;
    if (field == kSlotPictureColumn || field == kSlotWeatherColumn ||
        !(m_fieldMask & kShowValuesBit))
        return (m_fieldMask >> field) & 1u;
    const auto grid = controllerPrefs().gridArray();
    const auto cell = std::find_if(grid.begin(), grid.end(),
                                   [field](const PimGridCell& c) { return c.field == field; });
    if (cell == grid.end() || cell->row == 0)
        return true;
    if (entry.fieldMask() == 0)
        return false;
    return std::any_of(grid.begin(), grid.end(), [&](const PimGridCell& c) {
        return c.row == cell->row && ((entry.fieldMask() >> c.field) & 1u);
    });
}

void PimWindowController::resetNewEntryWithDisplay(bool redisplay) {
    postNormalize();
    m_showAllDateEntry = nullptr;
    m_findText.reset();
    m_showingFindResults = false;
    if (redisplay)
        layoutEntries(true);
}

void PimWindowController::addEntryOffset(int64_t days) {
    addEntryForDay(AddToDayIndex(TodayDayIndex(), 0, 0, int32_t(days)));
}

void PimWindowController::addEntryForDay(int32_t day) {
    resetNewEntryWithDisplay(false);
    // The keyboard the list had goes to the day, through the old days as
    // they go; a reader hears only of the day.
    PimScrollView* list = m_window->scrollView();
    const QWidget* focused = QApplication::focusWidget();
    const bool listHasKeyboard = !focused || list->isAncestorOf(focused);
    const MKFocusNewsHold quiet(list, &PimScrollView::announceFocus);
    PimDateEntry* entry = dateEntries().findDay(day);
    if (!entry) {
        if (!MKUndoManager::sharedInstance().setUndoAction(kUndoAddEntry, kUndoAddName,
                                                           uint64_t(uint32_t(day))))
            return;
        entry = &dateEntries().insert(std::make_unique<PimDateEntry>(day));
        PimAppController::sharedInstance().setLastEntryDay(day);
        copyField(kFieldHome, day, false, false);
    }
    g_viewMode = kViewSameDay;
    g_dayIndex = day;
    selectDays();
    g_dayIndex = day;
    // Choosing the days ends the new-entry state, so it starts only now.
    if ((m_fieldMask & kShowValuesBit) || controllerPrefs().showAllNewFields()) {
        m_showAllDateEntry = entry;
        layoutEntries(true);
    }
    m_haveDays = true;
    scrollToDay(day);
    m_haveDays = false;
    if (PimDayView* current = currentDayView(); current && listHasKeyboard)
        current->setFocus(Qt::OtherFocusReason);
}

bool PimWindowController::copyField(int field, int32_t day, bool setUndo, bool beepOnError) {
    std::optional<QString> value;
    for (int back = 1; back <= kCopyDaysBack && !value; ++back) {
        if (const PimDateEntry* earlier = dateEntries().findDay(AddToDayIndex(day, 0, 0, -back)))
            value = earlier->fieldValue(field);
    }
    if (!value) {
        if (beepOnError)
            SystemBeep();
        return false;
    }
    if (setUndo && !MKUndoManager::sharedInstance().setUndoAction(kUndoChangeEntry, kUndoCopy,
                                                                  uint64_t(field)))
        return false;
    if (PimDateEntry* target = dateEntries().findDay(day))
        target->setValue(*value, field);
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kDayModifiedNotification), this,
        {{QStringLiteral("field"), field}, {QStringLiteral("day"), numberWithDayIndex(day)}});
    return true;
}

void PimWindowController::changeFont(const QFont& font) {
    if (font == controllerPrefs().font())
        return;
    controllerPrefs().setFont(font);
    controllerPrefs().savePreferences();
    controllerPrefs().recomputeLineHeight();
    layoutEntries(true);
}

void PimWindowController::selectDays() {
    if (m_haveDays)
        return;
    m_haveDays = true;
    resetNewEntryWithDisplay(false);
    m_unmatchedText.reset();
    // A group without an entry (no 30 June in any year) shows no days: the
    // header names the current day's group and the list holds the mark of
    // the missing day alone, never a day of another group under that title.
    m_dayIndexes = SelectDaysForMode(dateEntries(), g_viewMode, g_dayIndex,
                                     controllerPrefs().sortDescending());
    layoutScrollView();
    if (showingMonths()) {
        PimScrollView* list = m_window->scrollView();
        list->scrollTo(int64_t(list->scrollLimit(false)), false);
    }
    m_haveDays = false;
}

std::optional<uint64_t> PimWindowController::placeOfMissingDay() const {
    if (showingMonths() || m_showingFindResults || m_unmatchedText || dateEntries().isEmpty() ||
        dateEntries().findDay(g_dayIndex))
        return std::nullopt;
    const bool descending = controllerPrefs().sortDescending();
    const auto place =
        std::partition_point(m_dayIndexes.begin(), m_dayIndexes.end(), [descending](int32_t day) {
            return descending ? day > g_dayIndex : day < g_dayIndex;
        });
    return uint64_t(place - m_dayIndexes.begin());
}

void PimWindowController::changeView(int32_t mode) {
    // A month view's current day follows its first column shown, while the
    // person is on the day framed, which may lie in a later month.
    if (showingMonths())
        g_dayIndex = keyboardDay();
    setView(mode);
}

void PimWindowController::setView(std::optional<int32_t> mode) {
    const int32_t d0 = g_dayIndex;
    resetNewEntryWithDisplay(false);
    PimScrollView* list = m_window->scrollView();
    // The keyboard passes through the list and the old days as they go; a
    // reader hears only of the day (or month's day) it ends on.
    const MKFocusNewsHold quiet(list, &PimScrollView::announceFocus);
    list->setFocus(Qt::OtherFocusReason);
    if (mode)
        g_viewMode = *mode;
    selectDays();
    m_haveDays = true;
    if (!showingMonths()) {
        scrollToDay(d0);
        if (PimDayView* current = currentDayView())
            current->setFocus(Qt::OtherFocusReason);
    } else {
        const uint64_t limit = list->scrollLimit(false);
        uint64_t column = 0;
        for (; column < limit && column < uint64_t(m_dayIndexes.size()); ++column) {
            const int32_t day = m_dayIndexes[qsizetype(column)];
            if (YearOfDayIndex(day) == YearOfDayIndex(d0) &&
                (g_viewMode != kViewAllMonths || MonthOfDayIndex(day) == MonthOfDayIndex(d0)))
                break;
        }
        list->scrollTo(int64_t(std::min<uint64_t>(column, limit)), false);
        list->focusShownMonthDay();
    }
    m_haveDays = false;
    if (showingMonths())
        monthsScrolledTo(dayAtIndex(list->position(false)));
    updateViewTool();
}

void PimWindowController::scrollToDay(int32_t day) {
    PimScrollView* list = m_window->scrollView();
    list->scrollTo(int64_t(PositionForDay(g_viewMode, g_dayIndex)), false);
    if (const qsizetype index = m_dayIndexes.indexOf(day); index >= 0) {
        g_dayIndex = day;
        list->scrollTo(index, true);
    } else if (const std::optional<uint64_t> place = placeOfMissingDay()) {
        // The day without an entry shows as its mark between the days on
        // either side, the one before it at the top.
        list->scrollTo(std::max<int64_t>(int64_t(*place) - 1, 0), true);
    }
}

void PimWindowController::showDay(int32_t day) {
    g_dayIndex = day;
    if (showingMonths())
        g_viewMode = kViewSameDay;
    setView(std::nullopt);
}

int32_t PimWindowController::keyboardDay() const {
    // The window's focus widget, kept while a menu or a dialog has the keyboard.
    // A field's editor is a child of the day view whose field it edits.
    QWidget* focus = m_window->focusWidget();
    for (QWidget* widget = focus; widget && widget != m_window.get();
         widget = widget->parentWidget()) {
        if (const auto* column = qobject_cast<PimMonthView*>(widget))
            return column->focusedDay();
        if (const auto* day = dynamic_cast<PimDayView*>(widget))
            return day->dayIndex();
    }
    return g_dayIndex;
}

void PimWindowController::gotoDay() {
    const int32_t offered = keyboardDay();
    resetNewEntryWithDisplay(false);
    if (const int32_t day = PimGotoDialog::getGotoDay(offered, m_window.get()))
        showDay(day);
}

bool PimWindowController::showingMonths() const {
    return ShowingMonths(g_viewMode);
}

QString PimWindowController::viewModeString() const {
    return ViewModeString(g_viewMode, g_dayIndex, m_showingFindResults || m_unmatchedText);
}

int32_t PimWindowController::dayAtIndex(uint64_t index) const {
    return index < uint64_t(m_dayIndexes.size()) ? m_dayIndexes[qsizetype(index)] : 0;
}

void PimWindowController::setDayIndex(int32_t day) {
    if (m_haveDays)
        return;
    postNormalize();
    g_dayIndex = day;
    showCurrentDay();
}

void PimWindowController::showCurrentDay() {
    // The header and the date scroller's title name the current day's date,
    // month or year; the scroller also marks the day.
    m_window->header()->setText(viewModeString());
    PimScrollView* list = m_window->scrollView();
    list->dateScroller()->update();
    // The mark of a current day without an entry comes and goes with it.
    const auto* days = qobject_cast<PimDayContainerView*>(list->containerView());
    if (days && days->missingDayMark().has_value() != placeOfMissingDay().has_value())
        list->layoutEntries(false);
}

void PimWindowController::updateDayIndex(int32_t oldDay, int32_t newDay) {
    PimScrollView* list = m_window->scrollView();
    const auto* days = qobject_cast<PimDayContainerView*>(list->containerView());
    const PimDayView* before = days ? days->dayViewForDayIndex(newDay) : nullptr;
    if (!before && days)
        before = days->dayViewForDayIndex(oldDay);
    const int32_t field = before ? before->focusField() : kNoFocusField;
    const QWidget* focused = QApplication::focusWidget();
    const bool listHasKeyboard = !focused || list->isAncestorOf(focused);
    g_dayIndex = newDay;
    if (showingMonths()) {
        showCurrentDay();
        return;
    }
    // The moved day goes to its place at once: among the search results
    // while they show, else among the days of its own group (another year,
    // another weekday) as the view mode chooses them.
    const bool descending = controllerPrefs().sortDescending();
    if (m_showingFindResults) {
        m_dayIndexes.removeAll(oldDay);
        if (!m_dayIndexes.contains(newDay))
            m_dayIndexes.append(newDay);
        std::sort(m_dayIndexes.begin(), m_dayIndexes.end());
        if (descending)
            std::reverse(m_dayIndexes.begin(), m_dayIndexes.end());
    } else {
        m_dayIndexes = SelectDaysForMode(dateEntries(), g_viewMode, g_dayIndex, descending);
    }
    const QScopedValueRollback choosing(m_haveDays, true);
    layoutScrollView();
    scrollToDay(newDay);
    // The day keeps its mark and, when the list had it, the keyboard: the
    // view that held them may show another day now.
    if (PimDayView* moved = currentDayView()) {
        if (field != kNoFocusField)
            moved->setFocusField(field);
        if (listHasKeyboard)
            moved->setFocus(Qt::OtherFocusReason);
        moved->update();
    }
}

PimDayView* PimWindowController::currentDayView() const {
    const auto* days = qobject_cast<PimDayContainerView*>(m_window->scrollView()->containerView());
    return days ? days->dayViewForDayIndex(g_dayIndex) : nullptr;
}

void PimWindowController::ensureDayVisible() {
    if (!showingMonths())
        m_window->scrollView()->ensureDayIndexVisible(g_dayIndex);
}

void PimWindowController::monthsScrolledTo(int32_t day) {
    // While days are chosen the list passes through other columns; setView
    // settles the current day once it shows the one it chose.
    if (m_haveDays || !showingMonths() || day == 0)
        return;
    if (day / 100 != g_dayIndex / 100)
        g_dayIndex = day;
    showCurrentDay();
}

void PimWindowController::performFind() {
    const PimPrefController& settings = controllerPrefs();
    const QList<int32_t> candidates = settings.findInCurrent() && !showingMonths()
                                          ? m_dayIndexes
                                          : AllDays(dateEntries(), settings.sortDescending());
    const QString text = settings.findString().value_or(QString());
    const QList<int32_t> found = FindMatchingDays(dateEntries(), candidates, text,
                                                  settings.findField(), settings.ignoreCase());
    resetNewEntryWithDisplay(false);
    if (!found.isEmpty()) {
        m_findText = text;
        m_unmatchedText.reset();
        g_dayIndex = found.front();
    } else {
        // The list empties and says so until the search is cleared or the
        // view changes: old results under a new search would mislead.
        SystemBeep();
        m_unmatchedText = text;
    }
    m_dayIndexes = found;
    if (showingMonths())
        g_viewMode = kViewSameDay;
    m_showingFindResults = true;
    layoutScrollView();
}

void PimWindowController::findQuick(const QString& text) {
    if (!text.isEmpty() && text != QStringLiteral("?")) {
        PimPrefController& settings = controllerPrefs();
        settings.setFindString(text);
        settings.setFindInCurrent(false);
        settings.setIgnoreCase(true);
        settings.setFindField(PimPrefController::kFindAllFields);
        performFind();
        return;
    }
    if (m_unmatchedText) {
        // A search that found nothing left no days: the view's days come back.
        selectDays();
        return;
    }
    m_findText.reset();
    m_showingFindResults = false;
    layoutScrollView();
}

void PimWindowController::deleteEntry() {
    Defaults& defaults = Defaults::standard();
    const QString suppressKey = DirectPrefKey(PimDirectPref::SuppressDeleteQuery);
    resetNewEntryWithDisplay(false);
    if (!defaults.boolForKey(suppressKey)) {
        bool suppress = false;
        const int32_t day = g_dayIndex;
        const QString question =
            tr("Are you sure you want to delete the information for %1 %2 %3?")
                .arg(YearOfDayIndex(day))
                .arg(g_monthNames[size_t(std::clamp(MonthOfDayIndex(day), 1, 12) - 1)])
                .arg(DayOfDayIndex(day));
        const int64_t answer = MKAlert::sharedInstance().giveAlertMessage(
            tr("Delete date entry?"), question, {tr("Delete"), tr("Cancel")}, &suppress);
        // "Don't ask me again" answers for the deletions the user goes on
        // with; a cancelled question must keep asking.
        if (answer != 0)
            return;
        if (suppress) {
            defaults.setBool(suppressKey, true);
            defaults.sync();
        }
    }
    if (!MKUndoManager::sharedInstance().setUndoAction(kUndoDeleteEntry, kUndoDeleteName, 0))
        return;
    uint64_t position = 0;
    if (dateEntries().findDay(g_dayIndex, &position))
        dateEntries().removeAt(position);
    const qsizetype shown = m_dayIndexes.indexOf(g_dayIndex);
    if (shown >= 0) {
        m_dayIndexes.removeAt(shown);
        if (!m_dayIndexes.isEmpty())
            g_dayIndex = m_dayIndexes[std::min(shown, m_dayIndexes.size() - 1)];
    }
    layoutScrollView();
    // The deleted day's view may have had the keyboard and taken it along
    // to the next widget that accepts it, the search field; the days keep it.
    if (PimDayView* current = currentDayView())
        current->setFocus(Qt::OtherFocusReason);
}

void PimWindowController::saveDocument() {
    resetNewEntryWithDisplay(true);
    std::optional<SaveResult> saved = saveAsking();
    if (saved && saved->failure == SaveResult::Failure::Backup) {
        // The backup cannot be replaced (it is immutable, say): the journal
        // itself can still be saved, the backup staying one save older.
        const int64_t answer = MKAlert::sharedInstance().giveAlertMessage(
            tr("The backup could not be replaced."),
            saved->reason + u' ' +
                tr("The journal file was not changed. Save the journal without replacing its "
                   "backup? The backup then stays as it is, older than the journal before this "
                   "save."),
            {tr("Cancel"), tr("Save Without Replacing the Backup")});
        saved = answer != 1 ? std::nullopt : std::optional(SaveJournalKeepingTheBackup());
    }
    updateEditedMark();
    if (saved && !*saved)
        MKAlert::sharedInstance().giveAlertMessage(
            tr("The journal could not be saved."),
            saved->reason + u' ' +
                tr("Your changes are kept here; the journal file was not changed."));
}

std::optional<SaveResult> PimWindowController::saveAsking() {
    const QFileInfo journal(g_databasePath);
    // A link to nothing or a folder in the journal's place: the save itself
    // says why it cannot replace it.
    const bool replaceable = journal.isFile() || !(journal.exists() || journal.isSymLink());
    if (replaceable && !journal.exists() && g_databaseStamp) {
        const int64_t answer = MKAlert::sharedInstance().giveAlertMessage(
            tr("The journal file is no longer there."),
            tr("\"%1\" was removed or moved since Duderud read or last saved it. Save the journal "
               "shown here as \"%1\"? The backup \"Duderud~.%2\" stays as it is.")
                .arg(journal.absoluteFilePath(), journal.suffix()),
            {tr("Cancel"), tr("Save")});
        if (answer != 1) {
            LogString(QStringLiteral("Did not save: %1 is gone").arg(g_databasePath));
            return std::nullopt;
        }
    } else if (replaceable && JournalFileChangedOnDisk()) {
        const int64_t answer = MKAlert::sharedInstance().giveAlertMessage(
            tr("The journal file was changed by another program."),
            tr("\"%1\" changed on disk since Duderud read or last saved it. Replace it with the "
               "journal shown here? The file as it is now is kept as the backup \"Duderud~.%2\".")
                .arg(QFileInfo(g_databasePath).fileName(), QFileInfo(g_databasePath).suffix()),
            {tr("Cancel"), tr("Replace")});
        if (answer != 1) {
            LogString(QStringLiteral("Did not save: %1 changed on disk").arg(g_databasePath));
            return std::nullopt;
        }
    }
    return SaveJournal();
}

bool PimWindowController::validateAction(const QString& action, QAction* item) {
    // Until the enciphered journal's password is given the journal shown is
    // empty: nothing may change it or save it over the real one.
    if (g_passwordPending)
        return false;
    bool handled = false;
    bool enabled = validateTextCommand(action, &handled);
    if (handled)
        return enabled;
    enabled = validateMenuCommand(action, item, &handled);
    if (handled)
        return enabled;
    if (action == QLatin1String("setView:")) {
        item->setChecked(item->data().toInt() == g_viewMode);
        return true;
    }
    if (action == QLatin1String("setConfiguration:")) {
        item->setChecked(uint32_t(item->data().toInt()) == m_fieldMask);
        return true;
    }
    if (action == QLatin1String("saveDocument:")) {
        // Typing not yet stored counts: Save ends the edit before it saves.
        const PimDayView* current = currentDayView();
        return g_dirty || (current && current->holdsChange());
    }
    if (action == QLatin1String(MKUndoManager::kUndoAction) ||
        action == QLatin1String(MKUndoManager::kRedoAction)) {
        const bool redo = action == QLatin1String(MKUndoManager::kRedoAction);
        if (editorWithTyping(redo)) {
            item->setText(redo ? tr("Redo Typing") : tr("Undo Typing"));
            return true;
        }
        return validateMenuItem(MKUndoManager::sharedInstance(), action, item);
    }
    return true;
}

void PimWindowController::layoutScrollView() {
    // Laying the list out moves it, which must not choose days again.
    const QScopedValueRollback choosing(m_haveDays, true);
    // Days shown again (an undo brings back those of its step) end the
    // message of a search that found nothing.
    if (!m_dayIndexes.isEmpty())
        m_unmatchedText.reset();
    // A reader hears what the new list shows ("Find results", a month).
    if (const QString shown = viewModeString(); shown != m_window->header()->text())
        m_window->header()->setStatus(shown);
    m_window->scrollView()->setEmptyMessage(
        m_unmatchedText ? tr("No days match \u201C%1\u201D.").arg(*m_unmatchedText) : QString());
    m_window->scrollView()->layoutScrollView();
    updateViewTool();
}

void PimWindowController::layoutEntries(bool relayout) {
    m_window->header()->setText(viewModeString());
    m_window->scrollView()->layoutEntries(relayout);
}
