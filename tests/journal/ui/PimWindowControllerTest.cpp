/*
 * Tests PimWindowController in a started program through its menus, keys, search field and direct
 * calls. The areas covered are view modes and the days they select, quick search and its typing
 * pause, find by field, adding, copying, moving and deleting entries with undo and redo, saving,
 * the field filter, the date header, fonts and list position, refusal beeps, and held
 * accessibility focus news. State is shared through globals such as g_viewMode, g_dayIndex and
 * g_dirty and through the preference and undo singletons. Tests therefore set the globals before
 * calling the controller, and they compare the shown days with SelectDaysForMode or
 * FindMatchingDays.
 */
#include "window/PimWindowController.h"

#include "AccessibleEvents.h"
#include "ActionRouter.h"
#include "DateEntryList.h"
#include "DayIndex.h"
#include "Defaults.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "MKTextHelpers.h"
#include "MKUndoManager.h"
#include "NotificationCenter.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimPrefSettings.h"
#include "PimViewModes.h"
#include "SystemBeep.h"
#include "TestSupport.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "list/PimScrollView.h"
#include "window/PimAppController.h"
#include "window/PimJournalWindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <cmath>
#include <functional>
#include <string>

namespace {

// A started program whose journal holds an entry on every fourth day from
// 2018 to 2023 and on 29 February 2020, with Lunch on every tenth entry.
class WindowController : public JournalApp {
protected:
    void SetUp() override {
        JournalApp::SetUp();
        ASSERT_TRUE(startWithEmptyJournal());
        // count is tested before it is incremented, so entries 0, 10, 20 and so on get a Lunch
        // value, named after the incremented count: "Pizza 1", "Pizza 11", and so on.
        int count = 0;
        for (int32_t day = 20180101; YearOfDayIndex(day) <= 2023;
             day = AddToDayIndex(day, 0, 0, 4)) {
            auto entry = std::make_unique<PimDateEntry>(day);
            if (count++ % 10 == 0)
                entry->setValue(QStringLiteral("Pizza %1").arg(count), kFieldLunch);
            dateEntries().insert(std::move(entry));
        }
        // The four-day step may already land on 29 February 2020; inserting only when it is
        // missing keeps one entry per day.
        if (!dateEntries().findDay(20200229))
            dateEntries().insert(std::make_unique<PimDateEntry>(20200229));
        g_viewMode = kViewSameDay;
        g_dayIndex = 20210302;
        // Once the globals are set, selectDays picks the shown days. The undo history is then
        // cleared so that the inserts made in SetUp are not undoable steps.
        controller().selectDays();
        MKUndoManager::sharedInstance().clearUndo();
    }

    // Uses the same selection and the preferred sort order as the controller, so the expectations
    // follow the preference.
    static QList<int32_t> expectedDays(int32_t mode, int32_t day) {
        return SelectDaysForMode(dateEntries(), mode, day,
                                 PimPrefController::sharedInstance().sortDescending());
    }
};

TEST_F(WindowController, ViewMenuSwitchesModesAndKeepsAShownCurrentDay) {
    const struct {
        const char* title;
        int32_t mode;
        bool keepsDay; // 2 March 2021 is among the new mode's shown days
    } cases[] = {
        {"Month", kViewMonth, true},
        {"Year", kViewYear, true},
        {"Same Weekday", kViewWeekday, true},
        {"All Months", kViewAllMonths, false},
        {"Same Day Every Year", kViewSameDay, true},
        {"This Month Every Year", kViewMonthEveryYear, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case starts again from 2 March 2021, since a mode that lacks that day moves the
        // current day.
        g_dayIndex = 20210302;
        QAction* action = menuItem("View", QString::fromUtf8(c.title));
        ASSERT_NE(action, nullptr);
        action->trigger();
        EXPECT_EQ(g_viewMode, c.mode);
        EXPECT_EQ(controller().dayIndexes(), expectedDays(c.mode, 20210302));
        ASSERT_FALSE(controller().dayIndexes().isEmpty());
        EXPECT_EQ(controller().dayAtIndex(0), controller().dayIndexes().front());
        // dayAtIndex answers 0 past the last shown day.
        EXPECT_EQ(controller().dayAtIndex(uint64_t(controller().dayIndexes().size())), 0);
        if (c.keepsDay) {
            EXPECT_EQ(g_dayIndex, 20210302);
            // The list is scrolled to the kept day, which has the focus.
            const PimScrollView* list = controller().window()->scrollView();
            const qsizetype index = controller().dayIndexes().indexOf(20210302);
            // The kept day's row lies between the first and last visible rows, and the horizontal
            // position is the mode's position for that day.
            EXPECT_LE(int64_t(list->position(true)), index);
            EXPECT_GE(list->lastVisible(true), index);
            EXPECT_EQ(list->position(false), PositionForDay(c.mode, 20210302));
            ASSERT_NE(controller().currentDayView(), nullptr);
            EXPECT_EQ(QApplication::focusWidget(), controller().currentDayView());
        }
        EXPECT_EQ(controller().window()->header()->text(),
                  ViewModeString(c.mode, g_dayIndex, false));
        // Menu validation sets the check marks, so the triggered mode's item can only be checked
        // after it.
        ActionRouter::validateMenu(menu("View"));
        EXPECT_TRUE(action->isChecked());
    }
    // The key equivalents: Ctrl+Alt with the mode's digit.
    QTest::keyClick(controller().window(), Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(g_viewMode, kViewYear);
}

TEST_F(WindowController, SameDayOn29FebruaryShowsTheLeapYearWithAnEntry) {
    // 2020 is the only leap year from 2018 to 2023, so its 29 February is the only day shown.
    controller().showDay(20200229);
    EXPECT_EQ(controller().dayIndexes(), QList<int32_t>{20200229});
    EXPECT_EQ(controller().window()->header()->text(), QStringLiteral("February 29"));
    controller().showDay(20210301);
    EXPECT_EQ(controller().dayIndexes(), expectedDays(kViewSameDay, 20210301));
    // 1 March 2021 itself has no entry: it stays current, its place marked.
    EXPECT_EQ(g_dayIndex, 20210301);
    EXPECT_TRUE(controller().placeOfMissingDay().has_value());
}

TEST_F(WindowController, QuickSearchReplacesTheShownDaysUntilTheViewChanges) {
    const QList<int32_t> before = controller().dayIndexes();
    QLineEdit* search = controller().window()->searchField();
    search->setFocus();
    // Upper-case typing finds the Lunch values "Pizza …", so the quick search ignores case.
    QTest::keyClicks(search, QStringLiteral("PIZZA"));
    QTest::keyClick(search, Qt::Key_Return);

    QList<int32_t> pizza;
    for (const auto& entry : dateEntries()) {
        if (entry->fieldValue(kFieldLunch))
            pizza.prepend(entry->dayIndex()); // newest first, as the journal sorts
    }
    EXPECT_EQ(controller().dayIndexes(), pizza);
    EXPECT_EQ(g_dayIndex, pizza.front());
    EXPECT_TRUE(controller().showingFindResults());
    EXPECT_EQ(controller().findText(), QStringLiteral("PIZZA"));
    EXPECT_EQ(controller().window()->header()->text(), QStringLiteral("Find results"));

    // Nothing found: no days, with a line that says so.
    controller().findQuick(QStringLiteral("sushi"));
    EXPECT_TRUE(controller().dayIndexes().isEmpty());
    EXPECT_EQ(controller().unmatchedText(), QStringLiteral("sushi"));
    EXPECT_FALSE(controller().findText().has_value());

    // Clearing the field ends the highlight but keeps the found days.
    controller().findQuick(QStringLiteral("Pizza"));
    // Ctrl+A and then Backspace empty the field, and Return runs the empty search.
    QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(search, Qt::Key_Backspace);
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(controller().dayIndexes(), pizza);
    EXPECT_FALSE(controller().findText().has_value());
    EXPECT_FALSE(controller().showingFindResults());
    EXPECT_NE(controller().window()->header()->text(), QStringLiteral("Find results"));

    controller().setView(kViewSameDay);
    EXPECT_EQ(controller().dayIndexes(), expectedDays(kViewSameDay, g_dayIndex));
    EXPECT_NE(controller().dayIndexes(), before.isEmpty() ? pizza : QList<int32_t>{});
}

TEST_F(WindowController, QuickSearchWaitsForAPauseInTyping) {
    QLineEdit* search = controller().window()->searchField();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("PIZ"));
    EXPECT_FALSE(controller().findText().has_value());
    EXPECT_FALSE(controller().showingFindResults());
    // More typing before the pause: the search for "PIZ" never runs.
    QTest::keyClicks(search, QStringLiteral("ZA"));
    QStringList searched;
    // Runs the event loop until find results show, logging each distinct search text seen along
    // the way, so an early search for "PIZ" would appear in the log.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        if (const std::optional<QString>& text = controller().findText();
            text && (searched.isEmpty() || searched.last() != *text))
            searched << *text;
        return controller().showingFindResults();
    }));
    EXPECT_EQ(searched, QStringList{QStringLiteral("PIZZA")});
    // Return searches at once, without the pause.
    QTest::keyClick(search, Qt::Key_Backspace);
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(controller().findText(), QStringLiteral("PIZZ"));
}

TEST_F(WindowController, SearchForAnyValueInAFieldFromAMonthView) {
    controller().setView(kViewAllMonths);
    PimPrefController& prefs = PimPrefController::sharedInstance();
    // The count check below expects one match per Lunch value set in SetUp, a tenth of the entries
    // rounded up, found over all days rather than the current selection.
    prefs.setFindString(QStringLiteral("?"));
    prefs.setFindField(kFieldLunch);
    prefs.setFindInCurrent(true); // ignored in the month views
    controller().performFind();
    EXPECT_EQ(controller().dayIndexes(),
              FindMatchingDays(dateEntries(), AllDays(dateEntries(), true), QStringLiteral("?"),
                               kFieldLunch, true));
    EXPECT_EQ(controller().dayIndexes().size(), (qsizetype(dateEntries().count()) + 9) / 10);
    EXPECT_EQ(g_viewMode, kViewSameDay);
}

TEST_F(WindowController, AddedEntryTakesHomeFromTheLastWeekAndUndoes) {
    // Home is set on 2 March 2021, six days before the day being added.
    dateEntries().findDay(20210302)->setValue(QStringLiteral("Oslo"), kFieldHome);
    const QList<int32_t> shownBefore = controller().dayIndexes();
    // The mode is set to Year directly so that undo can be seen restoring it.
    g_viewMode = kViewYear;
    controller().addEntryForDay(20210308);
    PimDateEntry* added = dateEntries().findDay(20210308);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->fieldValue(kFieldHome), QStringLiteral("Oslo"));
    EXPECT_EQ(g_viewMode, kViewSameDay);
    EXPECT_EQ(g_dayIndex, 20210308);
    EXPECT_TRUE(controller().dayIndexes().contains(20210308));
    EXPECT_EQ(PimAppController::sharedInstance().lastEntryDay(), 20210308);
    EXPECT_TRUE(g_dirty);
    EXPECT_TRUE(controller().window()->isWindowModified());
    // New entries show every field (the preference's default).
    EXPECT_EQ(controller().showAllDateEntry(), added);

    MKUndoManager& undo = MKUndoManager::sharedInstance();
    QAction* undoItem = menuItem("Edit", "Undo");
    ASSERT_NE(undoItem, nullptr);
    ActionRouter::validateMenu(menu("Edit"));
    EXPECT_TRUE(undoItem->isEnabled());
    EXPECT_EQ(undoItem->text(), QStringLiteral("Undo Add Entry"));
    // Undoing the add removes the entry and restores the mode, the shown days and the clean state.
    undoItem->trigger();
    EXPECT_EQ(dateEntries().findDay(20210308), nullptr);
    EXPECT_EQ(g_viewMode, kViewYear);
    EXPECT_EQ(controller().dayIndexes(), shownBefore);
    EXPECT_FALSE(g_dirty);
    EXPECT_FALSE(controller().window()->isWindowModified());
    undo.redo();
    ASSERT_NE(dateEntries().findDay(20210308), nullptr);
    EXPECT_EQ(dateEntries().findDay(20210308)->fieldValue(kFieldHome), QStringLiteral("Oslo"));
    EXPECT_EQ(g_dayIndex, 20210308);
    EXPECT_TRUE(g_dirty);
    undo.undo();
    EXPECT_EQ(dateEntries().findDay(20210308), nullptr);

    // An entry more than a week after the last Home gets none; an existing
    // entry is shown without an undo step.
    undo.clearUndo();
    // 11 March is nine days after the Home value on 2 March, because the 8 March entry has been
    // undone.
    controller().addEntryForDay(20210311);
    EXPECT_FALSE(dateEntries().findDay(20210311)->fieldValue(kFieldHome).has_value());
    undo.clearUndo();
    // 2 March already has an entry, so the call only shows it.
    controller().addEntryForDay(20210302);
    EXPECT_FALSE(undo.isUndoAvailable());
    EXPECT_EQ(g_dayIndex, 20210302);
}

TEST_F(WindowController, CopyFieldTakesTheNearestEarlierValueAsAnUndoableStep) {
    // Entries fall on every fourth day: 2 March 2021 is one, 26 February too.
    dateEntries().findDay(20210226)->setValue(QStringLiteral("Stew"), kFieldDinner);
    QObject observer;
    QList<QVariantMap> modified;
    NotificationCenter::defaultCenter().addObserver(
        &observer, QString::fromLatin1(kDayModifiedNotification),
        [&modified](const Notification& n) { modified << n.userInfo; });
    g_dayIndex = 20210302;
    ASSERT_TRUE(controller().copyField(kFieldDinner, 20210302, true, true));
    EXPECT_EQ(dateEntries().findDay(20210302)->fieldValue(kFieldDinner), QStringLiteral("Stew"));
    ASSERT_EQ(modified.size(), 1);
    // The notification's userInfo carries the field number and the day.
    EXPECT_EQ(modified[0][QStringLiteral("field")].toInt(), kFieldDinner);
    EXPECT_EQ(dayIndexValue(modified[0][QStringLiteral("day")]), 20210302);

    MKUndoManager& undo = MKUndoManager::sharedInstance();
    QString title;
    undo.validateState(true, &title);
    EXPECT_EQ(title, QStringLiteral("Undo Copy in Dinner"));
    undo.undo();
    EXPECT_FALSE(dateEntries().findDay(20210302)->fieldValue(kFieldDinner).has_value());

    // Nothing in the week before: nothing changes and nothing is recorded.
    undo.clearUndo();
    // No entry in the week before 2 March has a Breakfast value, so the copy fails and the
    // notification count stays at 1.
    EXPECT_FALSE(controller().copyField(kFieldBreakfast, 20210302, true, true));
    EXPECT_FALSE(undo.isUndoAvailable());
    EXPECT_EQ(modified.size(), 1);
}

TEST_F(WindowController, UndoPutsAMovedEntryBackUnderItsOldDateWithItsAnniversaries) {
    controller().showDay(20210302);
    PimDateEntry* entry = dateEntries().findDay(20210302);
    entry->setValue(QStringLiteral("Tea"), kFieldBreakfast);
    // Key 302 is month × 100 + day for 2 March.
    g_anniversaries.insert(302, QStringLiteral("Wedding"));
    MKUndoManager& undo = MKUndoManager::sharedInstance();
    // The undo action is recorded before the edit, so it captures the entry under its old date and
    // the anniversaries as they were.
    ASSERT_TRUE(undo.setUndoAction(kUndoChangeEntry, kUndoTyping, uint64_t(kFieldDate)));
    // The edit: a new date and a changed anniversary.
    entry->setDayIndex(20210303);
    controller().updateDayIndex(20210302, 20210303);
    controller().noteEntryMoved(20210303);
    g_anniversaries.insert(302, QStringLiteral("Changed"));
    QString title;
    undo.validateState(true, &title);
    EXPECT_EQ(title, QStringLiteral("Undo Typing in Date"));

    undo.undo();
    ASSERT_NE(dateEntries().findDay(20210302), nullptr);
    EXPECT_EQ(dateEntries().findDay(20210303), nullptr);
    EXPECT_EQ(dateEntries().findDay(20210302)->fieldValue(kFieldBreakfast), QStringLiteral("Tea"));
    EXPECT_EQ(g_anniversaries.value(302), QStringLiteral("Wedding"));
    EXPECT_EQ(g_dayIndex, 20210302);
    EXPECT_TRUE(controller().dayIndexes().contains(20210302));
    // Checks that the entries stay in strictly ascending day order, which a reinsert under the old
    // date must keep.
    const auto sorted = [] {
        for (uint64_t i = 1; i < dateEntries().count(); ++i) {
            if (dateEntries().at(i - 1).dayIndex() >= dateEntries().at(i).dayIndex())
                return false;
        }
        return true;
    };
    EXPECT_TRUE(sorted());

    undo.redo();
    EXPECT_EQ(dateEntries().findDay(20210302), nullptr);
    ASSERT_NE(dateEntries().findDay(20210303), nullptr);
    EXPECT_EQ(g_anniversaries.value(302), QStringLiteral("Changed"));
    EXPECT_EQ(g_dayIndex, 20210303);
    EXPECT_TRUE(sorted());
}

TEST_F(WindowController, OnlyTheLast25ChangesCanBeUndone) {
    controller().showDay(20210302);
    MKUndoManager& undo = MKUndoManager::sharedInstance();
    // Twenty-six changes, each recorded before it is made.
    for (int i = 0; i < 26; ++i) {
        ASSERT_TRUE(undo.setUndoAction(kUndoChangeEntry, kUndoTyping, uint64_t(kFieldLunch)));
        dateEntries().findDay(20210302)->setValue(QString::number(i), kFieldLunch);
    }
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(undo.isUndoAvailable()) << i;
        undo.undo();
    }
    EXPECT_FALSE(undo.isUndoAvailable());
    // The first change's step fell off the limit, so 25 undos stop at the value that change set,
    // "0".
    EXPECT_EQ(dateEntries().findDay(20210302)->fieldValue(kFieldLunch), QStringLiteral("0"));
    // A change recorded without an entry for the current day is refused.
    g_dayIndex = 20210303;
    EXPECT_FALSE(undo.setUndoAction(kUndoChangeEntry, kUndoTyping, uint64_t(kFieldLunch)));
}

TEST_F(WindowController, DontAskAgainCountsOnlyWhenTheDeletionGoesAhead) {
    const QString suppressKey = DirectPrefKey(PimDirectPref::SuppressDeleteQuery);
    controller().showDay(20210302);
    // m_alerts scripts the confirmation: the "don't ask again" box is ticked and answer 1
    // declines.
    m_alerts.tickBox = true;
    m_alerts.answers = {1};
    // Declined: the entry stays, and the ticked box is not saved.
    controller().deleteEntry();
    EXPECT_NE(dateEntries().findDay(20210302), nullptr);
    EXPECT_FALSE(Defaults::standard().boolForKey(suppressKey));
    ASSERT_EQ(m_alerts.messages, QStringList{"Delete date entry?"});
    EXPECT_EQ(m_alerts.explanations[0],
              QStringLiteral("Are you sure you want to delete the information for 2021 March 2?"));

    // Answer 0 goes ahead: the entry is deleted and the suppression is saved.
    m_alerts.answers = {0};
    controller().deleteEntry();
    EXPECT_EQ(dateEntries().findDay(20210302), nullptr);
    EXPECT_TRUE(Defaults::standard().boolForKey(suppressKey));
    EXPECT_EQ(m_alerts.messages.size(), 2);

    // Asked no more.
    const int32_t next = g_dayIndex;
    ASSERT_NE(dateEntries().findDay(next), nullptr);
    controller().deleteEntry();
    EXPECT_EQ(dateEntries().findDay(next), nullptr);
    EXPECT_EQ(m_alerts.messages.size(), 2);
}

TEST_F(WindowController, DeletedEntryComesBackWithUndo) {
    // The confirmation is suppressed up front so that deleteEntry runs without an alert.
    Defaults::standard().setBool(DirectPrefKey(PimDirectPref::SuppressDeleteQuery), true);
    controller().setView(kViewMonth);
    const QList<int32_t> shown = controller().dayIndexes();
    ASSERT_GE(shown.size(), 2);
    // The last shown day: the one before it becomes current.
    const int32_t last = shown.back();
    dateEntries().findDay(last)->setValue(QStringLiteral("Ramen"), kFieldLunch);
    controller().setDayIndex(last);
    controller().deleteEntry();
    EXPECT_EQ(dateEntries().findDay(last), nullptr);
    EXPECT_EQ(controller().dayIndexes(), shown.mid(0, shown.size() - 1));
    EXPECT_EQ(g_dayIndex, shown[shown.size() - 2]);

    QString title;
    MKUndoManager::sharedInstance().validateState(true, &title);
    EXPECT_EQ(title, QStringLiteral("Undo Delete Entry"));
    MKUndoManager::sharedInstance().undo();
    ASSERT_NE(dateEntries().findDay(last), nullptr);
    EXPECT_EQ(dateEntries().findDay(last)->fieldValue(kFieldLunch), QStringLiteral("Ramen"));
    EXPECT_EQ(controller().dayIndexes(), shown);
    EXPECT_EQ(g_dayIndex, last);
    // Undoing the only change returns the journal to its saved, clean state.
    EXPECT_FALSE(g_dirty);
    MKUndoManager::sharedInstance().redo();
    EXPECT_EQ(dateEntries().findDay(last), nullptr);
}

TEST_F(WindowController, SaveIsEnabledByChangesAndWritesTheJournal) {
    QAction* save = menuItem("File", "Save");
    ASSERT_NE(save, nullptr);
    ActionRouter::validateMenu(menu("File"));
    EXPECT_FALSE(save->isEnabled());
    controller().addEntryForDay(20210303);
    ActionRouter::validateMenu(menu("File"));
    EXPECT_TRUE(save->isEnabled());
    // Ctrl+S saves: the journal file then holds the new day, the dirty flag is cleared and the
    // undo history is emptied.
    QTest::keyClick(controller().window(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(g_dirty);
    EXPECT_FALSE(controller().window()->isWindowModified());
    EXPECT_TRUE(ReadFileBytes(journalPath()).contains("20210303"));
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
}

TEST_F(WindowController, DeleteIsDisabledInTheMonthViews) {
    QAction* deleteItem = menuItem("Entry", "Delete Entry");
    ASSERT_NE(deleteItem, nullptr);
    ActionRouter::validateMenu(menu("Entry"));
    EXPECT_TRUE(deleteItem->isEnabled());
    controller().setView(kViewAllMonths);
    ActionRouter::validateMenu(menu("Entry"));
    EXPECT_FALSE(deleteItem->isEnabled());
}

TEST_F(WindowController, ViewFilterDecidesWhichFieldsAndRowsShow) {
    PimDateEntry lunchOnly(20210101);
    lunchOnly.setValue(QStringLiteral("Soup"), kFieldLunch);
    const PimDateEntry empty(20210102);
    // Bits at kSlotPictureColumn and kSlotWeatherColumn select columns, and the top bit, kValues,
    // selects by the entry's values.
    constexpr uint32_t kPicture = 1u << kSlotPictureColumn;
    constexpr uint32_t kWeather = 1u << kSlotWeatherColumn;
    constexpr uint32_t kValues = 0x80000000u;
    const struct {
        uint32_t mask;
        const PimDateEntry* entry;
        int field;
        bool shown;
    } cases[] = {
        {0, &empty, kFieldPicture, false},
        {0, &empty, kSlotPictureColumn, true},
        {0, &empty, kFieldLunch, true},
        {kPicture | (1u << kFieldEvents), &empty, kFieldPicture, false},
        {kPicture | (1u << kFieldEvents), &empty, kSlotPictureColumn, true},
        {kPicture | (1u << kFieldEvents), &empty, kFieldEvents, true},
        {kPicture | (1u << kFieldEvents), &empty, kFieldBreakfast, false},
        // With the picture column hidden the Picture field answers its own bit.
        {1u << kFieldEvents, &empty, kFieldPicture, false},
        {(1u << kFieldEvents) | (1u << kFieldPicture), &empty, kFieldPicture, true},
        {kValues, &empty, kFieldPicture, true},
        {1u << kFieldEvents, &empty, kSlotPictureColumn, false},
        {kValues, &lunchOnly, kFieldDate, true},
        {kValues, &lunchOnly, kFieldBreakfast, true},
        {kValues, &lunchOnly, kFieldEvents, false},
        {kValues, &empty, kFieldDate, true},
        {kValues, &empty, kFieldBreakfast, false},
        {kValues | kWeather, &empty, kSlotWeatherColumn, true},
        {kValues, &empty, kSlotWeatherColumn, false},
    };
    for (const auto& c : cases) {
        controller().setFieldMask(c.mask);
        EXPECT_EQ(controller().shouldShowField(c.field, *c.entry), c.shown)
            << std::hex << c.mask << " field " << std::dec << c.field;
    }
}

TEST_F(WindowController, TheHeaderFollowsATypedDate) {
    ASSERT_EQ(dateEntries().findDay(20240704), nullptr);
    controller().setView(kViewSameDay);
    const QLabel* header = controller().window()->header();
    EXPECT_EQ(header->text(), QStringLiteral("March 2"));
    // Typing a date that has no entry creates one and makes it current; in same-day mode the
    // header shows the month and day.
    ASSERT_NO_FATAL_FAILURE(typeCurrentDate(QStringLiteral("7/4/2024")));
    ASSERT_NE(dateEntries().findDay(20240704), nullptr);
    EXPECT_EQ(g_dayIndex, 20240704);
    EXPECT_EQ(header->text(), QStringLiteral("July 4"));
}

TEST_F(WindowController, DateAndWeekdayNeverRunIntoEachOther) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    // A 16-pixel font in a 900 by 700 window makes the date cell narrower than the full date and
    // weekday.
    controller().changeFont(font);
    PimJournalWindow* window = controller().window();
    window->resize(900, 700);
    const QFontMetricsF metrics(font);
    // 15 September 2021, a Wednesday: the longest month and weekday names.
    if (!dateEntries().findDay(20210915))
        dateEntries().insert(std::make_unique<PimDateEntry>(20210915));
    g_dayIndex = 20210915;
    controller().setView(kViewSameDay);
    QCoreApplication::processEvents();
    PimDayView* view = controller().currentDayView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->layout().slots[kFieldDate]);
    const QRect cell = CellTextRect(view->layout().slots[kFieldDate]->rect).toAlignedRect();
    // The full date and weekday are wider than the cell.
    ASSERT_GT(metrics.horizontalAdvance(QStringLiteral("2021 September 15 Wednesday")),
              cell.width());

    // The weekday, whole or shortened, is drawn at the right edge with at
    // least a blank's width of nothing before it; the date starts at the left.
    const QImage image = view->grab().toImage();
    // True if any pixel in columns from to to − 1 of the cell is darker than lightness 128.
    const auto inkBetween = [&](int from, int to) {
        for (int x = from; x < to; ++x) {
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                if (image.pixelColor(x, y).lightness() < 128)
                    return true;
            }
        }
        return false;
    };
    const int blank = int(std::ceil(metrics.horizontalAdvance(QLatin1Char(' '))));
    bool apart = false;
    // Either the whole weekday or its three-letter form may be drawn. Each is tried flush right,
    // checking for ink inside it and for a blank's width without ink before it.
    for (const QString& weekday : {QStringLiteral("Wednesday"), QStringLiteral("Wed")}) {
        const int left = cell.right() + 1 - int(std::ceil(metrics.horizontalAdvance(weekday)));
        apart = apart || (inkBetween(left, cell.right() + 1) && !inkBetween(left - blank, left));
    }
    EXPECT_TRUE(apart);
    EXPECT_TRUE(inkBetween(cell.left(), cell.left() + blank));
}

TEST_F(WindowController, RedisplayAndFontChangeKeepTheListWhereItWas) {
    controller().setView(kViewYear);
    PimScrollView* list = controller().window()->scrollView();
    // Scrolls the list vertically to row 10.
    list->scrollTo(10, true);
    ASSERT_EQ(list->position(true), 10u);
    // A redisplay and then a font change must both leave the top row at 10.
    controller().resetNewEntryWithDisplay(true);
    EXPECT_EQ(list->position(true), 10u);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(20);
    controller().changeFont(font);
    EXPECT_EQ(list->position(true), 10u);
}

TEST_F(WindowController, TheCurrentDayTakesTheKeyboardWhenTheWindowBecomesKey) {
    controller().window()->searchField()->setFocus();
    // Focus starts in the search field so that its move to the current day's view can be seen.
    controller().windowDidBecomeKey();
    ASSERT_NE(controller().currentDayView(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), controller().currentDayView());
}

TEST_F(WindowController, AddedEntryIsScrolledIntoView) {
    controller().setView(kViewYear);
    // The entry is added from Year mode, which switches to same-day, so the horizontal position is
    // same-day's position for the new day.
    controller().addEntryForDay(20230102);
    const PimScrollView* list = controller().window()->scrollView();
    EXPECT_EQ(list->position(false), PositionForDay(kViewSameDay, 20230102));
    const qsizetype index = controller().dayIndexes().indexOf(20230102);
    ASSERT_GE(index, 0);
    EXPECT_LE(int64_t(list->position(true)), index);
    EXPECT_GE(list->lastVisible(true), index);
    ASSERT_NE(controller().currentDayView(), nullptr);
    EXPECT_EQ(controller().currentDayView()->dayIndex(), 20230102);
}

TEST_F(WindowController, FontChangeSetsTheJournalFontAndLineHeight) {
    PimPrefController& prefs = PimPrefController::sharedInstance();
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(30);
    const double before = g_lineHeight;
    controller().changeFont(font);
    EXPECT_EQ(prefs.font(), font);
    // A larger font raises the shared g_lineHeight.
    EXPECT_GT(g_lineHeight, before);
}

// Every refusal sounds the one system beep, whichever layer refuses: the
// journal's commands, the undo manager and the command routing alike.
TEST_F(WindowController, EveryRefusalSoundsTheSystemBeep) {
    const struct {
        const char* what;
        // Each case's action must raise the beep count by exactly one.
        std::function<void()> act;
    } cases[] = {
        {"a search that finds nothing",
         [] {
             QLineEdit* search = controller().window()->searchField();
             search->setFocus();
             QTest::keyClicks(search, QStringLiteral("sushi"));
             QTest::keyClick(search, Qt::Key_Return);
         }},
        {"Copy from Yesterday without a field", [] { controller().copyYesterday(); }},
        {"Undo with nothing left to undo",
         [] {
             // The first undo takes back the add; the second has nothing left to undo and beeps.
             controller().addEntryForDay(20210303);
             MKUndoManager::sharedInstance().undo();
             MKUndoManager::sharedInstance().undo();
         }},
        {"a command nobody answers",
         [] { ActionRouter::sendAction(QStringLiteral("noSuchCommand:"), nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t beeps = SystemBeepCount();
        c.act();
        EXPECT_EQ(SystemBeepCount(), beeps + 1);
    }
}

// A view change and a new entry hold a reader's focus news until the event
// loop's next turn, when the list tells where the keyboard ended. A window
// destroyed before that turn (the program ending, or a test's teardown) is
// not touched then, and focus news flow again.
struct HeldFocusChange {
    // name becomes the test's suffix; change is a captureless lambda run as the held change.
    const char* name;
    void (*change)();
};

class WindowGoneBeforeTheLoopTurns : public WindowController,
                                     public ::testing::WithParamInterface<HeldFocusChange> {};

TEST_P(WindowGoneBeforeTheLoopTurns, IsNotTouchedAndFocusNewsFlowAgain) {
    // AccessibleEvents records the accessibility events sent while it lives.
    AccessibleEvents events;
    GetParam().change();
    // Destroys the window before the event loop runs the held focus news.
    ResetAppController();
    QCoreApplication::processEvents();
    // A fresh field's focus event must arrive exactly once and be about that field, which shows
    // the hold was released.
    QLineEdit field;
    events.clear();
    QAccessibleEvent told(&field, QAccessible::Focus);
    QAccessible::updateAccessibility(&told);
    const QList<AccessibleEvents::Event> focus = events.ofType(QAccessible::Focus);
    ASSERT_EQ(focus.size(), 1);
    EXPECT_EQ(focus.front().about, QAccessible::queryAccessibleInterface(&field));
}

// One case per held change: a mode switch from the menu and a new entry.
const HeldFocusChange kHeldFocusChanges[] = {
    {"ViewMenu", [] { PimAppController::sharedInstance().windowController().setView(kViewMonth); }},
    {"NewEntry",
     [] { PimAppController::sharedInstance().windowController().addEntryForDay(20210310); }},
};

INSTANTIATE_TEST_SUITE_P(Changes, WindowGoneBeforeTheLoopTurns,
                         ::testing::ValuesIn(kHeldFocusChanges),
                         [](const ::testing::TestParamInfo<HeldFocusChange>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
