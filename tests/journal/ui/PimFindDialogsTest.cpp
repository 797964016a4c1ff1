/*
 * Exercises the Find dialog, the Find and Replace dialog and the toolbar search field against a
 * small seeded journal. The Find dialog keeps its parameters in preferences, and when run from the
 * Edit menu it narrows the window to the matching days. Find and Replace walks matches one at a
 * time across the days shown: it moves the current day, highlights the match and records each
 * replacement as an undoable day change with a notification. The tests also cover case, quote and
 * Unicode-equivalent matching, the drawing of the highlight, catalogue fields read from library
 * files, and the messages shown when nothing matches.
 */
#include "dialogs/PimFindDialog.h"
#include "dialogs/PimFindReplaceDialog.h"

#include "DateEntryList.h"
#include "DialogFixture.h"
#include "JournalState.h"
#include "MKUndoManager.h"
#include "NotificationCenter.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "SystemBeep.h"
#include "window/PimWindowController.h"

#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "list/PimBaseContainerView.h"
#include "list/PimScrollView.h"
#include "window/PimJournalWindow.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <functional>

namespace {

// Shorthand for the shared preference controller that both dialogs read and write.
PimPrefController& prefs() {
    return PimPrefController::sharedInstance();
}

// Four days in March 2024: the 1st with "tea" twice in Lunch and once in
// Dinner, the 2nd with "Tea" in Breakfast, the 3rd with no entry, the 4th
// with a picture and "tea" in Lunch.
class FindDialogs : public DialogApp {
protected:
    // The 3rd is left without an entry. Ascending sort and case-sensitive matching are set so that
    // the order and case of every match below are fixed.
    void SetUp() override {
        DialogApp::SetUp();
        add(20240301, {{kFieldLunch, "tea, then more tea"}, {kFieldDinner, "mint tea"}});
        add(20240302, {{kFieldBreakfast, "Tea and toast"}});
        add(20240304, {{kFieldLunch, "green tea"}});
        // The picture path makes the 4th the only day a Picture search can find.
        dateEntries().findDay(20240304)->setImagePath(QStringLiteral("20240304.jpg"));
        g_viewMode = kViewMonth;
        g_dayIndex = 20240301;
        prefs().setSortDescending(false);
        controller().selectDays();
        prefs().setIgnoreCase(false);
    }
    // Builds one day's entry from field and value pairs and inserts it into the shared date list.
    static void add(int32_t day, std::initializer_list<std::pair<int, const char*>> values) {
        auto entry = std::make_unique<PimDateEntry>(day);
        for (const auto& [field, value] : values)
            entry->setValue(QString::fromUtf8(value), field);
        dateEntries().insert(std::move(entry));
    }
    static QString value(int32_t day, int field) {
        // Returns an empty string when the field holds no value.
        return dateEntries().findDay(day)->fieldValue(field).value_or(QString());
    }
    // The match the dialog shows: the highlighted text of its result view.
    static QString highlighted(const PimFindReplaceDialog& dialog) {
        for (const QTextEdit::ExtraSelection& shown : dialog.resultView()->extraSelections()) {
            // Only the selection painted in the find colour counts, so any other extra selection
            // in the view is ignored. Returns empty when no match is painted.
            if (shown.format.background().color() == prefs().findColor())
                return shown.cursor.selectedText();
        }
        return QString();
    }
};

TEST_F(FindDialogs, ThePopUpListsTheGroupsThenTheFieldsByShownName) {
    g_fieldNames[kFieldWeather] = QStringLiteral("Air");
    PimFindDialog dialog;
    const QComboBox& where = *dialog.lookWhere();
    // Five group entries with negative codes come first, then one separator with no data, then one
    // item per field.
    ASSERT_EQ(where.count(), 5 + 1 + kJournalFieldCount);
    const int32_t groups[] = {-1, -2, -3, -4, -5};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(where.itemData(i).toInt(), groups[i]);
    EXPECT_FALSE(where.itemData(5).isValid());
    QStringList names;
    for (int i = 6; i < where.count(); ++i)
        names << where.itemText(i);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    // Renaming Weather to Air moves it to the front, which shows the sort uses shown names.
    EXPECT_EQ(names.front(), "Air");
    EXPECT_EQ(where.itemData(6).toInt(), kFieldWeather);
    EXPECT_EQ(where.currentIndex(), 0);
}

TEST_F(FindDialogs, TheStoredParametersAreShownAndOKStoresTheNewOnes) {
    prefs().setFindString(QStringLiteral("toast"));
    prefs().setFindField(kFindMeals);
    prefs().setFindInCurrent(true);
    prefs().setIgnoreCase(true);
    PimFindDialog dialog;
    EXPECT_EQ(dialog.findWhatField()->text(), "toast");
    EXPECT_EQ(dialog.lookWhere()->currentData().toInt(), kFindMeals);
    EXPECT_TRUE(dialog.findInCurrentBox()->isChecked());
    EXPECT_TRUE(dialog.ignoreCaseBox()->isChecked());
    dialog.findWhatField()->setText(QStringLiteral("soup"));
    dialog.lookWhere()->setCurrentIndex(dialog.lookWhere()->findData(kFieldLunch));
    dialog.ignoreCaseBox()->setChecked(false);
    // Cancel stores nothing. OK then stores every control, including the find-in-current box left
    // checked from the preferences.
    dialog.handleCancel();
    EXPECT_EQ(prefs().findString(), "toast");
    dialog.handleOK();
    EXPECT_EQ(prefs().findString(), "soup");
    EXPECT_EQ(prefs().findField(), kFieldLunch);
    EXPECT_FALSE(prefs().ignoreCase());
    EXPECT_TRUE(prefs().findInCurrent());
}

TEST_F(FindDialogs, PictureLooksForAnyPictureAndFindShowsThoseDays) {
    QAction* command = menuItem("Edit", "Find…");
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());
    WhenModal<PimFindDialog>([](PimFindDialog& dialog) {
        dialog.findWhatField()->setText(QStringLiteral("tea"));
        dialog.lookWhere()->setCurrentIndex(dialog.lookWhere()->findData(kFieldPicture));
        // handleField follows the pop-up: Picture sets the find text to ? and disables the field,
        // and any other field enables it again.
        dialog.handleField();
        EXPECT_EQ(dialog.findWhatField()->text(), "?");
        EXPECT_FALSE(dialog.findWhatField()->isEnabled());
        dialog.lookWhere()->setCurrentIndex(dialog.lookWhere()->findData(kFieldLunch));
        dialog.handleField();
        EXPECT_TRUE(dialog.findWhatField()->isEnabled());
        dialog.lookWhere()->setCurrentIndex(dialog.lookWhere()->findData(kFieldPicture));
        dialog.handleField();
        dialog.handleOK();
    });
    // Only the day with the picture matches, so the window shows just that day and is in
    // find-results mode.
    choose(command);
    EXPECT_EQ(controller().dayIndexes(), QList<int32_t>{20240304});
    EXPECT_TRUE(controller().showingFindResults());
}

TEST_F(FindDialogs, TheCaseOptionDecidesWhetherCapitalsMatch) {
    const struct {
        bool ignoreCase;
        QList<int32_t> days;
    } cases[] = {{false, {20240302}}, {true, {20240301, 20240302, 20240304}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ignoreCase);
        // selectDays restores the full month before each case, since the previous Find narrowed
        // the days shown.
        controller().selectDays();
        WhenModal<PimFindDialog>([&c](PimFindDialog& dialog) {
            dialog.findWhatField()->setText(QStringLiteral("Tea"));
            dialog.lookWhere()->setCurrentIndex(0);
            dialog.ignoreCaseBox()->setChecked(c.ignoreCase);
            dialog.findInCurrentBox()->setChecked(false);
            dialog.handleOK();
        });
        choose(menuItem("Edit", "Find…"));
        EXPECT_EQ(controller().dayIndexes(), c.days);
    }
}

TEST_F(FindDialogs, FindWalksEveryMatchInOrderThenBeepsOnceAndStartsAgain) {
    PimFindReplaceDialog dialog(controller());
    dialog.findField()->setText(QStringLiteral("tea"));
    // The walk goes by day, then by field with Dinner before Lunch here, then by position. Lunch
    // on the 1st has tea at 0 and at 15, and mint tea has it at 5. Breakfast's capital Tea is
    // skipped because case counts.
    const struct {
        int32_t day;
        int field;
        int32_t location;
        const char* where;
    } expected[] = {
        {20240301, kFieldDinner, 5, "Found in Dinner of 2024 March 1"},
        {20240301, kFieldLunch, 0, "Found in Lunch of 2024 March 1"},
        {20240301, kFieldLunch, 15, "Found in Lunch of 2024 March 1"},
        {20240304, kFieldLunch, 6, "Found in Lunch of 2024 March 4"},
    };
    const uint64_t beeps = SystemBeepCount();
    // Two rounds show the restart: after the fourth match the next find beeps once and shows no
    // match, and the find after that returns to the first match.
    for (int round = 0; round < 2; ++round) {
        for (const auto& match : expected) {
            SCOPED_TRACE(match.location);
            dialog.find();
            ASSERT_TRUE(dialog.matchShown());
            EXPECT_EQ(g_allFields[dialog.position().fieldIndex], match.field);
            EXPECT_EQ(dialog.position().range.location, match.location);
            EXPECT_EQ(dialog.whereFound(), match.where);
            // The result view holds the whole field value with the match highlighted, and the
            // window's current day follows the match.
            EXPECT_EQ(dialog.resultView()->toPlainText(), value(match.day, match.field));
            EXPECT_EQ(highlighted(dialog), "tea");
            EXPECT_EQ(g_dayIndex, match.day);
        }
        // No beep sounds while matches are found; each round's end adds exactly one.
        EXPECT_EQ(SystemBeepCount(), beeps + uint64_t(round));
        dialog.find();
        EXPECT_FALSE(dialog.matchShown());
        EXPECT_EQ(dialog.whereFound(),
                  "No more matches in the days shown. The next Find starts again at the first.");
        EXPECT_EQ(SystemBeepCount(), beeps + uint64_t(round) + 1);
    }
    // Finding stored the search text in preferences.
    EXPECT_EQ(prefs().findString(), "tea");
}

// The match the dialog shows is highlighted behind its word, which keeps its
// shapes: the glyphs are the same pixels in the text's colour as without the
// highlight. A match inside a letter's cluster takes the whole cluster.
TEST_F(FindDialogs, TheMatchShownKeepsTheShapesOfItsWord) {
    const struct {
        const char* script;
        QString value;
        QString find;
        QString highlighted;
    } cases[] = {
        {"Devanagari", QStringLiteral("किताब"), QStringLiteral("क"), QStringLiteral("कि")},
        {"Arabic", QStringLiteral("مرحبا بالعالم"), QStringLiteral("عا"), QStringLiteral("عا")},
    };
    // The find colour and the view's white share their blue, so an edge of
    // a black glyph is as dark in blue over either.
    prefs().setFindColor(QColor(145, 145, 255));
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    // Ink is judged by blue alone, so neither background, highlighted or plain, ever counts as
    // ink.
    const auto ink = [](QRgb pixel) { return qBlue(pixel) < 128; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // The script text goes into one day's Breakfast, the only field that holds it.
        dateEntries().findDay(20240302)->setValue(c.value, kFieldBreakfast);
        PimFindReplaceDialog dialog(controller());
        dialog.resultView()->setPalette(palette);
        dialog.show();
        dialog.findField()->setText(c.find);
        dialog.find();
        ASSERT_TRUE(dialog.matchShown());
        // The Devanagari find of one consonant highlights the consonant with its vowel sign, the
        // whole cluster; the Arabic match is already whole.
        EXPECT_EQ(highlighted(dialog), c.highlighted);
        // The viewport is grabbed with the highlight, then again after the marks are removed and
        // the text is reset. The two images can therefore differ only where the highlight is.
        const QImage found = dialog.resultView()->viewport()->grab().toImage();
        // The same text with nothing marked in it.
        dialog.resultView()->setExtraSelections({});
        dialog.resultView()->setPlainText(c.value);
        const QImage plain = dialog.resultView()->viewport()->grab().toImage();
        ASSERT_EQ(found.size(), plain.size());
        int glyphs = 0;
        int moved = 0;
        int highlight = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                glyphs += ink(plain.pixel(x, y));
                // moved counts pixels whose ink state differs between the images. Zero means no
                // glyph was shaped or placed differently under the highlight.
                moved += ink(plain.pixel(x, y)) != ink(found.pixel(x, y));
                highlight += QColor(found.pixel(x, y)) == prefs().findColor();
            }
        }
        // The lower bounds stop a blank image, or one where the highlight was never drawn, from
        // passing.
        EXPECT_GT(glyphs, 20);
        EXPECT_GT(highlight, 20);
        EXPECT_EQ(moved, 0);
    }
}

// After two finds the walk stands on the second match. New text restarts the walk, so
// case-sensitive Tea lands in Breakfast. Changing the case box and the text again restarts at the
// walk's first match, Dinner on the 1st.
TEST_F(FindDialogs, AChangedFindTextStartsANewWalk) {
    PimFindReplaceDialog dialog(controller());
    dialog.findField()->setText(QStringLiteral("tea"));
    dialog.find();
    dialog.find();
    dialog.findField()->setText(QStringLiteral("Tea"));
    dialog.find();
    EXPECT_EQ(dialog.whereFound(), "Found in Breakfast of 2024 March 2");
    dialog.ignoreCaseBox()->setChecked(true);
    dialog.findField()->setText(QStringLiteral("TEA"));
    dialog.find();
    EXPECT_EQ(dialog.whereFound(), "Found in Dinner of 2024 March 1");
}

TEST_F(FindDialogs, AReplacementHoldingTheFindTextIsNotFoundAgain) {
    PimFindReplaceDialog dialog(controller());
    dialog.findField()->setText(QStringLiteral("tea"));
    dialog.replaceField()->setText(QStringLiteral("iced tea"));
    int modified = 0;
    QObject observer;
    // The observer counts day-modified notifications and checks that each names this dialog as
    // sender and Lunch as the field.
    NotificationCenter::defaultCenter().addObserver(
        &observer, QString::fromLatin1(kDayModifiedNotification), [&](const Notification& note) {
            ++modified;
            EXPECT_EQ(note.object, static_cast<const void*>(&dialog));
            EXPECT_EQ(note.userInfo.value("field").toInt(), kFieldLunch);
        });
    dialog.find(); // Dinner
    dialog.find(); // Lunch, at 0
    // The match at 0 becomes iced tea, and the highlight covers the new text so that the next find
    // resumes after it.
    dialog.replace();
    EXPECT_EQ(value(20240301, kFieldLunch), "iced tea, then more tea");
    EXPECT_EQ(highlighted(dialog), "iced tea");
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(undoTitle(), "Undo Replace in Lunch");
    dialog.find();
    // The second tea moved from 15 to 20 because iced tea is five characters longer than tea. The
    // tea inside iced tea, at 5, was skipped.
    EXPECT_EQ(dialog.position().range.location, 20);
    dialog.replace();
    EXPECT_EQ(value(20240301, kFieldLunch), "iced tea, then more iced tea");
    dialog.find();
    EXPECT_EQ(dialog.whereFound(), "Found in Lunch of 2024 March 4");
    // Each replacement is its own undo step. Undoing both returns to the saved state, so the dirty
    // flag clears.
    MKUndoManager::sharedInstance().undo();
    EXPECT_EQ(value(20240301, kFieldLunch), "iced tea, then more tea");
    MKUndoManager::sharedInstance().undo();
    EXPECT_EQ(value(20240301, kFieldLunch), "tea, then more tea");
    EXPECT_FALSE(g_dirty);
}

// Replace needs a shown match. With none yet it beeps. After the walk passes its only match, find
// beeps for the end and replace beeps again, and nothing is recorded.
TEST_F(FindDialogs, ReplaceWithoutAShownMatchBeepsAndChangesNothing) {
    PimFindReplaceDialog dialog(controller());
    dialog.findField()->setText(QStringLiteral("toast"));
    dialog.replaceField()->setText(QStringLiteral("bread"));
    const uint64_t beeps = SystemBeepCount();
    dialog.replace();
    EXPECT_EQ(SystemBeepCount(), beeps + 1);
    dialog.find();
    dialog.find(); // past the last match
    EXPECT_EQ(SystemBeepCount(), beeps + 2);
    dialog.replace();
    EXPECT_EQ(SystemBeepCount(), beeps + 3);
    EXPECT_EQ(value(20240302, kFieldBreakfast), "Tea and toast");
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
    EXPECT_FALSE(g_dirty);
}

TEST_F(FindDialogs, FindAndReplaceRunsFromTheMenuUntilDone) {
    QAction* command = menuItem("Edit", "Find and Replace…");
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());
    // The stored find string ? is not put into the field, while the stored replacement is.
    prefs().setFindString(QStringLiteral("?"));
    prefs().setReplaceString(QStringLiteral("coffee"));
    WhenModal<PimFindReplaceDialog>([](PimFindReplaceDialog& dialog) {
        EXPECT_EQ(dialog.findField()->text(), "");
        EXPECT_EQ(dialog.replaceField()->text(), "coffee");
        dialog.findField()->setText(QStringLiteral("Tea"));
        dialog.find();
        // The first Tea match, in Breakfast, becomes coffee, and the window stays on that day
        // after reject closes the dialog.
        dialog.replace();
        dialog.reject();
    });
    choose(command);
    EXPECT_EQ(value(20240302, kFieldBreakfast), "coffee and toast");
    EXPECT_EQ(g_dayIndex, 20240302);
}

// Straight and curly quotes and apostrophes are one character to every
// search, whichever form is typed and whichever is stored.
TEST_F(FindDialogs, QuotesMatchInTheirStraightAndCurlyForms) {
    add(20240305, {{kFieldLunch, "Anna\u2019s \u201Cbest\u201D soup"}});
    add(20240306, {{kFieldDinner, "Bob's \"famous\" stew"}});
    // Each row gives the typed text, whether case is ignored, and where the match must start.
    // Straight forms are typed against stored curly ones and the reverse; the quoted word in the
    // first stored text starts at 7.
    const struct {
        const char* typed;
        bool ignoreCase;
        int32_t day;
        int field;
        int32_t location;
    } cases[] = {
        {"anna's", true, 20240305, kFieldLunch, 0},
        {"Anna's \"best\"", false, 20240305, kFieldLunch, 0},
        {"\"best\"", false, 20240305, kFieldLunch, 7},
        {"BOB\u2019S \u201CFAMOUS\u201D", true, 20240306, kFieldDinner, 0},
        {"bob\u2018s", true, 20240306, kFieldDinner, 0},
    };
    PimJournalWindow& window = *controller().window();
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(typed.toStdString());
        // The quick find, typed into the toolbar's field.
        QLineEdit* search = window.searchField();
        ASSERT_NE(search, nullptr);
        search->setFocus();
        search->selectAll();
        // QTest types ASCII only; curly quotes come as a compose key gives them.
        const bool ascii =
            std::all_of(typed.begin(), typed.end(), [](QChar ch) { return ch.unicode() < 128; });
        if (ascii)
            QTest::keyClicks(search, typed);
        else
            search->insert(typed);
        QTest::keyClick(search, Qt::Key_Return);
        // The day shown and its single highlight are checked only for the rows that ignore case.
        // The highlight length equals the typed length because each quote form is one character.
        if (c.ignoreCase) {
            EXPECT_EQ(controller().dayIndexes(), QList<int32_t>{c.day});
            // The found text is marked in the day as it is stored.
            PimDayView* view = controller().currentDayView();
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(view->layout().slots[size_t(c.field)]);
            const QList<PimTextRange> marks = view->layout().slots[size_t(c.field)]->highlights;
            ASSERT_EQ(marks.size(), 1);
            EXPECT_EQ(marks[0].location, c.location);
            EXPECT_EQ(marks[0].length, typed.size());
        }

        // Find, in every field and every day.
        WhenModal<PimFindDialog>([&](PimFindDialog& dialog) {
            dialog.findWhatField()->setText(typed);
            dialog.lookWhere()->setCurrentIndex(0);
            dialog.ignoreCaseBox()->setChecked(c.ignoreCase);
            dialog.findInCurrentBox()->setChecked(false);
            dialog.handleOK();
        });
        choose(menuItem("Edit", "Find…"));
        EXPECT_EQ(controller().dayIndexes(), QList<int32_t>{c.day});

        // Find and Replace, over the days the search left shown.
        PimFindReplaceDialog replace(controller());
        replace.findField()->setText(typed);
        replace.ignoreCaseBox()->setChecked(c.ignoreCase);
        replace.find();
        ASSERT_TRUE(replace.matchShown());
        EXPECT_EQ(g_allFields[replace.position().fieldIndex], c.field);
        EXPECT_EQ(replace.position().range.location, c.location);
        EXPECT_EQ(highlighted(replace), value(c.day, c.field).mid(c.location, typed.size()));
        // Returning to month view ends the find results, so the next row searches every day.
        controller().setView(kViewMonth);
    }
    // Case still counts when it is not ignored.
    PimFindReplaceDialog replace(controller());
    replace.findField()->setText(QStringLiteral("anna\u2019s"));
    replace.ignoreCaseBox()->setChecked(false);
    replace.find();
    EXPECT_FALSE(replace.matchShown());
}

// Both find windows open with the last search selected, so that what is
// typed replaces it.
TEST_F(FindDialogs, FindWindowsOpenWithTheLastTextSelectedAndTypingReplacesIt) {
    const struct {
        const char* item;
        std::function<void(QString*)> whenOpen;
    } windows[] = {
        {"Find…",
         [](QString* typed) {
             WhenModal<PimFindDialog>([typed](PimFindDialog& dialog) {
                 QLineEdit* field = dialog.findWhatField();
                 EXPECT_EQ(field->selectedText(), "kettle");
                 // The typed text replaces the stored one only because it was wholly selected when
                 // the window opened.
                 QTest::keyClicks(field, QStringLiteral("soup"));
                 *typed = field->text();
                 dialog.handleOK();
             });
         }},
        {"Find and Replace…",
         [](QString* typed) {
             WhenModal<PimFindReplaceDialog>([typed](PimFindReplaceDialog& dialog) {
                 QLineEdit* field = dialog.findField();
                 EXPECT_EQ(field->selectedText(), "kettle");
                 QTest::keyClicks(field, QStringLiteral("soup"));
                 *typed = field->text();
                 dialog.find();
                 dialog.handleDone();
             });
         }},
    };
    for (const auto& window : windows) {
        SCOPED_TRACE(window.item);
        // The stored string is reset each round because OK or Find stores what was typed.
        prefs().setFindString(QStringLiteral("kettle"));
        QString typed;
        window.whenOpen(&typed);
        choose(menuItem("Edit", QString::fromUtf8(window.item)));
        EXPECT_EQ(typed, "soup");
        EXPECT_EQ(prefs().findString(), "soup");
    }
}

// "Grüne" typed on a keyboard (one letter ü) and pasted from a PDF (u and
// a combining diaeresis) are the same word to every search; the ranges found
// are those of the text as stored, which no search changes.
TEST_F(FindDialogs, CanonicallyEquivalentSpellingsFindEachOther) {
    // ScopedLocale restores the default locale when the test ends.
    const ScopedLocale keptLocale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString composed = QStringLiteral("die Gr\u00FCne So\u00DFe");
    const QString decomposed = QStringLiteral("Gru\u0308ne Bohnen");
    dateEntries().findDay(20240301)->setValue(composed, kFieldLunch);
    dateEntries().findDay(20240302)->setValue(decomposed, kFieldDinner);
    const struct {
        QString typed;
        bool ignoreCase;
    } cases[] = {
        {QStringLiteral("Gr\u00FCne"), false},
        {QStringLiteral("Gru\u0308ne"), false},
        {QStringLiteral("GRU\u0308NE"), true},
    };
    // Ranges are in the stored text. The composed word starts at 4 and spans 5 characters; the
    // decomposed one starts at 0 and spans 6, since u and the diaeresis are two.
    const struct {
        int32_t day;
        int field;
        PimTextRange range;
    } found[] = {{20240301, kFieldLunch, {4, 5}}, {20240302, kFieldDinner, {0, 6}}};
    PimJournalWindow& window = *controller().window();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        prefs().setIgnoreCase(c.ignoreCase);
        QLineEdit* search = window.searchField();
        search->setFocus();
        search->selectAll();
        search->insert(c.typed);
        QTest::keyClick(search, Qt::Key_Return);
        // Every spelling matches both days.
        EXPECT_EQ(controller().dayIndexes(), (QList<int32_t>{20240301, 20240302}));
        for (const auto& f : found) {
            // Each day is made current in turn so its view's highlight can be read.
            controller().setDayIndex(f.day);
            PimDayView* view = controller().currentDayView();
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(view->layout().slots[size_t(f.field)]);
            const QList<PimTextRange> marks = view->layout().slots[size_t(f.field)]->highlights;
            ASSERT_EQ(marks.size(), 1);
            EXPECT_EQ(marks[0].location, f.range.location);
            EXPECT_EQ(marks[0].length, f.range.length);
        }

        WhenModal<PimFindDialog>([&](PimFindDialog& dialog) {
            dialog.findWhatField()->setText(c.typed);
            dialog.lookWhere()->setCurrentIndex(0);
            dialog.ignoreCaseBox()->setChecked(c.ignoreCase);
            dialog.findInCurrentBox()->setChecked(false);
            dialog.handleOK();
        });
        choose(menuItem("Edit", "Find…"));
        EXPECT_EQ(controller().dayIndexes(), (QList<int32_t>{20240301, 20240302}));

        PimFindReplaceDialog replace(controller());
        replace.findField()->setText(c.typed);
        replace.ignoreCaseBox()->setChecked(c.ignoreCase);
        // The walk puts the first day's Lunch before the second day's Dinner.
        for (const auto& f : found) {
            replace.find();
            ASSERT_TRUE(replace.matchShown());
            EXPECT_EQ(g_allFields[replace.position().fieldIndex], f.field);
            EXPECT_EQ(replace.position().range.location, f.range.location);
            EXPECT_EQ(replace.position().range.length, f.range.length);
            EXPECT_EQ(highlighted(replace),
                      value(f.day, f.field).mid(f.range.location, f.range.length));
        }
        controller().setView(kViewMonth);
    }
    // Searching leaves the text as it was typed.
    EXPECT_EQ(value(20240301, kFieldLunch), composed);
    EXPECT_EQ(value(20240302, kFieldDinner), decomposed);

    // Replace takes the whole decomposed word, its mark with it.
    PimFindReplaceDialog replace(controller());
    replace.findField()->setText(QStringLiteral("Gr\u00FCne"));
    replace.replaceField()->setText(QStringLiteral("Rote"));
    // Two finds reach the decomposed word, and Replace swaps its whole six-character range for
    // Rote.
    replace.find();
    replace.find();
    ASSERT_TRUE(replace.matchShown());
    replace.replace();
    EXPECT_EQ(value(20240302, kFieldDinner), "Rote Bohnen");
    EXPECT_EQ(value(20240301, kFieldLunch), composed);
}

// A search that matches nothing shows no days and says so, until the search
// is cleared.
TEST_F(FindDialogs, ASearchWithoutMatchShowsNoDaysAndSaysSo) {
    PimJournalWindow& window = *controller().window();
    const QList<int32_t> viewDays = controller().dayIndexes();
    ASSERT_FALSE(viewDays.isEmpty());
    QLineEdit* search = window.searchField();
    ASSERT_NE(search, nullptr);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("tea"));
    QTest::keyClick(search, Qt::Key_Return);
    // tea appears on three days, and a search with matches shows no empty message.
    ASSERT_EQ(controller().dayIndexes().size(), 3);
    EXPECT_EQ(window.scrollView()->emptyMessage(), "");

    // The keys append to the field's text, so the search becomes teapot, which matches nothing.
    QTest::keyClicks(search, QStringLiteral("pot"));
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_TRUE(controller().dayIndexes().isEmpty());
    EXPECT_EQ(window.scrollView()->containerView()->entryCount(), 0u);
    // No day is drawn, not even an empty one.
    for (const PimDayView* view : window.scrollView()->findChildren<PimDayView*>())
        EXPECT_FALSE(view->isVisible()) << view->dayIndex();
    EXPECT_EQ(window.scrollView()->emptyMessage(), "No days match \u201Cteapot\u201D.");
    EXPECT_EQ(window.header()->text(), "Find results");
    // The line is drawn where the days would be.
    const QLabel* line = window.scrollView()->findChild<QLabel*>("emptyMessage");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    // The message label lies inside the content area where days would be drawn.
    EXPECT_TRUE(window.scrollView()->contentRect().contains(QRectF(line->geometry())));

    // Other commands leave it until the search is cleared.
    controller().resetNewEntryWithDisplay(true);
    EXPECT_EQ(window.scrollView()->emptyMessage(), "No days match \u201Cteapot\u201D.");
    // Clearing the field and pressing Return ends the search, restoring the month's days and
    // header.
    search->selectAll();
    QTest::keyClick(search, Qt::Key_Backspace);
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(window.scrollView()->emptyMessage(), "");
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(controller().dayIndexes(), viewDays);
    EXPECT_EQ(window.header()->text(), "March 2024");

    // The Find dialog's search too; a change of view clears it.
    WhenModal<PimFindDialog>([](PimFindDialog& dialog) {
        dialog.findWhatField()->setText(QStringLiteral("coffee"));
        dialog.handleOK();
    });
    choose(menuItem("Edit", "Find…"));
    EXPECT_TRUE(controller().dayIndexes().isEmpty());
    EXPECT_EQ(window.scrollView()->emptyMessage(), "No days match \u201Ccoffee\u201D.");
    // Switching view also clears an empty result left by the Find dialog.
    controller().setView(kViewMonth);
    EXPECT_EQ(controller().dayIndexes(), viewDays);
    EXPECT_EQ(window.scrollView()->emptyMessage(), "");
}

} // namespace

namespace {

// A journal read with both catalogues: 1 March 2024 holds "Emma" in Books
// and "Alien" in Movies, to which the library adds "Dune" and the movie log
// "Heat".
class CatalogueReplace : public FindDialogs {
protected:
    // Writes a journal and both catalogue files, turns on library import and restarts so that they
    // are read. Undo is cleared so that each test sees only its own steps.
    void SetUp() override {
        FindDialogs::SetUp();
        const QString maker = m_home.path() + "/data/TesslyWren";
        ASSERT_TRUE(WriteFileBytes(journalPath(), R"xml(<?xml version="1.0"?>
<journal version="1"><date>20240301</date><view>4</view><entries>
<entry date="20240301"><book>Emma</book><movie>Alien</movie><lunch>Soup</lunch></entry>
</entries></journal>
)xml"));
        ASSERT_TRUE(WriteFileBytes(maker + "/Library.xml", R"xml(<?xml version="1.0"?>
<library><books><book><title>Dune</title><reads><read>20240301</read></reads></book></books>
</library>
)xml"));
        ASSERT_TRUE(WriteFileBytes(maker + "/Movies.xml", R"xml(<?xml version="1.0"?>
<movielog><companions></companions><movies><movie><name>Heat</name>
<theater><view date="20240301"/></theater></movie></movies></movielog>
)xml"));
        prefs().setImportLibrary(true);
        ASSERT_TRUE(restart());
        ASSERT_TRUE(g_haveBookDatabase && g_haveMovieDatabase);
        g_dayIndex = 20240301;
        controller().setView(kViewMonth);
        MKUndoManager::sharedInstance().clearUndo();
    }
    static QString value(int field) {
        return dateEntries().findDay(20240301)->fieldValue(field).value_or(QString());
    }
    // The text of the field's element in the saved journal.
    QString saved(const char* key) const {
        const QString file = QString::fromUtf8(ReadFileBytes(journalPath()));
        const QString open = QStringLiteral("<%1>").arg(QLatin1String(key));
        const qsizetype from = file.indexOf(open);
        if (from < 0)
            return QString();
        const qsizetype start = from + open.size();
        return file.mid(start, file.indexOf(u'<', start) - start);
    }
};

TEST_F(CatalogueReplace, WhatFindAndReplaceChangesInACatalogueFieldIsSaved) {
    // A catalogue field shows the journal's own text and the catalogue's titles, joined by a
    // semicolon.
    ASSERT_EQ(value(kFieldBooks), "Emma; Dune");
    ASSERT_EQ(value(kFieldMovies), "Alien; Heat");
    PimFindReplaceDialog dialog(controller());
    // A table of find text, replacement, field and what it shows then.
    struct Case {
        const char* find;
        const char* replacement;
        int field;
        const char* shown;
    };
    for (const Case& c : {Case{"Emma", "Persuasion", kFieldBooks, "Persuasion; Dune"},
                          Case{"Alien", "Aliens", kFieldMovies, "Aliens; Heat"}}) {
        SCOPED_TRACE(c.find);
        dialog.findField()->setText(QString::fromUtf8(c.find));
        dialog.replaceField()->setText(QString::fromUtf8(c.replacement));
        dialog.find();
        dialog.replace();
        EXPECT_EQ(value(c.field), QString::fromUtf8(c.shown));
        EXPECT_EQ(highlighted(dialog), QString::fromUtf8(c.replacement));
    }
    // Only the journal's own text is written into the saved element.
    controller().saveDocument();
    EXPECT_FALSE(g_dirty);
    EXPECT_EQ(saved("book"), "Persuasion");
    EXPECT_EQ(saved("movie"), "Aliens");

    // The next start shows what was saved, with the titles of the catalogues.
    ASSERT_TRUE(restart());
    EXPECT_EQ(value(kFieldBooks), "Persuasion; Dune");
    EXPECT_EQ(value(kFieldMovies), "Aliens; Heat");
}

TEST_F(CatalogueReplace, ACatalogueTitleIsNotReplacedAndUndoGivesTheOldTextBack) {
    PimFindReplaceDialog dialog(controller());
    dialog.findField()->setText(QStringLiteral("Dune"));
    dialog.replaceField()->setText(QStringLiteral("Arrakis"));
    dialog.find();
    const uint64_t beeps = SystemBeepCount();
    // Dune comes from the catalogue, so Replace beeps, explains why, and changes nothing.
    dialog.replace();
    EXPECT_EQ(SystemBeepCount(), beeps + 1);
    EXPECT_EQ(dialog.whereFound(), "Titles from a catalogue can't be replaced here.");
    EXPECT_EQ(value(kFieldBooks), "Emma; Dune");
    EXPECT_FALSE(g_dirty);
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());

    dialog.findField()->setText(QStringLiteral("Emma"));
    dialog.replaceField()->setText(QStringLiteral("Sense"));
    dialog.find();
    dialog.replace();
    // Undo restores Emma; redo applies Sense again, and saving writes that.
    MKUndoManager::sharedInstance().undo();
    EXPECT_EQ(value(kFieldBooks), "Emma; Dune");
    MKUndoManager::sharedInstance().redo();
    controller().saveDocument();
    EXPECT_EQ(saved("book"), "Sense");
}

} // namespace

namespace {

// The dialog says which days it looks through and, at the end of its
// matches, says so, even after a search that left no day shown.
TEST_F(FindDialogs, FindAndReplaceSaysWhatItSearchesAndWhenNothingIsLeft) {
    WhenModal<PimFindReplaceDialog>([](PimFindReplaceDialog& dialog) {
        // The scope line counts the days the window shows, three when the dialog opens.
        EXPECT_EQ(dialog.scopeText(), "Looks through the 3 days the window shows.");
        dialog.findField()->setText(QStringLiteral("coffee"));
        QPushButton* findButton = nullptr;
        // The Find button is looked up by its text so that the click goes through the button
        // itself.
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("&Find"))
                findButton = button;
        }
        ASSERT_NE(findButton, nullptr);
        QTest::mouseClick(findButton, Qt::LeftButton);
        // coffee is in no shown day.
        EXPECT_EQ(dialog.whereFound(), "Not found in the days shown.");
        dialog.findField()->setText(QStringLiteral("toast"));
        QTest::mouseClick(findButton, Qt::LeftButton);
        EXPECT_EQ(dialog.whereFound(), "Found in Breakfast of 2024 March 2");
        QTest::mouseClick(findButton, Qt::LeftButton);
        EXPECT_EQ(dialog.whereFound(),
                  "No more matches in the days shown. The next Find starts again at the first.");
        dialog.handleDone();
    });
    choose(menuItem("Edit", "Find and Replace…"));

    // After a search that matched no day the window shows none, and the
    // dialog says there is nothing to look through.
    PimJournalWindow& window = *controller().window();
    window.searchField()->setFocus();
    // teapot matches nothing, which leaves the window with no days.
    QTest::keyClicks(window.searchField(), QStringLiteral("teapot"));
    QTest::keyClick(window.searchField(), Qt::Key_Return);
    ASSERT_TRUE(controller().dayIndexes().isEmpty());
    WhenModal<PimFindReplaceDialog>([](PimFindReplaceDialog& dialog) {
        EXPECT_EQ(dialog.scopeText(), "The window shows no days to look through.");
        dialog.findField()->setText(QStringLiteral("tea"));
        dialog.find();
        EXPECT_EQ(dialog.whereFound(), "Not found in the days shown.");
        dialog.handleDone();
    });
    choose(menuItem("Edit", "Find and Replace…"));
}

} // namespace
