/*
 * Drives day editing in a journal window through real Qt key, input-method, clipboard, menu and
 * help events, and checks what lands in the entries, the undo manager, the dirty flag, the layout
 * and the saved file. The DayEditing fixture starts a program whose journal holds 1, 5 and 10
 * March 2021, switches off spelling and automatic corrections, and leaves an empty undo stack and
 * a clean journal. Each test then opens a field by clicking it (clickField) or by Tab (tabInto),
 * types, and ends the edit with Return, Tab, Escape or a click elsewhere. Much state is shared
 * through globals (g_dayIndex, g_dirty, g_viewMode, the completion word lists) and through the
 * preference and undo singletons, so every test relies on SetUp having reset them.
 */
#include "DateEntryList.h"
#include "Defaults.h"
#include "JournalAppFixture.h"
#include "JournalState.h"
#include "MKUndoManager.h"
#include "NotificationQueue.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "PimPrefSettings.h"
#include "PimViewModes.h"
#include "Responder.h"
#include "SpellChecker.h"
#include "day/PimDayLayout.h"
#include "day/PimDayView.h"
#include "fields/MKCompletionFieldEditor.h"
#include "list/PimDayContainerView.h"
#include "list/PimScrollView.h"
#include "window/PimAppController.h"
#include "window/PimJournalWindow.h"
#include "window/PimWindowController.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>

namespace {

// A started program showing the year 2021, whose journal holds 1, 5 and 10
// March, with 1 March current, every field shown and no completion words.
class DayEditing : public JournalApp {
protected:
    // The base SetUp has to run first because startWithEmptyJournal needs the started program. The
    // ASSERT stops the test before any entries are inserted if the start fails.
    void SetUp() override {
        JournalApp::SetUp();
        ASSERT_TRUE(startWithEmptyJournal());
        for (const int32_t day : {20210301, 20210305, 20210310})
            dateEntries().insert(std::make_unique<PimDateEntry>(day));
        // With spelling checks and automatic corrections off, typed text is stored exactly as it
        // was typed. Completion style 2 is the inline kind: the first matching word is filled in
        // and its rest selected. Style 1, set in LunchCompletesFromTheMealWords, shows a list
        // instead.
        PimPrefController& settings = prefs();
        settings.setAutoSpellingCorrections(false);
        settings.setCheckSpelling(false);
        settings.setAutoCompleteStyle(2);
        settings.setSortDescending(false);
        // A mask of 0 leaves every field in the grid. The one-bit mask in
        // EscapesTextComesBackStoredWhenItsFieldIsNoLongerShown leaves Gifts out.
        controller().setFieldMask(0);
        g_dayIndex = 20210301;
        controller().setView(kViewYear);
        // The undo stack is cleared after the view is set up, so that nothing done during setup
        // can be undone and isUndoAvailable starts false.
        MKUndoManager::sharedInstance().clearUndo();
        // Clearing the flag last means any later true comes from the test's own edit.
        g_dirty = false;
    }

    static PimPrefController& prefs() { return PimPrefController::sharedInstance(); }
    // Answers nullopt both when the day has no entry and when the entry has no value in the field.
    // After a date move, nullopt for the old day therefore also shows that the entry is gone.
    static std::optional<QString> value(int32_t day, int field) {
        const PimDateEntry* entry = dateEntries().findDay(day);
        return entry ? entry->fieldValue(field) : std::nullopt;
    }
    // Returns the part of the editor's text that is selected: the rest of an inline completion, or
    // the whole shown date when a Date field opens.
    static QString selected(const MKCompletionFieldEditor* editor) {
        return editor->textCursor().selectedText();
    }
    // Sends text as an input method would commit it, with no preedit and no key code, so it
    // reaches the widget without passing through key handling.
    static void commit(QWidget* editor, const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(editor, &event);
    }
    // Opens the field of the day that Tab reaches `field` from, and presses
    // Tab; answers the editor, now on `field`.
    static MKCompletionFieldEditor* tabInto(int32_t day, int field) {
        // Looks up the field's cell in the grid in the preferences' order. A field that is first
        // in the grid has no cell before it, and an unlisted field has no cell at all; both answer
        // null.
        const std::span<const PimGridCell> grid = prefs().gridArray();
        const auto cell = std::find_if(grid.begin(), grid.end(),
                                       [field](const PimGridCell& g) { return g.field == field; });
        if (cell == grid.begin() || cell == grid.end())
            return nullptr;
        // Clicks the field just before the wanted one and Tabs forward. For kFieldLunch that is
        // Breakfast, because TabStoresAndMovesThroughTheGridWrappingAround shows Tab going from
        // Breakfast to Lunch.
        MKCompletionFieldEditor* editor = clickField(day, std::prev(cell)->field);
        if (editor)
            QTest::keyClick(editor, Qt::Key_Tab);
        return editor;
    }
    // Shows 1 March of 2021 and of 2020 (whose entry is added) in view mode 3,
    // where an anniversary shows in every year.
    static void showSameDayOfTwoYears() {
        // 1 March 2020 gets an entry so that the same-day view has a second year whose anniversary
        // can be checked.
        dateEntries().insert(std::make_unique<PimDateEntry>(20200301));
        g_dayIndex = 20210301;
        controller().setView(kViewSameDay);
    }
    // The day must have an entry, since findDay's result is dereferenced. The view is laid out
    // again so that what it shows matches the emptied entry before the next click.
    static void clearField(int32_t day, int field) {
        dateEntries().findDay(day)->setValue(QString(), field);
        dayView(day)->layoutEntry();
    }
};

// Of Pasta, Spaghetti and Spinach, only the last two start with "Sp". The inline style fills in
// the first of them and selects its rest, so Backspace removes just that selection.
TEST_F(DayEditing, LunchCompletesFromTheMealWords) {
    g_foodAutoCompleteStrings = {QStringLiteral("Pasta"), QStringLiteral("Spaghetti"),
                                 QStringLiteral("Spinach")};
    MKCompletionFieldEditor* editor = clickField(20210301, kFieldLunch);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Sp"));
    EXPECT_EQ(editor->text(), QStringLiteral("Spaghetti"));
    EXPECT_EQ(selected(editor), QStringLiteral("aghetti"));
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(editor->text(), QStringLiteral("Sp"));

    // The list style: Page Down moves in the list, Return takes the choice.
    prefs().setAutoCompleteStyle(1);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, QStringLiteral("p"));
    ASSERT_TRUE(editor->isCompletionListVisible());
    EXPECT_EQ(editor->completionList()->count(), 2);
    QTest::keyClick(editor, Qt::Key_PageDown);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(editor->text(), QStringLiteral("Spinach"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(value(20210301, kFieldLunch), QStringLiteral("Spinach"));
    EXPECT_EQ(dayView(20210301)->editingField(), std::nullopt);
}

TEST_F(DayEditing, TypedValueIsStoredAsAnUndoableChange) {
    MKCompletionFieldEditor* editor = clickField(20210305, kFieldLunch);
    ASSERT_NE(editor, nullptr);
    // Clicking a field also makes its day the current day.
    EXPECT_EQ(g_dayIndex, 20210305);
    QTest::keyClicks(editor, QStringLiteral("Soup"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(value(20210305, kFieldLunch), QStringLiteral("Soup"));
    EXPECT_TRUE(g_dirty);
    EXPECT_TRUE(controller().window()->isWindowModified());
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Typing in Lunch"));

    // Undo brings the value back to none and clears the dirty flag, so the flag follows the undo
    // stack and not just the last change.
    MKUndoManager::sharedInstance().undo();
    EXPECT_EQ(value(20210305, kFieldLunch), std::nullopt);
    EXPECT_FALSE(g_dirty);
    MKUndoManager::sharedInstance().redo();
    EXPECT_EQ(value(20210305, kFieldLunch), QStringLiteral("Soup"));
    EXPECT_TRUE(g_dirty);
}

TEST_F(DayEditing, OpeningAndLeavingAFieldWithoutTypingRecordsNothing) {
    // Clicking Dinner ends the untouched Lunch edit, and Escape ends the Dinner edit. Neither
    // leaves an undo step or marks the journal changed.
    ASSERT_NE(clickField(20210301, kFieldLunch), nullptr);
    ASSERT_NE(clickField(20210301, kFieldDinner), nullptr);
    QTest::keyClick(dayView(20210301)->fieldEditor(), Qt::Key_Escape);
    EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
    EXPECT_FALSE(g_dirty);
}

TEST_F(DayEditing, EscapeEndsTheEditAndUndoOpensTheFieldAgainWithTheTypedText) {
    const QString typed = QStringLiteral("A scarf and warm gloves from Anna");
    // A table of the field, its text before the edit and the way Undo is
    // asked for: the Edit menu's item or its keys.
    struct Case {
        int field;
        const char* before;
        bool keys;
    };
    for (const Case& c : {Case{kFieldGifts, "", true}, Case{kFieldGifts, "Socks", false},
                          Case{kFieldLunch, "Soup", true}}) {
        SCOPED_TRACE(c.before);
        // The menu title comes from the preferences' field name, so "Undo Typing in Gifts" or
        // "Undo Typing in Lunch" is built from the case and not written out.
        const int field = c.field;
        const QString name = prefs().fieldName(field);
        // Each case starts with an empty stack and a clean, unmarked window, so the later checks
        // see only this case's steps.
        MKUndoManager::sharedInstance().clearUndo();
        dateEntries().findDay(20210301)->setValue(QString::fromUtf8(c.before), field);
        dayView(20210301)->layoutEntry();
        g_dirty = false;
        controller().updateEditedMark();
        // Read back from the entry instead of taken from c.before, so that the "" case compares
        // with whatever the entry really holds, which may be no value at all.
        const std::optional<QString> stored = value(20210301, field);

        MKCompletionFieldEditor* editor = clickField(20210301, field);
        ASSERT_NE(editor, nullptr);
        // Selecting first makes the typed text replace "Socks" or "Soup" instead of being added to
        // it.
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Escape);
        // The edit ends without storing and nothing is changed yet.
        EXPECT_EQ(dayView(20210301)->editingField(), std::nullopt);
        EXPECT_EQ(value(20210301, field), stored);
        EXPECT_FALSE(g_dirty);
        EXPECT_FALSE(controller().window()->isWindowModified());
        // The words thrown away are none to complete with.
        EXPECT_FALSE(g_foodAutoCompleteStrings.contains(typed));

        QAction* undo = menuItem(MKUndoManager::kUndoAction);
        ASSERT_NE(undo, nullptr);
        EXPECT_TRUE(undo->isEnabled());
        EXPECT_EQ(undo->text(), "Undo Typing in " + name);
        if (c.keys) {
            // The Ctrl+Z has to reach the day view that Escape gave the focus to; if the focus
            // were elsewhere the key would test another handler.
            ASSERT_EQ(QApplication::focusWidget(), dayView(20210301));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        } else {
            undo->trigger();
        }
        // The field is edited again with the text, the caret at its end; the
        // journal is not changed until the edit is stored.
        ASSERT_EQ(dayView(20210301)->editingField(), field);
        EXPECT_EQ(QApplication::focusWidget(), editor);
        EXPECT_EQ(editor->text(), typed);
        // A caret at typed.size() with no selection means the text is back ready for more typing,
        // not selected for replacing.
        EXPECT_EQ(editor->textCursor().position(), typed.size());
        EXPECT_FALSE(editor->textCursor().hasSelection());
        EXPECT_EQ(value(20210301, field), stored);
        EXPECT_FALSE(g_dirty);

        // The menu names what its items do: Undo takes the text away again,
        // and there is nothing to redo.
        undo = menuItem(MKUndoManager::kUndoAction);
        // While the field is open, Undo and Redo work on the editor's own typing, which is why the
        // titles lack "in <field>". Redo is off because the reopening left nothing undone in the
        // editor.
        EXPECT_EQ(undo->text(), QStringLiteral("Undo Typing"));
        EXPECT_TRUE(undo->isEnabled());
        QAction* redo = menuItem(MKUndoManager::kRedoAction);
        ASSERT_NE(redo, nullptr);
        EXPECT_EQ(redo->text(), QStringLiteral("Redo"));
        EXPECT_FALSE(redo->isEnabled());
        undo->trigger();
        // Undoing the editor's typing shows the stored text. value_or turns "no value" into the
        // empty text the editor shows.
        EXPECT_EQ(editor->text(), stored.value_or(QString()));
        redo = menuItem(MKUndoManager::kRedoAction);
        EXPECT_EQ(redo->text(), QStringLiteral("Redo Typing"));
        redo->trigger();
        EXPECT_EQ(editor->text(), typed);

        // Return stores it as any typing.
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(dayView(20210301)->editingField(), std::nullopt);
        // Only Return stores the text brought back. From then on it is an ordinary journal change,
        // titled and undone like any typing.
        EXPECT_EQ(value(20210301, field), typed);
        EXPECT_TRUE(g_dirty);
        EXPECT_EQ(undoTitle(), "Undo Typing in " + name);
        MKUndoManager::sharedInstance().undo();
        EXPECT_EQ(value(20210301, field), stored);
    }
}

TEST_F(DayEditing, ReturnAfterEscapeAndUndoStoresTheTextInEveryDayView) {
    // Return with no field edited adds yesterday's entry; after an Undo has
    // given an Escape's text back, the field is edited and Return stores it.
    for (const int32_t mode : {kViewYear, kViewSameDay}) {
        SCOPED_TRACE(mode);
        // Cleared at the start of each pass because the previous pass stored "A hat" in Gifts.
        clearField(20210305, kFieldGifts);
        g_dayIndex = 20210305;
        controller().setView(mode);
        MKUndoManager::sharedInstance().clearUndo();
        // Counted before the edit so the last check can show that Return did not add an entry,
        // which is what Return does when no field is being edited.
        const uint64_t days = dateEntries().count();

        MKCompletionFieldEditor* editor = clickField(20210305, kFieldGifts);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QStringLiteral("A hat"));
        QTest::keyClick(editor, Qt::Key_Escape);
        ASSERT_EQ(QApplication::focusWidget(), dayView(20210305));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // Sent to whatever has the focus after Undo. If Undo had not reopened the field, this
        // Return would reach the day view and add an entry instead of storing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        EXPECT_EQ(value(20210305, kFieldGifts), QStringLiteral("A hat"));
        // Neither the view mode nor the current day may change while the text is stored.
        EXPECT_EQ(g_viewMode, mode);
        EXPECT_EQ(g_dayIndex, 20210305);
        EXPECT_EQ(dateEntries().count(), days);
    }
}

TEST_F(DayEditing, AnniversaryTextThrownAwayByEscapeComesBackWithUndo) {
    MKCompletionFieldEditor* editor = clickField(20210305, kFieldAnniversaries);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Wedding"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(value(20210305, kFieldAnniversaries), std::nullopt);
    // 305 is the last four digits of 20210305. The thrown-away text is neither in the entry nor in
    // the anniversary table.
    EXPECT_FALSE(g_anniversaries.contains(305));
    MKUndoManager::sharedInstance().undo();
    ASSERT_EQ(dayView(20210305)->editingField(), kFieldAnniversaries);
    EXPECT_EQ(editor->text(), QStringLiteral("Wedding"));
    // Reopening the field is itself the Undo, so nothing is left for Redo.
    EXPECT_FALSE(MKUndoManager::sharedInstance().isRedoAvailable());
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(value(20210305, kFieldAnniversaries), QStringLiteral("Wedding"));
}

TEST_F(DayEditing, EscapesTextComesBackStoredWhenItsFieldIsNoLongerShown) {
    MKCompletionFieldEditor* editor = clickField(20210301, kFieldGifts);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Gloves"));
    QTest::keyClick(editor, Qt::Key_Escape);
    // A configuration without Gifts: the text is stored, and Redo takes it away.
    controller().setFieldMask(1u << kFieldBreakfast);
    MKUndoManager::sharedInstance().undo();
    EXPECT_EQ(value(20210301, kFieldGifts), QStringLiteral("Gloves"));
    EXPECT_TRUE(g_dirty);
    MKUndoManager::sharedInstance().redo();
    EXPECT_EQ(value(20210301, kFieldGifts), std::nullopt);
    EXPECT_FALSE(g_dirty);
}

TEST_F(DayEditing, CharactersTheJournalFileCannotHoldNeverEnterAField) {
    // Controls other than tab, line feed and carriage return, unpaired
    // surrogates, U+FFFE and U+FFFF; a pair of surrogates is a character.
    const QString bad = QStringLiteral("a") + QChar(0x01) + QChar(0x1F) + QChar(0xD800) +
                        QStringLiteral("b") + QChar(0xDC00) + QChar(0xFFFE) + QChar(0xFFFF) +
                        QChar(0x0B) + QStringLiteral("c");
    // One character stored as two UTF-16 code units. It must pass through whole, while the lone
    // surrogates in `bad` are dropped.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    const QString clean = QStringLiteral("abc");

    // Keys whose text holds them, one key at a time and several at once.
    MKCompletionFieldEditor* editor = clickField(20210301, kFieldLunch);
    ASSERT_NE(editor, nullptr);
    // Each code unit of `bad` as its own key keeps only "a", "b" and "c". The whole string plus
    // the pair sent as one key keeps "abc" and the pair. The two together give "abcabc" followed
    // by the pair.
    for (const QChar c : bad)
        QTest::sendKeyEvent(QTest::KeyAction::Click, editor, Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
    QTest::sendKeyEvent(QTest::KeyAction::Click, editor, Qt::Key_unknown, bad + pair,
                        Qt::NoModifier);
    EXPECT_EQ(editor->text(), clean + clean + pair);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(value(20210301, kFieldLunch), clean + clean + pair);

    // What an input method commits, typed on the day or into the field.
    PimDayView* view = dayView(20210305);
    view->setFocus();
    view->setFocusField(kFieldPlays);
    QTest::qWait(300); // the key that ended the last edit types nothing for a moment
    // A commit on the day view opens its focus field, Plays, with the filtered text "abc". The
    // commit sent to the editor then adds a second "abc".
    commit(view, bad);
    ASSERT_NE(view->fieldEditor(), nullptr);
    commit(view->fieldEditor(), bad);
    EXPECT_EQ(view->fieldEditor()->text(), clean + clean);
    QTest::keyClick(view->fieldEditor(), Qt::Key_Return);
    EXPECT_EQ(value(20210305, kFieldPlays), clean + clean);

    // Pasted, in a single-line and in a wrapping field; the lines stay.
    for (const int field : {kFieldBreakfast, kFieldEvents}) {
        SCOPED_TRACE(field);
        // The clipboard text ends in a tab, a "d" and the pair. The tab is one of the control
        // characters kept, in the single-line Breakfast field as well as the wrapping Events
        // field.
        QApplication::clipboard()->setText(bad + QStringLiteral("\td") + pair);
        editor = clickField(20210310, field);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(editor->text(), clean + QStringLiteral("\td") + pair);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(value(20210310, field), clean + QStringLiteral("\td") + pair);
    }

    // What the day shows is what is saved.
    controller().saveDocument();
    const QString saved = QString::fromUtf8(ReadFileBytes(journalPath()));
    EXPECT_TRUE(saved.contains(QStringLiteral("abcabc") + pair)) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("<play>abcabc</play>"))) << saved.toStdString();
}

TEST_F(DayEditing, TypingOnADayOpensItsFocusField) {
    // With the focus on the day view and Lunch as its focus field, a key with text opens Lunch and
    // keeps the "T" as the field's first character.
    PimDayView* view = dayView(20210301);
    view->setFocus();
    view->setFocusField(kFieldLunch);
    QTest::keyClicks(view, QStringLiteral("T"));
    ASSERT_NE(view->fieldEditor(), nullptr);
    EXPECT_EQ(view->editingField(), kFieldLunch);
    QTest::keyClick(view->fieldEditor(), Qt::Key_Return);
    EXPECT_EQ(value(20210301, kFieldLunch), QStringLiteral("T"));
    // The key that ended the edit cannot open the field again at once.
    QTest::keyClicks(view, QStringLiteral("x"));
    // The "x" comes right after the Return that ended the edit, so no editor opens for it.
    EXPECT_EQ(view->fieldEditor(), nullptr);
}

TEST_F(DayEditing, TheFirstTypedCharacterOfAnyPlaneOpensASelectedFieldAndIsKept) {
    // A key's text as the keyboard sends it: a character beyond the Basic
    // Multilingual Plane arrives as a surrogate pair.
    const auto typeKey = [](QWidget* target, const QString& text) {
        // Built by hand with key code 0 and only text, so that a character outside the Basic
        // Multilingual Plane arrives as one event carrying both halves of its surrogate pair.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
        QApplication::sendEvent(target, &release);
    };
    // An ASCII letter, a character from the Basic Multilingual Plane beyond ASCII, and two
    // characters that need surrogate pairs.
    for (const QString& typed : {QStringLiteral("a"), QStringLiteral("\u05E9"),
                                 QStringLiteral("\U0001F600"), QStringLiteral("\U0001D11E")}) {
        SCOPED_TRACE(typed.toStdString());
        clearField(20210301, kFieldGifts);
        // The click makes Gifts the day's focus field. Escape then leaves the day view with the
        // keyboard and no edit open, so the next key has to open Gifts itself.
        MKCompletionFieldEditor* editor = clickField(20210301, kFieldGifts);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Escape);
        PimDayView* view = dayView(20210301);
        ASSERT_EQ(QApplication::focusWidget(), view);
        ASSERT_EQ(view->editingField(), std::nullopt);
        typeKey(view, typed);
        ASSERT_EQ(view->editingField(), kFieldGifts);
        EXPECT_EQ(editor->text(), typed);
        // Typed on in the open field, it goes in as typing does.
        typeKey(editor, typed);
        EXPECT_EQ(editor->text(), typed + typed);
        // Tab stores the doubled text and moves on to the next field, whose edit the following
        // Escape ends before the next pass.
        QTest::keyClick(editor, Qt::Key_Tab);
        EXPECT_EQ(value(20210301, kFieldGifts), typed + typed);
        QTest::keyClick(editor, Qt::Key_Escape);
    }
}

TEST_F(DayEditing, TabStoresAndMovesThroughTheGridWrappingAround) {
    MKCompletionFieldEditor* editor = clickField(20210301, kFieldBreakfast);
    ASSERT_NE(editor, nullptr);
    PimDayView* view = dayView(20210301);
    QTest::keyClicks(editor, QStringLiteral("Tea"));
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(value(20210301, kFieldBreakfast), QStringLiteral("Tea"));
    EXPECT_EQ(view->editingField(), kFieldLunch);
    QTest::keyClick(view->fieldEditor(), Qt::Key_Tab);
    EXPECT_EQ(view->editingField(), kFieldDinner);
    // Dinner is the grid's last field: Tab goes round to its first.
    QTest::keyClick(view->fieldEditor(), Qt::Key_Tab);
    // Wrapping from Dinner lands on Date, the grid's first field, and leaves Date recorded as the
    // delayed Tab field. Backtab then goes back across the wrap to Dinner.
    EXPECT_EQ(view->editingField(), kFieldDate);
    EXPECT_EQ(view->delayedTabField(), kFieldDate);
    QTest::keyClick(view->fieldEditor(), Qt::Key_Backtab);
    EXPECT_EQ(view->editingField(), kFieldDinner);
}

TEST_F(DayEditing, AGrowingFieldPushesTheRowsBelowAndTheNextDayDown) {
    PimDayView* first = dayView(20210301);
    PimDayView* next = dayView(20210305);
    ASSERT_NE(next, nullptr);
    const int nextTop = next->y();
    // Lunch's top is measured because Lunch lies below Events in this layout, so it moves down
    // when Events grows.
    const double lunchTop = first->layout().slots[kFieldLunch]->rect.top();
    MKCompletionFieldEditor* editor = clickField(20210301, kFieldEvents);
    ASSERT_NE(editor, nullptr);
    for (const char* line : {"one", "two", "three"}) {
        // Shift+Return puts a line break into the wrapping Events field instead of storing it, so
        // three more lines make the field taller while it is being edited.
        QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(editor, QString::fromLatin1(line));
    }
    EXPECT_GT(next->y(), nextTop);
    EXPECT_GT(first->layout().slots[kFieldLunch]->rect.top(), lunchTop);
    // The next day's view starts right at the bottom of the first, with no gap and no overlap,
    // once the views are laid out again.
    EXPECT_EQ(next->y(), first->y() + first->height());

    // Escape restores the stored text and the field's height.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(value(20210301, kFieldEvents), std::nullopt);
    EXPECT_EQ(next->y(), nextTop);

    // A line break is no part of a single-line field.
    editor = clickField(20210301, kFieldLunch);
    QTest::keyClicks(editor, QStringLiteral("a"));
    // In single-line Lunch the Shift+Return adds nothing, so "a" and "b" join up.
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(editor, QStringLiteral("b"));
    EXPECT_EQ(editor->text(), QStringLiteral("ab"));
}

TEST_F(DayEditing, TypedDateMovesTheEntryUndoably) {
    dateEntries().findDay(20210305)->setValue(QStringLiteral("Soup"), kFieldLunch);
    MKCompletionFieldEditor* editor = clickField(20210305, kFieldDate);
    ASSERT_NE(editor, nullptr);
    // Opening Date selects the whole shown date in the month-first order.
    EXPECT_EQ(selected(editor), QStringLiteral("3/5/2021"));
    // Two-digit year 21 is read as 2021, so the entry with its Lunch moves to 20210307.
    QTest::keyClicks(editor, QStringLiteral("3/7/21"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(dateEntries().findDay(20210305), nullptr);
    EXPECT_EQ(value(20210307, kFieldLunch), QStringLiteral("Soup"));
    // The controller's list of day indexes and the current day follow the moved entry; the Undo
    // below moves both back.
    EXPECT_TRUE(controller().dayIndexes().contains(20210307));
    EXPECT_EQ(g_dayIndex, 20210307);
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Typing in Date"));

    MKUndoManager::sharedInstance().undo();
    EXPECT_EQ(dateEntries().findDay(20210307), nullptr);
    EXPECT_EQ(value(20210305, kFieldLunch), QStringLiteral("Soup"));
    EXPECT_EQ(g_dayIndex, 20210305);
}

TEST_F(DayEditing, BritishDatesReadTheDayFirst) {
    prefs().setBritishDates(true);
    MKCompletionFieldEditor* editor = clickField(20210305, kFieldDate);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(selected(editor), QStringLiteral("5/3/2021"));
    // With British dates "4/3" is day 4 of March. No year is typed, so the current year is used,
    // giving year × 10000 + 304.
    QTest::keyClicks(editor, QStringLiteral("4/3"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_NE(dateEntries().findDay(QDate::currentDate().year() * 10000 + 304), nullptr);
}

// 30 February does not exist; 1899 is refused as not valid; month 13 does not exist; a lone "3" is
// not a date; and 10 March already has an entry.
TEST_F(DayEditing, BadOrTakenDatesAreRefusedWithAnAlert) {
    const struct {
        const char* typed;
        const char* alert;
    } cases[] = {
        {"2/30/2021", "Not a valid date."},    {"3/4/1899", "Not a valid date."},
        {"13/1", "Not a valid date."},         {"3", "Not a valid date."},
        {"3/10/2021", "Date already in use."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        m_alerts.messages.clear();
        MKCompletionFieldEditor* editor = clickField(20210301, kFieldDate);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        // Each refusal shows exactly one alert, keeps the 1 March entry and adds no undo step.
        EXPECT_EQ(m_alerts.messages, QStringList{QString::fromLatin1(c.alert)});
        EXPECT_NE(dateEntries().findDay(20210301), nullptr);
        EXPECT_FALSE(MKUndoManager::sharedInstance().isUndoAvailable());
    }
    // The first explanation is for "2/30/2021". It names the accepted forms and, as an example,
    // shows 1 March in the field's own form.
    EXPECT_TRUE(m_alerts.explanations.front().startsWith(
        QStringLiteral("The date you typed, \"2/30/2021\", is not correct. It should be in the "
                       "form mm/dd/yy, yyyy-mm-dd or as the field shows it (2021 March 1).")));
}

TEST_F(DayEditing, AcronymTipShowsOverTheWordButNotInsideALongerOne) {
    g_acronyms = {{QStringLiteral("UN"), QStringLiteral("United Nations")}};
    prefs().setShowAcronyms(true);
    // "UN" is the only whole, same-case match. "UNESCO" starts with it but is a longer word, and
    // "un" differs in case.
    const QString text = QStringLiteral("UN meeting on UNESCO and un");
    dateEntries().findDay(20210301)->setValue(text, kFieldEvents);
    PimDayView* view = dayView(20210301);
    view->layoutEntry();
    const PimFieldSlot& slot = *view->layout().slots[kFieldEvents];
    ASSERT_EQ(slot.acronyms.size(), 1);

    const QFontMetricsF metrics(prefs().font());
    // The 3-pixel inset on every side is the text area used here. y is the middle of the first
    // line.
    const QRectF inner = slot.rect.adjusted(3, 3, -3, -3);
    const double y = inner.top() + metrics.height() / 2;
    // x is the word's left edge (the advance of the text before it) plus half the width of its
    // first letter, a point inside the word on the first line.
    const auto over = [&](const QString& word) {
        const qsizetype at = text.indexOf(word);
        return QPointF(inner.left() + metrics.horizontalAdvance(text.left(at)) +
                           metrics.horizontalAdvance(word.left(1)) / 2,
                       y);
    };
    EXPECT_EQ(view->acronymToolTipAt(over(QStringLiteral("UN"))), QStringLiteral("United Nations"));
    EXPECT_EQ(view->acronymToolTipAt(over(QStringLiteral("UNESCO"))), std::nullopt);
    EXPECT_EQ(view->acronymToolTipAt(over(QStringLiteral("un"))), std::nullopt);

    const QPoint point = over(QStringLiteral("UN")).toPoint();
    // A real tooltip help event at that point checks that the view's event handling shows the same
    // text that acronymToolTipAt answers.
    QHelpEvent help(QEvent::ToolTip, point, view->mapToGlobal(point));
    QApplication::sendEvent(view, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("United Nations"));
}

TEST_F(DayEditing, SpellingIsUnderlinedWhileTheSettingIsOn) {
    // Skipped rather than failed when no dictionary can be loaded, since underlining then cannot
    // happen.
    if (!SpellChecker::sharedInstance().isAvailable())
        GTEST_SKIP() << "no hunspell dictionary installed";
    prefs().setCheckSpelling(true);
    MKCompletionFieldEditor* editor = clickField(20210301, kFieldEvents);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->continuousSpellChecking());
    QTest::keyClicks(editor, QStringLiteral("a speling test"));
    using Ranges = QList<std::pair<qsizetype, qsizetype>>;
    // One range covering "speling", which begins at index 2 and is 7 characters long.
    EXPECT_EQ(editor->misspelledRanges(), (Ranges{{2, 7}}));
    QTextCursor at = editor->textCursor();
    // Position 4 is inside the misspelled word, so the context menu built there offers "spelling"
    // (without any mnemonic mark) as a suggestion.
    at.setPosition(4);
    const std::unique_ptr<QMenu> menu(editor->createContextMenu(editor->cursorRect(at).center()));
    QStringList titles;
    for (const QAction* action : menu->actions())
        titles.append(QString(action->text()).remove(u'&'));
    EXPECT_TRUE(titles.contains(QStringLiteral("spelling")));

    // Switching it off in the editor removes the underline and is kept.
    editor->setContinuousSpellChecking(false);
    EXPECT_TRUE(editor->misspelledRanges().isEmpty());
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(prefs().checkSpelling());
}

} // namespace

namespace {

TEST_F(DayEditing, CheckMarkFieldsAndTheClearKey) {
    MKCompletionFieldEditor* editor = clickField(20210301, kFieldExercise);
    ASSERT_NE(editor, nullptr);
    // Typing "x" in a check-mark field stores the program's check mark, not the letter.
    QTest::keyClicks(editor, QStringLiteral("x"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(value(20210301, kFieldExercise), g_checkmark);

    dateEntries().findDay(20210301)->setValue(QStringLiteral("Soup"), kFieldLunch);
    dayView(20210301)->layoutEntry();
    editor = clickField(20210301, kFieldLunch);
    ASSERT_NE(editor, nullptr);
    // Clear on the keypad empties the field, and storing empty text removes the value instead of
    // keeping an empty string.
    QTest::keyClick(editor, Qt::Key_Clear, Qt::KeypadModifier);
    EXPECT_TRUE(editor->text().isEmpty());
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(value(20210301, kFieldLunch), std::nullopt);
}

TEST_F(DayEditing, TheCursorShowsWhereTypingGoes) {
    const PimDayView* view = dayView(20210301);
    const auto centre = [view](int slot) {
        return view->layout().slots[size_t(slot)]->rect.center();
    };
    // An I-beam over a text field, an arrow over the picture column and the bitmap cursor over the
    // weather column.
    EXPECT_EQ(view->cursorAt(centre(kFieldLunch)).shape(), Qt::IBeamCursor);
    EXPECT_EQ(view->cursorAt(centre(kSlotPictureColumn)).shape(), Qt::ArrowCursor);
    EXPECT_EQ(view->cursorAt(centre(kSlotWeatherColumn)).shape(), Qt::BitmapCursor);
    // With a movie database the Movies field shows the arrow instead of the I-beam; the view is
    // laid out again so the flag takes effect.
    g_haveMovieDatabase = true;
    dayView(20210301)->layoutEntry();
    EXPECT_EQ(view->cursorAt(centre(kFieldMovies)).shape(), Qt::ArrowCursor);
}

TEST_F(DayEditing, PageDownWhileEditingScrollsTheList) {
    // Ten more days, 11 to 20 March, make a list long enough to scroll; it starts at position 0.
    for (int day = 11; day <= 20; ++day)
        dateEntries().insert(std::make_unique<PimDateEntry>(20210300 + day));
    controller().setView(kViewYear);
    PimScrollView* list = controller().window()->scrollView();
    ASSERT_EQ(list->position(true), 0u);
    MKCompletionFieldEditor* editor = clickField(20210301, kFieldLunch);
    ASSERT_NE(editor, nullptr);
    // Page Down sent to the open editor scrolls the list instead of moving the caret.
    QTest::keyClick(editor, Qt::Key_PageDown);
    EXPECT_GT(list->position(true), 0u);
}

TEST_F(DayEditing, AnEditScrolledFarOutOfSightKeepsItsDayView) {
    // Days 11 to 31 March bring the list to 24 entries, enough for scrolling to position 20 to
    // take 1 March far out of sight.
    for (int day = 11; day <= 31; ++day)
        dateEntries().insert(std::make_unique<PimDateEntry>(20210300 + day));
    controller().setView(kViewYear);
    PimScrollView* list = controller().window()->scrollView();
    PimDayView* view = dayView(20210301);
    MKCompletionFieldEditor* editor = clickField(20210301, kFieldLunch);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Soup"));
    list->scrollTo(20, true);
    ASSERT_EQ(list->position(true), 20u);
    // The other days' views went to the days now in sight; the edited one
    // stays with its day, out of sight, and its edit goes on.
    EXPECT_EQ(dayView(20210301), view);
    EXPECT_EQ(view->editingField(), kFieldLunch);
    // The edited view keeps its day and its edit even though it lies outside the container's
    // visible rectangle. 5 March, also out of sight, has no view at all.
    EXPECT_FALSE(view->geometry().intersects(list->containerView()->rect()));
    EXPECT_EQ(dayView(20210305), nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(value(20210301, kFieldLunch), QStringLiteral("Soup"));
}

TEST_F(DayEditing, AFieldChangedElsewhereShowsInItsDay) {
    dateEntries().findDay(20210301)->setValue(QStringLiteral("Home Town"), kFieldHome);
    // Copying Home from 1 March to 5 March through the controller updates 5 March's view with no
    // explicit layoutEntry.
    ASSERT_TRUE(controller().copyField(kFieldHome, 20210305, true, false));
    EXPECT_EQ(dayView(20210305)->layout().slots[kFieldHome]->text, QStringLiteral("Home Town"));
}

TEST_F(DayEditing, AnAnniversaryShowsInEveryYearAndTabLandsAfterIt) {
    dateEntries().insert(std::make_unique<PimDateEntry>(20200301));
    g_dayIndex = 20210301;
    controller().setView(kViewSameDay);
    PimDayView* thisYear = dayView(20210301);
    PimDayView* lastYear = dayView(20200301);
    ASSERT_NE(lastYear, nullptr);
    MKCompletionFieldEditor* editor = clickField(20210301, kFieldAnniversaries);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Wedding"));
    QTest::keyClick(editor, Qt::Key_Tab);
    // Tab leaves Anniversaries for Project1, the next field in the grid.
    EXPECT_EQ(thisYear->editingField(), kFieldProject1);
    // The other year's view shows the anniversary only once the queued notifications are
    // delivered. That delivery must neither end nor move the Project1 edit, and it must leave no
    // delayed Tab field.
    NotificationQueue::defaultQueue().flush();
    EXPECT_EQ(lastYear->layout().slots[kFieldAnniversaries]->text, QStringLiteral("Wedding"));
    EXPECT_EQ(thisYear->editingField(), kFieldProject1);
    EXPECT_EQ(thisYear->delayedTabField(), kNoFocusField);
}

TEST_F(DayEditing, AnEditEndedAfterATabIntoAnniversariesLeavesThemAlone) {
    showSameDayOfTwoYears();
    // Two passes: one leaves Anniversaries by clicking Lunch, the other by Return. Both must store
    // "Grandma" for both years and then let Lunch be edited normally.
    for (const bool byClick : {true, false}) {
        SCOPED_TRACE(byClick ? "ended by a click on Lunch" : "ended by Return");
        MKCompletionFieldEditor* editor = tabInto(20210301, kFieldAnniversaries);
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(dayView(20210301)->editingField(), kFieldAnniversaries);
        QTest::keyClicks(editor, QStringLiteral("Grandma"));
        if (!byClick) {
            QTest::keyClick(editor, Qt::Key_Return);
            NotificationQueue::defaultQueue().flush();
            // The Return ended the edit: nothing opens again by itself.
            EXPECT_EQ(dayView(20210301)->editingField(), std::nullopt);
        }
        editor = clickField(20210301, kFieldLunch);
        ASSERT_NE(editor, nullptr);
        // The flush after the click delivers the anniversary notifications. The edit must still be
        // on Lunch afterwards, not moved back to Anniversaries.
        NotificationQueue::defaultQueue().flush();
        EXPECT_EQ(dayView(20210301)->editingField(), kFieldLunch);
        QTest::keyClicks(editor, QStringLiteral("Soup"));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(value(20210301, kFieldLunch), QStringLiteral("Soup"));
        EXPECT_EQ(value(20210301, kFieldAnniversaries), QStringLiteral("Grandma"));
        EXPECT_EQ(value(20200301, kFieldAnniversaries), QStringLiteral("Grandma"));
        // Both fields are cleared so the second pass starts with the same empty entry.
        clearField(20210301, kFieldLunch);
        clearField(20210301, kFieldAnniversaries);
    }
}

TEST_F(DayEditing, TypingGoesOnWhileATabOutOfAnniversariesLands) {
    showSameDayOfTwoYears();
    MKCompletionFieldEditor* editor = clickField(20210301, kFieldAnniversaries);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Wedding"));
    QTest::keyClick(editor, Qt::Key_Tab);
    PimDayView* view = dayView(20210301);
    ASSERT_EQ(view->editingField(), kFieldProject1);
    // "Ro" is typed before the queued notifications are delivered and "of" after, so the editor
    // must keep its text and its place across the delivery.
    QTest::keyClicks(editor, QStringLiteral("Ro"));
    NotificationQueue::defaultQueue().flush();
    QTest::keyClicks(editor, QStringLiteral("of"));
    // The editor has moved to the Project1 cell's text rectangle, not stayed over Anniversaries.
    EXPECT_EQ(editor->geometry(),
              CellTextRect(view->layout().slots[kFieldProject1]->rect).toAlignedRect());
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(value(20210301, kFieldProject1), QStringLiteral("Roof"));
}

TEST_F(DayEditing, ControlBackspaceInAFieldDeletesAWordAndNeverTheDay) {
    // With the delete query suppressed, a Ctrl+Backspace that reached the day would delete the
    // entry without an alert. The entry checks below would then fail.
    Defaults::standard().setBool(DirectPrefKey(PimDirectPref::SuppressDeleteQuery), true);
    MKCompletionFieldEditor* editor = clickField(20210305, kFieldLunch);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("hot tomato soup"));
    // Ctrl+Backspace deletes the word before the caret, "soup". Home then Ctrl+Delete deletes the
    // word after it, "hot ".
    QTest::keyClick(editor, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("hot tomato "));
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("tomato "));
    ASSERT_NE(dateEntries().findDay(20210305), nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(value(20210305, kFieldLunch), QStringLiteral("tomato "));

    // The search field is a text field too.
    QLineEdit* search = controller().window()->searchField();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("soup tea"));
    QTest::keyClick(search, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(search->text(), QStringLiteral("soup "));
    ASSERT_NE(dateEntries().findDay(20210305), nullptr);
    EXPECT_TRUE(m_alerts.messages.isEmpty());
    search->clear();
    // Searching for empty text after clearing the field leaves no search in effect for the last
    // step.
    controller().findQuick(QString());

    // With no field being edited the key is Delete Entry's.
    QTest::keyClick(dayView(20210305), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(dateEntries().findDay(20210305), nullptr);
}

TEST_F(DayEditing, AnEditedFieldKeepsEveryCharacterOfItsText) {
    const struct {
        const char* name;
        int field;
        QString stored;
    } cases[] = {
        {"no-break space", kFieldLunch, QStringLiteral("10\u00A0km")},
        {"line separator", kFieldEvents, QStringLiteral("rain\u2028sun")},
        {"paragraph separator", kFieldEvents, QStringLiteral("rain\u2029sun")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dateEntries().findDay(20210301)->setValue(c.stored, c.field);
        dayView(20210301)->layoutEntry();
        MKCompletionFieldEditor* editor = clickField(20210301, c.field);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, QStringLiteral(" run"));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(value(20210301, c.field), c.stored + QStringLiteral(" run"));
    }
}

TEST_F(DayEditing, TextFromAnInputMethodCompletesAndGetsSmartQuotes) {
    g_foodAutoCompleteStrings = {QStringLiteral("Spaghetti")};
    prefs().setSubstituteQuotes(true);
    MKCompletionFieldEditor* editor = clickField(20210301, kFieldLunch);
    ASSERT_NE(editor, nullptr);
    // A committed "S" completes like a typed one: Spaghetti with its rest selected.
    commit(editor, QStringLiteral("S"));
    EXPECT_EQ(editor->text(), QStringLiteral("Spaghetti"));
    EXPECT_EQ(selected(editor), QStringLiteral("paghetti"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(value(20210301, kFieldLunch), QStringLiteral("Spaghetti"));

    editor = clickField(20210301, kFieldEvents);
    ASSERT_NE(editor, nullptr);
    // With smart quotes on, committed quotes around "Hi" become an opening and a closing curly
    // quote.
    for (const QString& key : {QStringLiteral("\""), QStringLiteral("Hi"), QStringLiteral("\"")})
        commit(editor, key);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(value(20210301, kFieldEvents), QStringLiteral("\u201CHi\u201D"));

    // Committed on the day itself, it opens the focus field as a key does.
    PimDayView* view = dayView(20210305);
    view->setFocus();
    view->setFocusField(kFieldDinner);
    // A commit on the day view opens Dinner, its focus field, and the committed character becomes
    // the field's text.
    commit(view, QStringLiteral("\u00C9"));
    ASSERT_NE(view->fieldEditor(), nullptr);
    EXPECT_EQ(view->editingField(), kFieldDinner);
    EXPECT_EQ(view->fieldEditor()->text(), QStringLiteral("\u00C9"));
}

TEST_F(DayEditing, TheFocusStaysOnAStoredFieldAndTabGoesOnFromThere) {
    MKCompletionFieldEditor* editor = clickField(20210301, kFieldBreakfast);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Tea"));
    QTest::keyClick(editor, Qt::Key_Return);
    PimDayView* view = dayView(20210301);
    // After Return the stored field stays the day's focus field, so Tab on the day view opens the
    // field after it.
    EXPECT_EQ(view->focusField(), kFieldBreakfast);
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(view->editingField(), kFieldLunch);
}

TEST_F(DayEditing, UndoWhileEditingTakesBackTheFieldsOwnTypingFirst) {
    MKCompletionFieldEditor* editor = clickField(20210301, kFieldLunch);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Soup"));
    QTest::keyClick(editor, Qt::Key_Return);
    editor = clickField(20210301, kFieldDinner);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Pie"));

    QAction* undo = menuItem(MKUndoManager::kUndoAction);
    ASSERT_NE(undo, nullptr);
    // While Dinner is open, Undo first works on Dinner's own typing, "Pie", and the stored Lunch
    // is left alone.
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Typing"));
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(editor->text(), QString());
    EXPECT_EQ(dayView(20210301)->editingField(), kFieldDinner);
    EXPECT_EQ(value(20210301, kFieldLunch), QStringLiteral("Soup"));

    QAction* redo = menuItem(MKUndoManager::kRedoAction);
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(redo->text(), QStringLiteral("Redo Typing"));
    redo->trigger();
    EXPECT_EQ(editor->text(), QStringLiteral("Pie"));
    // After Redo, Ctrl+Z in the editor also undoes the editor's own typing first.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QString());

    // With nothing of its own left to undo, Undo (and its key) is the journal's.
    undo = menuItem(MKUndoManager::kUndoAction);
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Typing in Lunch"));
    // With the editor's typing all undone, the menu and Ctrl+Z turn to the journal. Lunch's "Soup"
    // is undone, and Dinner, never stored, stays empty.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(value(20210301, kFieldLunch), std::nullopt);
    EXPECT_EQ(value(20210301, kFieldDinner), std::nullopt);
}

TEST_F(DayEditing, TheFieldEditorShowsTheTypedTextOnOneLineOfTheWholeField) {
    const struct {
        const char* name;
        int field;
        bool byTab; // reached by Tab from the field before it, else clicked
        const char* typed;
    } cases[] = {
        {"Lunch after Tab", kFieldLunch, true, "ab cd ef"},
        {"Date clicked", kFieldDate, false, "12/25/2021"},
        {"Events after Tab", kFieldEvents, true, "ab cd ef"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PimDayView* view = dayView(20210301);
        // Lunch and Events are reached by Tab and Date by a click, so both ways of opening have to
        // size the editor the same way.
        MKCompletionFieldEditor* editor =
            c.byTab ? tabInto(20210301, c.field) : clickField(20210301, c.field);
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(view->editingField(), c.field);
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        // The editor fills the cell's text rectangle, and its viewport is as large as the editor,
        // so no frame or margin takes room from the text.
        EXPECT_EQ(editor->geometry(),
                  CellTextRect(view->layout().slots[size_t(c.field)]->rect).toAlignedRect());
        EXPECT_EQ(editor->viewport()->size(), editor->size());
        // Every character of the short text shows: one line, nothing scrolled away.
        EXPECT_EQ(editor->document()->firstBlock().layout()->lineCount(), 1);
        QTextCursor at = editor->textCursor();
        at.setPosition(0);
        EXPECT_TRUE(editor->viewport()->rect().contains(editor->cursorRect(at).center()));
        at.movePosition(QTextCursor::End);
        EXPECT_TRUE(editor->viewport()->rect().contains(editor->cursorRect(at).center()));
        QTest::keyClick(editor, Qt::Key_Escape);
    }
}

TEST_F(DayEditing, AfterDeleteEntryTheDaysHaveTheKeyboardAndSaveWorks) {
    // The queued answer 0 is given to the delete query that Ctrl+Backspace raises below.
    m_alerts.answers = {0};
    // The third day lies below the window's fold in larger fonts.
    controller().showDay(20210310);
    MKCompletionFieldEditor* editor = clickField(20210310, kFieldLunch);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    QTest::keyClick(dayView(20210310), Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_EQ(m_alerts.messages, QStringList{"Delete date entry?"});
    EXPECT_EQ(dateEntries().findDay(20210310), nullptr);
    ASSERT_TRUE(g_dirty);
    EXPECT_TRUE(QTest::qWaitForWindowActive(controller().window()));
    ASSERT_NE(controller().currentDayView(), nullptr);
    // After the deletion the current day view must have the keyboard, so Ctrl+S is sent to it and
    // has to save.
    ASSERT_EQ(QApplication::focusWidget(), controller().currentDayView());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(g_dirty);
    // The saved file no longer contains the deleted day's index.
    EXPECT_FALSE(ReadFileBytes(journalPath()).contains("20210310"));

    // From the search field too.
    controller().addEntryForDay(20210311);
    ASSERT_TRUE(g_dirty);
    controller().window()->searchField()->setFocus();
    QTest::keyClick(controller().window()->searchField(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(g_dirty);
}

} // namespace

namespace {

// The action of that title (read without its mnemonic mark) in `menu` or
// one of its submenus, or null.
QAction* switchInMenu(QMenu* menu, const QString& title) {
    // Searches depth first, the menu's own items before each submenu's, and answers the first
    // action whose text matches once its '&' marks are removed.
    for (QAction* action : menu->actions()) {
        if (QString(action->text()).remove(u'&') == title)
            return action;
        if (QMenu* sub = action->menu()) {
            if (QAction* found = switchInMenu(sub, title))
                return found;
        }
    }
    // Null when no item of the menu or any of its submenus matches.
    return nullptr;
}

} // namespace

// A switch the person turns in the field's menu is theirs, stored when the
// edit ends; the switches left alone are not.
TEST_F(DayEditing, ASwitchTurnedInTheFieldsMenuIsStoredWhenTheEditEnds) {
    MKCompletionFieldEditor* editor = clickField(20210301, kFieldLunch);
    ASSERT_NE(editor, nullptr);
    // The starting value is read so the check works whichever value the preference had before.
    const bool dashes = prefs().substituteDashes();
    const std::unique_ptr<QMenu> menu(editor->createContextMenu(QPoint()));
    QAction* smartDashes = switchInMenu(menu.get(), QStringLiteral("Smart Dashes"));
    ASSERT_NE(smartDashes, nullptr);
    // Triggering the menu action turns the switch. It is stored, and marked as chosen, only when
    // the edit ends.
    smartDashes->trigger();
    QTest::keyClicks(editor, QStringLiteral("Soup"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(value(20210301, kFieldLunch), QStringLiteral("Soup"));
    EXPECT_EQ(prefs().substituteDashes(), !dashes);
    EXPECT_TRUE(prefs().isChosen(PimPref::SubstituteDashes));
    // Switches from the same menu that were not touched must not be marked as chosen.
    for (const PimPref pref :
         {PimPref::SmartEdit, PimPref::SubstituteQuotes, PimPref::AutoTextReplacement})
        EXPECT_FALSE(prefs().isChosen(pref)) << PrefKey(pref).toStdString();
}
