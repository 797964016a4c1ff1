// The controller of the journal's one window: it holds the shown days and the
// view filter, answers the window's delegate questions (above all the save
// question on closing), adds entries and copies fields from earlier days,
// switches view modes, runs searches, and is the undo manager's delegate,
// which decides what an undo record of the journal holds.
#pragma once

#include "Responder.h"
#include "toolbar/MKToolbarSegments.h"
#include "toolbar/MKToolbarView.h"
#include "JournalFile.h"
#include "MKUndoManager.h"
#include "PimNotifications.h"
#include "day/PimUndoKinds.h"
#include "list/PimDayListSource.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class MKFontPanel;
class PimDateEntry;
class PimDayView;
class PimJournalWindow;
class QFont;
class QPrintPreviewDialog;
class QPrinter;

// The view filter's bit 31: the rows that hold a value are shown.
inline constexpr uint32_t kShowValuesBit = 0x80000000u;

// The journal toolbar's identifier.
inline constexpr const char* kJournalToolbarGuid = "9DFE8EA9-A1E7-4937-8C3F-2E1BD6F1DD28";

class PimWindowController : public QObject,
                            public Responder,
                            public MKUndoDelegate,
                            public PimDayListSource,
                            public MKToolbarDelegate,
                            public MKToolbarSegmentsDelegate {
    Q_OBJECT
public:
    // Reads the view filter from the settings store, starts in view mode 3
    // at today and becomes the undo manager's delegate. The window is made
    // with it, hidden.
    PimWindowController();
    ~PimWindowController() override;

    PimJournalWindow* window() const { return m_window.get(); }

    // Window delegate.
    // The save question: true when the window may close (and the program quit).
    // After "Don't Save" the journal stays changed, as it is, and the close
    // that follows (the Quit under way, or the end of the session) asks no
    // more; a logout that another program then cancels leaves the changes
    // marked, and the next Quit asks again.
    bool windowShouldClose();
    // The answer "Don't Save" no longer holds: a new Quit, logout or click on
    // the close box is under way, or the journal changed again.
    void forgetDontSave() { m_closesUnsaved = false; }
    // "Don't Save" was the answer and still holds: nothing is to be saved
    // before the program ends.
    bool closesUnsaved() const;
    void windowDidBecomeMain();
    void windowDidResignMain();
    void windowDidResignKey();
    // Outside the month views the current day's view takes the keyboard.
    void windowDidBecomeKey();
    void windowWillResize();
    // Releases the window's field editor.
    void windowWillClose();
    // The window's edited mark follows g_dirty.
    void updateEditedMark();

    // The view filter: 0 shows everything; bits 0-23 show the rows whose
    // first field they name, bit 29 the picture column, bit 30 the weather
    // column, bit 31 the rows that hold a value (and always row 0).
    uint32_t fieldMask() const { return m_fieldMask; }
    void setFieldMask(uint32_t mask) { m_fieldMask = mask; }
    // Whether a day view shows a field (0-23) or a column slot (29, 30) of `entry`.
    bool shouldShowField(int field, const PimDateEntry& entry) const override;
    // An entry just added, whose day view shows every field; null when none.
    const PimDateEntry* showAllDateEntry() const { return m_showAllDateEntry; }
    // Ends the new-entry state and the search highlight; with `redisplay`
    // the list is laid out again.
    void resetNewEntryWithDisplay(bool redisplay);

    // Shows today moved by `days`, adding its entry when it has none.
    void addEntryOffset(int64_t days) override;
    // Shows the day in view mode 3, adding its entry first (an undoable step
    // that takes Home from the last seven days) when it has none.
    void addEntryForDay(int32_t day) override;
    // Stores into day `day` the value of `field` from the nearest of the
    // seven days before it that has one. False, with a beep when asked, when
    // none has; false too when the undo record was refused.
    bool copyField(int field, int32_t day, bool setUndo, bool beepOnError);

    // Makes `font` the journal font when it differs, with its line height.
    void changeFont(const QFont& font);
    // The font panel's choice; taken only while this controller is the
    // panel's delegate.
    Q_INVOKABLE void changeFont(MKFontPanel* sender);

    // Day selection.
    const QList<int32_t>& dayIndexes() const override { return m_dayIndexes; }
    // Chooses, orders and shows the days of the current view mode; in the
    // day modes the first shown day becomes current.
    void selectDays() override;
    // Switches to view mode `mode` (kept as it is when absent), keeping the
    // current day when the new mode shows it.
    void setView(std::optional<int32_t> mode);
    // A view command: switches to view mode `mode` from the day that has the
    // keyboard, which in a month view is the day framed there.
    void changeView(int32_t mode);
    // Makes the day current and shows it, in view mode 3 when a month view is up.
    void showDay(int32_t day);
    // Go to Date: asks for a day, starting at the one that has the keyboard,
    // and shows it.
    void gotoDay() override;
    // The day that has the keyboard: the framed day of a month column, the
    // day view or the field being edited, else the current day.
    int32_t keyboardDay() const;
    bool showingMonths() const override;
    QString viewModeString() const override;
    // The day shown at `index`; 0 beyond the end.
    int32_t dayAtIndex(uint64_t index) const override;
    void setDayIndex(int32_t day) override;
    // The day view of the current day in the list; null when the list has
    // no view for it (it shows no such day, or the day is out of sight).
    PimDayView* currentDayView() const;
    // Outside the month views, scrolls the list so that the current day shows.
    void ensureDayVisible() override;
    void monthsScrolledTo(int32_t day) override;
    std::optional<uint64_t> placeOfMissingDay() const override;
    void updateDayIndex(int32_t oldDay, int32_t newDay) override;
    // The search with the settings store's find parameters: the matching days
    // become the shown days. A search without result beeps and shows no days,
    // with a line that says nothing matched, until the search is cleared or
    // the view changes.
    void performFind();
    // The search field: text other than "" and "?" searches every day in
    // every field without regard to case; anything else ends the highlight
    // and keeps the shown days (after a search that found nothing, the
    // view's days come back).
    void findQuick(const QString& text);
    bool showingFindResults() const { return m_showingFindResults; }
    // The text of the shown search that matched no day; none otherwise.
    const std::optional<QString>& unmatchedText() const { return m_unmatchedText; }
    const std::optional<QString>& findText() const override { return m_findText; }

    // Delete Entry: asks first unless the user said not to ask again, then
    // removes the current day's entry as an undoable step.
    void deleteEntry();
    // Save: ends field edits and saves; a failure is shown at once with its
    // reason, and the journal stays changed.
    void saveDocument();

    // Saves the journal; when its file was changed on disk by another program
    // since it was read or last saved, first asks whether to replace it.
    // None when the person cancelled, which leaves the file and the changes
    // as they are; else what the save did.
    std::optional<SaveResult> saveAsking();

    void noteEntryMoved(int32_t newDay) override;
    void noteEditDiscarded(int32_t field, const QString& text, bool wasDirty) override;
    // The window's completion field editor with the settings' text switches.
    MKCompletionFieldEditor* fieldEditor() override;

    // Undo delegate.
    bool setUndoAction(int32_t action, int32_t descriptor, void* data, uint64_t context) override;
    bool undoOrRedo(int32_t* action, int32_t descriptor, void* data, bool isRedo) override;
    QString undoActionName(int32_t descriptor, const void* data) override;
    void freeUndoAction(int32_t action, int32_t descriptor, void* data, bool freeAll) override;

    bool validateAction(const QString& action, QAction* item) override;
    // Nothing runs while the toolbar is being rearranged but Quit, which is
    // the program's and ends it from every window.
    bool blocksCommand(const QString& action) const override;

    // Menu and tool commands.
    // Adds an entry for the next free day of the view mode and shows it.
    void addEntry();
    // Gives the keyboard to the shown entry `step` places on (-1 the one
    // before, 1 the one after), with the same field marked, and scrolls it
    // into sight; a beep at either end and in the month views.
    void moveToEntry(int step);
    // Copies into the focused field of the current day the nearest value of
    // the week before; beeps when there is none to copy.
    void copyYesterday();
    // Empties the focused field in every entry after asking; not undoable.
    void eraseAll();
    // The view filter commands; `fromToolbar` makes All Fields a toggle.
    void showAllFields(bool fromToolbar);
    void showFirstLine();
    void showNonEmpty();
    void toggleField(int field);
    // The filter to return to when the All Fields tool is pressed again.
    uint32_t priorFieldMask() const { return m_priorFieldMask; }
    // The shared font panel for the journal font, with this controller as
    // its delegate; Show Fonts first ends any field edit.
    void selectFont();
    void orderFrontFontPanel();

    // The toolbar: the View segment of the current mode, the Save tool
    // enabled while the journal has unsaved changes.
    void updateViewTool();
    QStringList defaultToolbarItems() override;
    std::span<const ToolbarItemInfo> toolbarItems() override;
    QString toolbarGuid() override;
    QString recentSearchKey(const ToolbarItemInfo& item, MKToolbarView* toolbar) override;
    void toolbarItemsChanged(MKToolbarView* toolbar) override;
    void setupCompleteForToolbar(MKToolbarView* toolbar) override;
    QVariantList tabsForSegments(MKToolbarSegments* segments) override;
    void tabWasSelected(int64_t tab, MKToolbarSegments* segments) override;

    // Printing and export.
    // Prints the shown days on `printer` with 54-point margins, one or more
    // whole days a page, on Page Setup's paper; answers the number of pages
    // printed.
    int printDays(QPrinter& printer);
    // The print dialog on the window, then the shown days on the printer chosen.
    void printJournal();
    // The pages Print would make, in Qt's preview on the window (null while
    // the month views show); printing from it prints them. Its orientation
    // tools, its Page Setup (the journal's) and the print dialog behind its
    // Print set the paper it shows and prints, which the next Print keeps.
    QPrintPreviewDialog* printPreview();
    // The page setup dialog on the window, editing the stored print settings.
    void runPageLayout();
    // Asks for a file name and writes the whole journal there as text.
    void exportJournal();
    // Writes the journal's text export to `path`, replacing the file only
    // when the whole text was written; shows "Export failed" otherwise.
    bool writeExport(const QString& path);
    // The printer the dialogs work on.
    QPrinter& printer();

private:
    struct UndoState;
    struct UndoRecordData;

    // Shows the shown days and the header over them, choosing none meanwhile.
    void layoutScrollView();
    // Re-measures the shown days (laying each out again with `relayout`)
    // without moving the list.
    void layoutEntries(bool relayout);
    // In a day mode: moves the date scroller to the current day's position,
    // then, when `day` is among the shown days, makes it current and scrolls
    // the list to it.
    void scrollToDay(int32_t day);
    // The header and the date scroller after the current day changed.
    void showCurrentDay();
    void swapViewState(UndoRecordData& record, UndoState& state);
    // Undo of an Escape's record: shows the days of the record and opens the
    // field again with the text thrown away. False, with nothing changed but
    // the list's layout, when the field cannot be opened.
    bool resumeDiscardedEdit(UndoRecordData& record, UndoState& state);
    void installMenuActions();
    // printDays on the paper and in the orientation the printer has now.
    int printPages(QPrinter& printer);
    // The printer's paper and orientation become Page Setup's, saved.
    void keepPrinterPaper(const QPrinter& printer);
    // The journal's page setup dialog on `parent`; `chosen` runs after OK
    // has stored the choice and set it on the printer.
    void openPageSetup(QWidget* parent, std::function<void()> chosen);
    // The validation of the menu commands; `handled` false for the others.
    bool validateMenuCommand(const QString& action, QAction* item, bool* handled);
    // Cut, Copy, Select All (and Paste where no day takes it) on the text
    // that has the keyboard: a day's field being edited or the search field.
    void installTextCommands();
    bool validateTextCommand(const QString& action, bool* handled) const;
    // Stores the filter in the settings and shows it with the new-entry state ended.
    void applyFieldMask(uint32_t mask);
    // The current day's view and its focused field, with the keyboard given
    // to the day view; null (after a beep) when there is none.
    PimDayView* focusedDayView(int32_t* field);
    MKToolbarView* toolbar() const;

    std::unique_ptr<PimJournalWindow> m_window;
    QList<int32_t> m_dayIndexes;
    uint32_t m_fieldMask = 0;
    uint32_t m_priorFieldMask = 0;
    bool m_haveDays = false;
    bool m_showingFindResults = false;
    std::optional<QString> m_findText;
    std::optional<QString> m_unmatchedText;
    const PimDateEntry* m_showAllDateEntry = nullptr;
    // What the undo records hold beyond their fixed bytes, by record serial.
    std::unordered_map<uint64_t, std::unique_ptr<UndoState>> m_undoStates;
    uint64_t m_nextUndoSerial = 1;
    bool m_closesUnsaved = false;
    // The printer of the print and page setup dialogs, made at the first.
    std::unique_ptr<QPrinter> m_printer;
    // Runs the tools' validation after the keyboard moved.
    QTimer m_toolValidation;
};
