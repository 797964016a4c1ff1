// The user guide says what the running program does: what a first start
// shows, the order of the days, where Back in the help window goes, how far
// Undo reaches, the help window's keys and menus, where Add Entry goes.
#include "DateEntryList.h"
#include "DayIndex.h"
#include "HelpState.h"
#include "HelpTopics.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "MKKorvelHelpWC.h"
#include "MKUndoManager.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "dialogs/PimHelp.h"
#include "window/PimAppController.h"
#include "window/PimWindowController.h"

#include <QAction>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A chapter's source with its lines joined, as a reader reads it.
QString chapter(const char* name) {
    QFile file(QStringLiteral(DUDERUD_SOURCE_DIR "/resources/guide/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).replace(u'\n', u' ');
}

using GuideAgrees = JournalApp;

TEST_F(GuideAgrees, AFirstStartHoldsTodaysEntryAsFirstStepsSays) {
    ASSERT_TRUE(start());
    ASSERT_EQ(dateEntries().count(), 1);
    EXPECT_EQ(dateEntries().at(0).dayIndex(), TodayDayIndex());
    const QString steps = chapter("first-steps.md");
    EXPECT_FALSE(steps.contains(QStringLiteral("the journal is empty")));
    EXPECT_TRUE(steps.contains(QStringLiteral("the journal holds one entry, today's")));
}

TEST_F(GuideAgrees, TheDaysComeNewestFirstAsTheGuideSays) {
    ASSERT_TRUE(start());
    const int32_t today = TodayDayIndex();
    // Two more days of this year: the first of January and the day of the first start.
    const int32_t newYear = YearOfDayIndex(today) * 10000 + 101;
    for (const int32_t day : {newYear, newYear + 1})
        if (day != today)
            dateEntries().insert(std::make_unique<PimDateEntry>(day));
    g_dayIndex = today;
    controller().setView(kViewYear);
    const QList<int32_t>& shown = controller().dayIndexes();
    ASSERT_GE(shown.size(), 2);
    // What a new user gets: the newest day at the top.
    EXPECT_TRUE(PimPrefController::sharedInstance().sortDescending());
    EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend()));
    EXPECT_TRUE(chapter("day-views.md").contains(QStringLiteral("Normally the newest day comes first")));
    EXPECT_TRUE(chapter("find.md").contains(QStringLiteral("matches, newest first")));
    for (const char* name : {"day-views.md", "find.md", "month-views.md"})
        EXPECT_FALSE(chapter(name).contains(QStringLiteral("Normally the oldest"))) << name;
}

TEST_F(GuideAgrees, BackInTheHelpWindowReturnsToTheStartOfTheChapterAsTheGuideSays) {
    ASSERT_TRUE(startWithEmptyJournal());
    SetBuiltInGuidePath(QStringLiteral(DUDERUD_BUILT_GUIDE));
    displayHelp(HelpTopic::Find);
    MKKorvelHelpWC* help = MKKorvelHelpWC::builtInHelpWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_GE(help->history().count(), 1);
    const HelpNavigationEntry entered = help->history().at(help->history().currentStackPosition());
    help->jumpToTopic(HelpTopic::GoTo, -1, true);
    help->navigate(true);
    EXPECT_EQ(help->currentTopic(), HelpTopic::Find);
    const HelpNavigationEntry back = help->history().at(help->history().currentStackPosition());
    EXPECT_EQ(back.selStart, entered.selStart);
    const QString reading = chapter("help-reading.md");
    EXPECT_FALSE(reading.contains(QStringLiteral("back to where you were")));
    EXPECT_TRUE(reading.contains(QStringLiteral("not at the place you had scrolled to")));
}

// The part of a chapter from the heading with `anchor` to the next heading.
QString section(const char* name, const char* anchor) {
    const QString text = chapter(name);
    const qsizetype start = text.indexOf(QStringLiteral("{#%1}").arg(QLatin1String(anchor)));
    if (start < 0)
        return {};
    const qsizetype end = text.indexOf(QStringLiteral(" ## "), start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

// An item's title as the guide writes it, without its mnemonic's mark.
QString shown(const QString& title) {
    return QString(title).remove(u'&');
}

TEST_F(GuideAgrees, UndoReachesAsManyChangesAsTheGuideSays) {
    ASSERT_TRUE(startWithEmptyJournal());
    MKUndoManager& undo = MKUndoManager::sharedInstance();
    undo.clearUndo();
    g_viewMode = kViewMonth;
    constexpr int kAdded = 40;
    for (int i = 0; i < kAdded; ++i)
        controller().addEntry();
    ASSERT_EQ(dateEntries().count(), uint64_t(kAdded));
    int undone = 0;
    while (undo.isUndoAvailable() && undone < kAdded) {
        undo.undo();
        ++undone;
    }
    EXPECT_LT(undone, kAdded);
    EXPECT_TRUE(chapter("undo.md").contains(QStringLiteral("up to %1 changes").arg(undone)))
        << undone;
    EXPECT_FALSE(chapter("undo.md").contains(QStringLiteral("all changes")));
}

// Every key of the help window's menus is in the guide's list of the help
// window's keys, and the menu path of Start Speaking is the guide's.
TEST_F(GuideAgrees, TheHelpWindowsKeysAndMenusAreTheGuides) {
    ASSERT_TRUE(startWithEmptyJournal());
    SetBuiltInGuidePath(QStringLiteral(DUDERUD_BUILT_GUIDE));
    displayHelp(HelpTopic::Welcome);
    MKKorvelHelpWC* help = MKKorvelHelpWC::builtInHelpWindow();
    ASSERT_NE(help, nullptr);
    const QString keys = section("shortcuts.md", "shortcuts-help");
    ASSERT_FALSE(keys.isEmpty());
    // The guide names the keys as the keyboard shows them.
    const auto written = [](QString key) {
        key.replace(QStringLiteral("PgUp"), QStringLiteral("Page Up"))
            .replace(QStringLiteral("PgDown"), QStringLiteral("Page Down"));
        if (key.endsWith(u'`'))
            return QStringLiteral("`%1` and the key above `Tab`").arg(key.chopped(2));
        return QStringLiteral("`%1`").arg(key);
    };
    QString speaking;
    int checked = 0;
    for (QMenu* menu : help->menuBar()->findChildren<QMenu*>()) {
        for (QAction* item : menu->actions()) {
            if (item->objectName() == QLatin1String("startSpeaking:")) {
                QStringList path{shown(item->text())};
                for (QMenu* above = menu; above; above = qobject_cast<QMenu*>(above->parent()))
                    path.prepend(shown(above->title()));
                speaking = path.join(QStringLiteral(" > "));
            }
            for (const QKeySequence& key : item->shortcuts()) {
                const QString name = key.toString(QKeySequence::PortableText);
                EXPECT_TRUE(keys.contains(written(name)))
                    << shown(item->text()).toStdString() << ": " << written(name).toStdString();
                ++checked;
            }
        }
    }
    EXPECT_GE(checked, 10);
    EXPECT_EQ(speaking, QStringLiteral("Edit > Speech > Start Speaking"));
    EXPECT_TRUE(chapter("help-reading.md").contains(QStringLiteral("**%1**").arg(speaking)));
}

// A table of the guide is one block of rows: a paragraph inside it would
// cut it in two, each part with its own column widths.
TEST_F(GuideAgrees, NoParagraphCutsATableOfKeys) {
    QFile file(QStringLiteral(DUDERUD_SOURCE_DIR "/resources/guide/shortcuts.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    bool inTable = false;
    bool tableEnded = false;
    for (const QString& line : lines) {
        if (line.startsWith(u'#')) {
            inTable = tableEnded = false;
            continue;
        }
        const bool row = line.startsWith(u'|');
        EXPECT_FALSE(row && tableEnded) << line.toStdString();
        if (inTable && !row)
            tableEnded = true;
        inTable = inTable || row;
    }
}

// The guide writes an ellipsis as the program's menus and buttons do: "…".
TEST_F(GuideAgrees, TheGuideWritesEllipsesAsTheProgramDoes) {
    QFile topics(QStringLiteral(DUDERUD_SOURCE_DIR "/resources/guide/topics.txt"));
    ASSERT_TRUE(topics.open(QIODevice::ReadOnly));
    int chapters = 0;
    for (const QString& line : QString::fromUtf8(topics.readAll()).split(u'\n')) {
        const QStringList words = line.simplified().split(u' ');
        if (line.startsWith(u'#') || words.size() < 3)
            continue;
        ++chapters;
        EXPECT_FALSE(chapter(words[2].toUtf8().constData()).contains(QStringLiteral("...")))
            << words[2].toStdString();
    }
    EXPECT_GE(chapters, HelpTopic::kMinimumChapters);
    EXPECT_TRUE(chapter("pictures.md").contains(QStringLiteral("**Choose…**")));
    EXPECT_TRUE(chapter("fonts.md").contains(QStringLiteral("**Select…**")));
}

// In Same Day Every Year, with the date taken in this year and the ten
// before, Add Entry goes on into the years ahead, as the guide says.
TEST_F(GuideAgrees, AddEntryInSameDayEveryYearGoesIntoTheYearsAhead) {
    ASSERT_TRUE(startWithEmptyJournal());
    const int32_t today = TodayDayIndex();
    const int32_t year = YearOfDayIndex(today);
    // The first of January: every year has it, and it is never after today.
    const int32_t monthDay = 101;
    for (int32_t y = year - 10; y <= year; ++y)
        dateEntries().insert(std::make_unique<PimDateEntry>(y * 10000 + monthDay));
    g_dayIndex = year * 10000 + monthDay;
    controller().setView(kViewSameDay);
    controller().addEntry();
    EXPECT_NE(dateEntries().findDay((year + 1) * 10000 + monthDay), nullptr);
    EXPECT_TRUE(chapter("adding.md").contains(QStringLiteral("the first of the years ahead")));
}

// The guide's way to step back through its pictures: "^g" alone in the
// search field, then Find Previous, finds them one after another, through
// the chapters before the one shown, with any search option.
TEST_F(GuideAgrees, FindPreviousStepsBackThroughThePicturesAsTheGuideSays) {
    ASSERT_TRUE(startWithEmptyJournal());
    SetBuiltInGuidePath(QStringLiteral(DUDERUD_BUILT_GUIDE));
    ASSERT_TRUE(chapter("help-search.md").contains(QStringLiteral("type `^g`")));
    // The search field's text becomes the search with Return, as the guide says.
    EXPECT_TRUE(chapter("help-search.md")
                    .contains(QStringLiteral("alone in the search field, press `Return`")));
    displayHelp(HelpTopic::Acronyms);
    MKKorvelHelpWC* help = MKKorvelHelpWC::builtInHelpWindow();
    ASSERT_NE(help, nullptr);
    QMenu* find = help->menuBar()->findChild<QMenu*>(QStringLiteral("Find"));
    ASSERT_NE(find, nullptr);
    QList<QAction*> options;
    for (QAction* item : find->actions()) {
        if (item->isCheckable())
            options.append(item);
    }
    ASSERT_EQ(options.size(), 4);
    for (QAction* option : QList<QAction*>{nullptr} + options) {
        SCOPED_TRACE(option ? shown(option->text()).toStdString() : "no option");
        if (option)
            option->trigger();
        help->jumpToTopic(HelpTopic::Acronyms, -1, true);
        help->quickSearch(QStringLiteral("^g"));
        int topic = help->currentTopic();
        for (int step = 0; step < 3; ++step) {
            ASSERT_TRUE(help->findNext(false)) << step;
            EXPECT_LE(help->currentTopic(), topic);
            topic = help->currentTopic();
        }
        EXPECT_LT(topic, HelpTopic::Acronyms);
        if (option)
            option->trigger();
    }
}

} // namespace
