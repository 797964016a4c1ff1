/*
 * Tests the journal window's menu commands. The fixture starts an empty journal, adds the March
 * 2021 days and three 29 Februaries, shows 10 March in month view, and then clears the undo
 * history and the changed flag. Tests find menu items by their routed action through
 * validatedItems, which validates each menu as when it opens, then trigger them or send the action
 * to the window controller. They check which items are enabled, what the entries hold, the field
 * mask, the font panel's delegate, spelling and the toolbar.
 */
#include "window/PimWindowController.h"

#include "ActionRouter.h"
#include "DateEntryList.h"
#include "DayIndex.h"
#include "Defaults.h"
#include "Fonts.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "fields/MKCompletionFieldEditor.h"
#include "fields/MKFontPanel.h"
#include "toolbar/MKToolbarSegments.h"
#include "toolbar/MKToolbarView.h"
#include "MKUndoManager.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimPrefSettings.h"
#include "PimViewModes.h"
#include "SpellChecker.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "dialogs/PimPrefWindow.h"
#include "window/PimAppController.h"
#include "window/PimJournalWindow.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <functional>
#include <map>
#include <numeric>

namespace {

// Mask bits for the Picture and Weather columns; they sit in the same 32-bit field mask as the
// field rows.
constexpr uint32_t kPictureBit = 1u << kSlotPictureColumn;
constexpr uint32_t kWeatherBit = 1u << kSlotWeatherColumn;
// The top bit of the 32-bit mask, which Show Non-Empty sets together with the two column bits.
constexpr uint32_t kValuesBit = 0x80000000u;

// A started program whose journal holds the twenty days from 1 to 20 March
// 2021, each with a Lunch, and 29 February of 2016, 2020 and 2024.
class MenuActions : public JournalApp {
protected:
    void SetUp() override {
        JournalApp::SetUp();
        // Each test starts from its own empty journal, into which the days below are inserted.
        ASSERT_TRUE(startWithEmptyJournal());
        // Twenty entries, 1 to 20 March, with lunches "Soup 1" to "Soup 20".
        for (int32_t day = 20210301; day <= 20210320; ++day)
            addDay(day, QStringLiteral("Soup %1").arg(day % 100));
        for (const int32_t day : {20160229, 20200229, 20240229})
            addDay(day, QString());
        showDay(kViewMonth, 20210310);
        // The undo history and the changed flag are cleared after the days are added, so every
        // test begins with nothing to undo or save.
        MKUndoManager::sharedInstance().clearUndo();
        g_dirty = false;
        controller().updateEditedMark();
    }

    static void addDay(int32_t day, const QString& lunch) {
        auto entry = std::make_unique<PimDateEntry>(day);
        // An empty lunch leaves the field unset, so the leap days have no Lunch value at all.
        if (!lunch.isEmpty())
            entry->setValue(lunch, kFieldLunch);
        dateEntries().insert(std::move(entry));
    }
    static void showDay(int32_t mode, int32_t day) {
        // The current day is set before the view, so the view is built around that day.
        g_dayIndex = day;
        controller().setView(mode);
    }
    // Every item of the menu bar by action, its menus validated as when
    // they open; the first item of an action wins.
    static std::map<QString, QAction*> validatedItems() {
        std::map<QString, QAction*> items;
        // A std::function lets the lambda call itself for submenus; try_emplace keeps the first
        // item for each action.
        const std::function<void(QMenu*)> walk = [&](QMenu* menu) {
            ActionRouter::validateMenu(menu);
            for (QAction* item : menu->actions()) {
                if (item->menu())
                    walk(item->menu());
                else if (const QString action = ActionRouter::actionOf(item); !action.isEmpty())
                    items.try_emplace(action, item);
            }
        };
        for (QAction* top : controller().window()->menuBar()->actions()) {
            // Top-level items without a menu are skipped.
            if (top->menu())
                walk(top->menu());
        }
        return items;
    }
    static QAction* item(const char* action) {
        // The map is rebuilt on every call, so each item's enabled and checked state reflects the
        // journal as it is now. The result is null when no item carries the action.
        const auto items = validatedItems();
        const auto found = items.find(QString::fromLatin1(action));
        return found == items.end() ? nullptr : found->second;
    }
    static void send(const char* action, QObject* sender = nullptr) {
        PimWindowController& c = controller();
        // The controller must claim the action before it is performed. A sender may be passed,
        // such as the toolbar, which the All Fields test shows is handled differently from the
        // menu item.
        ASSERT_TRUE(c.respondsToAction(QString::fromLatin1(action)));
        c.performAction(QString::fromLatin1(action), sender);
    }
    static MKToolbarView& toolbar() { return *controller().window()->toolbar(); }
    static PimDayView& currentDay() {
        PimDayView* day = controller().currentDayView();
        EXPECT_NE(day, nullptr);
        return *day;
    }
    static std::optional<QString> lunch(int32_t day) {
        const PimDateEntry* entry = dateEntries().findDay(day);
        // Gives nullopt both for a day with no entry and for an entry with no Lunch.
        return entry ? entry->fieldValue(kFieldLunch) : std::nullopt;
    }
};

TEST_F(MenuActions, EveryMenuFollowsTheViewModeTheChangesAndCustomizing) {
    const QStringList dayOnly{
        "copyYesterday:", "deleteEntry:",   "checkSpelling:", "showGuessPanel:",
        "printJournal:",  "printPreview:",  "previousEntry:", "nextEntry:"};
    const QStringList undoItems{MKUndoManager::kUndoAction, MKUndoManager::kRedoAction};
    const QStringList textItems{"cut:", "copy:", "paste:", "selectAll:"};
    // Every view mode from kViewMonth to kViewMonthEveryYear, each checked with the journal
    // unchanged and changed.
    for (int32_t mode = kViewMonth; mode <= kViewMonthEveryYear; ++mode) {
        SCOPED_TRACE(mode);
        showDay(mode, 20210310);
        for (const bool dirty : {false, true}) {
            g_dirty = dirty;
            const auto items = validatedItems();
            ASSERT_GT(items.size(), 30u);
            for (const auto& [action, menuItem] : items) {
                SCOPED_TRACE(action.toStdString());
                // Undo and Paste follow the history and the clipboard; Cut, Copy
                // and Select All the text being edited.
                if (undoItems.contains(action) || textItems.contains(action))
                    continue;
                bool expected = true;
                // The day-only commands are disabled in the modes that show months, Save follows
                // the changed flag, and link detection is always disabled. Every other item is
                // enabled.
                if (dayOnly.contains(action))
                    expected = !ShowingMonths(mode);
                else if (action == QLatin1String("saveDocument:"))
                    expected = dirty;
                else if (action == QLatin1String("toggleAutomaticLinkDetection:"))
                    expected = false;
                EXPECT_EQ(menuItem->isEnabled(), expected);
            }
            EXPECT_TRUE(items.at(QStringLiteral("runPageLayout:"))->isEnabled());
        }
    }
    g_dirty = true;
    showDay(kViewMonth, 20210310);
    // While the toolbar is being customized, every item except Quit is disabled.
    toolbar().customizeToolbar();
    ASSERT_TRUE(toolbar().isCustomizing());
    for (const auto& [action, menuItem] : validatedItems()) {
        SCOPED_TRACE(action.toStdString());
        // Quit is the program's: it quits from the panel as from every window.
        EXPECT_EQ(menuItem->isEnabled(), action == QLatin1String("terminate:"));
    }
    // Ending the customization enables the commands again.
    toolbar().customizationComplete(toolbar().originalDisplayMode());
    EXPECT_TRUE(item("addEntry:")->isEnabled());
}

TEST_F(MenuActions, AddEntryOutsideTheSameDateViewTakesTodayThenTheNextDay) {
    const int32_t today = TodayDayIndex();
    ASSERT_EQ(dateEntries().findDay(today), nullptr);
    // With today as the last entry day, the first Add Entry creates today and the second creates
    // the day after it.
    PimAppController::sharedInstance().setLastEntryDay(today);
    item("addEntry:")->trigger();
    ASSERT_NE(dateEntries().findDay(today), nullptr);
    EXPECT_EQ(g_dayIndex, today);
    EXPECT_EQ(controller().dayIndexes().front(), today);
    EXPECT_NE(controller().currentDayView(), nullptr);
    // AddToDayIndex with (0, 0, 1) gives the day index one day after today.
    const int32_t tomorrow = AddToDayIndex(today, 0, 0, 1);
    item("addEntry:")->trigger();
    EXPECT_NE(dateEntries().findDay(tomorrow), nullptr);
    EXPECT_EQ(g_dayIndex, tomorrow);
    EXPECT_EQ(controller().dayIndexes().front(), tomorrow);
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Add Entry"));
    // Undo removes only the second added day.
    item(MKUndoManager::kUndoAction)->trigger();
    EXPECT_EQ(dateEntries().findDay(tomorrow), nullptr);
}

TEST_F(MenuActions, AddEntryOnTheSameDateFindsTheDayOfAFreeYear) {
    // 5 March 2021 has an entry; so do 5 March 2019 and 2020 below.
    addDay(20190305, QString());
    addDay(20200305, QString());
    const int32_t thisYear = YearOfDayIndex(TodayDayIndex());
    struct Case {
        int32_t current;
        QList<int32_t> taken;
        int32_t expected;
    };
    // Entries added by earlier cases remain for the later ones. A case whose expected day is 0 is
    // skipped.
    const Case cases[] = {
        // The first free year after the newest shown one, up to this year.
        {20210305, {}, 20220305},
        // 29 February of the first leap year on whose is free.
        {20240229, {}, 20280229},
        // Every year up to this one taken: the nearest free one before.
        {20210305,
         {20220305, 20230305, 20240305, 20250305, 20260305},
         thisYear == 2026 ? 20180305 : 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        if (c.expected == 0)
            continue;
        for (const int32_t day : c.taken)
            addDay(day, QString());
        showDay(kViewSameDay, c.current);
        send("addEntry:");
        EXPECT_NE(dateEntries().findDay(c.expected), nullptr);
        EXPECT_EQ(g_dayIndex, c.expected);
        // Among the date's other years, in their order.
        EXPECT_EQ(controller().dayIndexes(),
                  SelectDaysForMode(dateEntries(), kViewSameDay, g_dayIndex,
                                    PimPrefController::sharedInstance().sortDescending()));
    }
}

TEST_F(MenuActions, DeleteEntryWithTheQuestionSuppressedDeletesAtOnce) {
    // With the question suppressed, no alert message is recorded and the entry is gone at once.
    Defaults::standard().setBool(DirectPrefKey(PimDirectPref::SuppressDeleteQuery), true);
    showDay(kViewMonth, 20210310);
    item("deleteEntry:")->trigger();
    EXPECT_TRUE(m_alerts.messages.isEmpty());
    EXPECT_EQ(dateEntries().findDay(20210310), nullptr);
    EXPECT_FALSE(controller().dayIndexes().contains(20210310));
}

TEST_F(MenuActions, CopyYesterdayCopiesTheLastWeeksValueAndSkipsTheFixedFields) {
    g_anniversaries.insert(309, QStringLiteral("Wedding"));
    auto* entry = dateEntries().findDay(20210310);
    // 10 March's Lunch is emptied, so the copy has something to fill.
    entry->setValue(QString(), kFieldLunch);
    const std::optional<QString> anniversaries = entry->fieldValue(kFieldAnniversaries);
    // In a fixed field such as Anniversaries, Date or Picture, Copy Yesterday changes nothing and
    // leaves nothing to undo.
    for (const int field : {kFieldAnniversaries, kFieldDate, kFieldPicture}) {
        SCOPED_TRACE(field);
        showDay(kViewMonth, 20210310);
        currentDay().setFocusField(field);
        send("copyYesterday:");
        EXPECT_EQ(entry->fieldValue(kFieldAnniversaries), anniversaries);
        EXPECT_EQ(entry->fieldValue(kFieldPicture), std::nullopt);
        EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
    }
    showDay(kViewMonth, 20210310);
    currentDay().setFocusField(kFieldLunch);
    send("copyYesterday:");
    // 9 March's "Soup 9" is copied into 10 March.
    EXPECT_EQ(lunch(20210310), QStringLiteral("Soup 9"));
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Copy in Lunch"));
}

TEST_F(MenuActions, EraseAllEmptiesTheFieldInEveryEntryAndCannotBeUndone) {
    showDay(kViewMonth, 20210310);
    currentDay().setFocusField(kFieldLunch);
    // Copy Yesterday leaves an undo step, so the check that Undo is disabled afterwards means
    // something.
    send("copyYesterday:"); // something to undo
    // The first answer is 1 (Cancel), and 1 March keeps "Soup 1"; the next erase is answered with
    // 0 and goes ahead.
    m_alerts.answers = {1}; // Cancel
    send("eraseAll:");
    EXPECT_EQ(lunch(20210301), QStringLiteral("Soup 1"));
    m_alerts.answers = {0};
    send("eraseAll:");
    ASSERT_EQ(m_alerts.messages.size(), 2);
    EXPECT_EQ(m_alerts.messages.back(), QStringLiteral("OK to erase all Lunch fields?"));
    EXPECT_EQ(m_alerts.explanations.back(),
              QStringLiteral("Are you sure you want to erase the Lunch field in all entries in "
                             "your journal? You can't undo this."));
    // Every entry, the leap days included, ends with no Lunch value.
    for (const auto& entry : dateEntries())
        EXPECT_EQ(entry->fieldValue(kFieldLunch), std::nullopt);
    EXPECT_TRUE(g_dirty);
    EXPECT_FALSE(item(MKUndoManager::kUndoAction)->isEnabled());
}

TEST_F(MenuActions, AllFieldsToolTogglesWhileTheMenuItemOnlyShowsEverything) {
    const uint32_t prior = (1u << kFieldDate) | (1u << kFieldLunch) | kPictureBit;
    controller().setFieldMask(prior);
    // Sent from the toolbar, All Fields toggles between mask 0 (everything shown) and the mask it
    // had before. The restored mask is also stored in the preferences.
    send("showAllFields:", &toolbar());
    EXPECT_EQ(controller().fieldMask(), 0u);
    EXPECT_TRUE(item("showAllFields:")->isChecked());
    send("showAllFields:", &toolbar());
    EXPECT_EQ(controller().fieldMask(), prior);
    EXPECT_EQ(PimPrefController::sharedInstance().fieldMask(), prior);

    // Triggered from the menu, the item only shows everything, so two triggers still leave the
    // mask at 0.
    item("showAllFields:")->trigger();
    item("showAllFields:")->trigger();
    EXPECT_EQ(controller().fieldMask(), 0u);
}

TEST_F(MenuActions, FilterCommandsKeepTheColumnsAndCheckTheirItems) {
    controller().setFieldMask(0);
    item("showNonEmpty:")->trigger();
    EXPECT_EQ(controller().fieldMask(), kPictureBit | kWeatherBit | kValuesBit);
    EXPECT_TRUE(item("showNonEmpty:")->isChecked());
    EXPECT_FALSE(item("showAllFields:")->isChecked());

    item("showFirstLine:")->trigger();
    EXPECT_EQ(controller().fieldMask(), 1u << kFieldDate);
    EXPECT_TRUE(item("showFirstLine:")->isChecked());

    // Hiding one row while everything shows keeps every other row and both columns.
    uint32_t everyRow = kPictureBit | kWeatherBit;
    for (const int field :
         {kFieldDate, kFieldEvents, kFieldMilestones, kFieldAppointments, kFieldProject1,
          kFieldMovies, kFieldPlays, kFieldBooks, kFieldGifts, kFieldBreakfast})
        everyRow |= 1u << field;
    controller().setFieldMask(0);
    QAction events;
    events.setData(kFieldEvents);
    send("toggleField:", &events);
    EXPECT_EQ(controller().fieldMask(), everyRow & ~(1u << kFieldEvents));
}

TEST_F(MenuActions, CompactLayoutTogglesMilestonesAppointmentsAndAnniversariesTogether) {
    g_compactLayout = true;
    controller().setFieldMask((1u << kFieldDate) | kPictureBit);
    QAction milestones;
    milestones.setData(kFieldMilestones);
    send("toggleField:", &milestones);
    // In the compact layout these three rows are added and removed together; toggling any one of
    // them toggles all three.
    const uint32_t trio =
        (1u << kFieldMilestones) | (1u << kFieldAppointments) | (1u << kFieldAnniversaries);
    EXPECT_EQ(controller().fieldMask(), (1u << kFieldDate) | kPictureBit | trio);
    QAction appointments;
    appointments.setData(kFieldAppointments);
    send("toggleField:", &appointments);
    EXPECT_EQ(controller().fieldMask(), (1u << kFieldDate) | kPictureBit);
    g_compactLayout = false;
}

TEST_F(MenuActions, TheFontPanelChangesTheFontOfWhoeverOpenedItLast) {
    PimPrefController& prefs = PimPrefController::sharedInstance();
    const QFont printFont = prefs.printFont();
    QFont chosen(QStringLiteral("DejaVu Serif"));
    SetFontPointSize(chosen, 30);
    const double lineHeight = g_lineHeight;

    // Show Fonts ends the field edit first.
    showDay(kViewMonth, 20210310);
    currentDay().setFocusField(kFieldLunch);
    // A field edit is open when Show Fonts is chosen.
    currentDay().editFocusedField(true);
    ASSERT_TRUE(currentDay().editingField().has_value());
    item("orderFrontFontPanel:")->trigger();
    EXPECT_FALSE(currentDay().editingField().has_value());
    MKFontPanel& panel = MKFontPanel::sharedFontPanel();
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.delegate(), &controller());
    // Accepted while the controller is the panel's delegate, the chosen font replaces the journal
    // font and raises the line height; the print font stays as it was.
    panel.setPanelFont(chosen);
    panel.accept();
    EXPECT_EQ(prefs.font().family(), chosen.family());
    EXPECT_GT(g_lineHeight, lineHeight);
    EXPECT_EQ(prefs.printFont(), printFont);
    const QFont journalFont = prefs.font();

    // The Preferences window takes the panel over: only the print font changes.
    PimPrefWindow::showPreferences();
    PimPrefWindow* preferences = PimPrefWindow::existingWindow();
    ASSERT_NE(preferences, nullptr);
    // The Preferences window takes over as the panel's delegate, so an accept now changes only the
    // print font, to 23 points.
    preferences->selectFont();
    EXPECT_EQ(panel.delegate(), preferences);
    QFont other(chosen);
    SetFontPointSize(other, 23);
    panel.setPanelFont(other);
    panel.accept();
    EXPECT_EQ(prefs.font(), journalFont);
    EXPECT_EQ(FontPointSize(prefs.printFont()), 23);

    // And the journal's Fonts tool back again.
    send("selectFont:");
    SetFontPointSize(other, 11);
    panel.setPanelFont(other);
    panel.accept();
    EXPECT_EQ(FontPointSize(prefs.printFont()), 23);
    EXPECT_EQ(FontPointSize(prefs.font()), 11);
}

TEST_F(MenuActions, CheckSpellingOpensTheFocusedFieldAtItsFirstMisspelledWord) {
    // Without a dictionary the test is skipped.
    if (!SpellChecker::sharedInstance().isAvailable())
        GTEST_SKIP() << "no dictionary";
    dateEntries().findDay(20210310)->setValue(QStringLiteral("Soup with brocolli"), kFieldLunch);
    showDay(kViewMonth, 20210310);
    currentDay().setFocusField(kFieldLunch);
    item("checkSpelling:")->trigger();
    auto* editor = qobject_cast<MKCompletionFieldEditor*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(currentDay().editingField(), kFieldLunch);
    // The editor opens with the first misspelled word, "brocolli", selected.
    EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("brocolli"));

    const bool before = PimPrefController::sharedInstance().checkSpelling();
    // The toggle flips the preference, the open editor's continuous checking and the item's check
    // mark together.
    item("toggleSpelling:")->trigger();
    EXPECT_EQ(PimPrefController::sharedInstance().checkSpelling(), !before);
    EXPECT_EQ(editor->continuousSpellChecking(), !before);
    EXPECT_EQ(item("toggleSpelling:")->isChecked(), !before);
}

TEST_F(MenuActions, ToolbarHoldsTheDefaultToolsAndFollowsTheJournal) {
    QStringList labels;
    for (const ToolbarTool& tool : toolbar().tools())
        labels << (tool.item->label.isEmpty() ? tool.item->paletteLabel : tool.item->label);
    EXPECT_EQ(labels, (QStringList{"View", "All Fields", "Add Entry", "Print", "Save",
                                   "Flexible Space", "Search"}));

    auto* segments = qobject_cast<MKToolbarSegments*>(toolbar().tools().front().view.data());
    ASSERT_NE(segments, nullptr);
    EXPECT_EQ(segments->selectedTabIndex(), -1); // mode 1 has no segment
    const std::pair<int, int32_t> tabs[] = {
        {0, kViewWeekday}, {1, kViewSameDay}, {2, kViewAllMonths}, {3, kViewYear}};
    for (const auto& [tab, mode] : tabs) {
        SCOPED_TRACE(tab);
        // The click lands in the middle of the tab: the endcap width plus the widths of the tabs
        // before it, plus half its own width. For tab 2 that is endcap + w0 + w1 + w2/2.
        const double x =
            std::accumulate(segments->tabWidths().begin(), segments->tabWidths().begin() + tab,
                            segments->endcapWidth()) +
            segments->tabWidths()[tab] / 2;
        QTest::mouseClick(segments, Qt::LeftButton, {}, QPoint(int(x), segments->height() / 2));
        EXPECT_EQ(g_viewMode, mode);
        EXPECT_EQ(segments->selectedTabIndex(), tab);
    }

    ToolbarTool* save = toolbar().toolForAction(QStringLiteral("saveDocument:"));
    ASSERT_NE(save, nullptr);
    // Save is disabled while nothing has changed; Copy Yesterday's edit enables it.
    EXPECT_FALSE(save->isEnabled);
    showDay(kViewMonth, 20210310);
    currentDay().setFocusField(kFieldLunch);
    send("copyYesterday:");
    EXPECT_TRUE(save->isEnabled);

    // The search field shows the found days; cleared, it keeps them.
    QLineEdit* search = controller().window()->searchField();
    ASSERT_EQ(search, toolbar().viewForAction(QStringLiteral("findQuick:")));
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("soup 1"));
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_TRUE(controller().showingFindResults());
    const QList<int32_t> found = controller().dayIndexes();
    EXPECT_EQ(found.size(), 10); // 1 and 11-19: the 10th has Soup 9 now
    // Clearing the search and pressing Return leaves find results mode but keeps the days that
    // were found.
    search->clear();
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_FALSE(controller().showingFindResults());
    EXPECT_EQ(controller().dayIndexes(), found);
}

} // namespace
