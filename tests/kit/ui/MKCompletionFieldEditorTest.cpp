/*
 * Tests MKCompletionFieldEditor: its table of one editor per window, typing ahead and the
 * completion list driven by a delegate, which keys go to the delegate and which to the view
 * behind, quote and dash substitution, smart insert and delete, spell checking and its context
 * menu, and how text comes back through setting, typing, pasting, undo and redo. The FieldEditor
 * fixture takes the window's editor from the table and puts it inside a KeyCatcher, so keys the
 * editor passes on are noted there. It plugs in a WordsDelegate whose textDidChange asks for
 * typing ahead or the list at each change. TearDown detaches the delegate and resets the editor's
 * class-wide state and the shared SpellChecker, so nothing carries into the next test; the
 * spelling tests skip when no dictionary is found.
 */
#include "fields/MKCompletionFieldEditor.h"

#include "MKMnemonics.h"
#include "SpellChecker.h"
#include "TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QGlyphRun>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Offers the words of `words` that begin with the editor's whole text,
// typed ahead or listed, and notes the commands and the end of the edit.
class WordsDelegate : public MKFieldEditorDelegate {
public:
    // "Sp" matches Spaghetti and Spinach; "S" matches the same two, since Pasta begins with P.
    QStringList words{QStringLiteral("Pasta"), QStringLiteral("Spaghetti"),
                      QStringLiteral("Spinach")};
    bool list = false; // complete() rather than typeAhead()
    QStringList commands;
    int ended = 0;
    int changes = 0;

    // Each proposal is the tail of a matching word from text.size() - length: with "Sp" and a
    // length of 2 that is mid(0), the whole word "Spaghetti". An index of 0 picks the first match,
    // and no match gives nullopt.
    std::optional<QStringList> completions(MKCompletionFieldEditor& editor, qsizetype,
                                           qsizetype length, int* index) override {
        const QString text = editor.text();
        QStringList found;
        for (const QString& word : words) {
            if (word.startsWith(text, Qt::CaseInsensitive))
                found.append(word.mid(text.size() - length));
        }
        *index = 0;
        return found.isEmpty() ? std::nullopt : std::optional<QStringList>(found);
    }
    void textDidChange(MKCompletionFieldEditor& editor) override {
        ++changes;
        // Called after every change, so every typed character asks for completion again.
        list ? editor.complete() : editor.typeAhead();
    }
    void textDidEndEditing(MKCompletionFieldEditor&) override { ++ended; }
    bool doCommand(MKCompletionFieldEditor&, const QString& command) override {
        commands.append(command);
        // False only for insertNewline:, the one command this delegate leaves unhandled.
        return command != QLatin1String("insertNewline:");
    }
};

// Notes the keys that reach the view behind the editor.
class KeyCatcher : public QWidget {
public:
    QList<int> keys;

protected:
    // The base is not called, so each key that reaches here stops here once noted.
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

class FieldEditor : public ::testing::Test {
protected:
    void SetUp() override {
        m_window.resize(400, 200);
        m_editor = MKCompletionFieldEditor::completionFieldEditorForWindow(&m_window);
        // Parented to the catcher, so key events the editor ignores travel up to it.
        m_editor->setParent(&m_behind);
        m_behind.setParent(&m_window);
        m_editor->setGeometry(0, 0, 300, 30);
        m_window.show();
        m_editor->show();
        m_editor->setTextDelegate(&m_delegate);
        m_editor->setFocus();
    }
    void TearDown() override {
        m_editor->setTextDelegate(nullptr);
        // Clears the class-wide table of editors, which the next test would otherwise reuse.
        MKCompletionFieldEditor::resetState();
        SpellChecker::sharedInstance().resetState();
    }
    QString selected() const { return m_editor->textCursor().selectedText(); }
    // The item of the editor's context menu named `name` (Qt's object names
    // of the standard items), triggered.
    void triggerMenuItem(const QString& name) {
        // The menu is owned here and deleted at the end; when several items share a name, the last
        // one found is triggered.
        const std::unique_ptr<QMenu> menu(m_editor->createContextMenu(QPoint(1, 1)));
        QAction* found = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->objectName() == name)
                found = action;
        }
        ASSERT_NE(found, nullptr) << name.toStdString();
        ASSERT_TRUE(found->isEnabled()) << name.toStdString();
        found->trigger();
    }
    void commit(const QString& text) {
        // A commit with no composition string, as an input method sends when it finishes a
        // character.
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(m_editor, &event);
    }

    QWidget m_window;
    KeyCatcher m_behind;
    WordsDelegate m_delegate;
    MKCompletionFieldEditor* m_editor = nullptr;
};

// Uses no fixture, so it resets the table itself at the end.
TEST(FieldEditorTable, EachWindowHasOneEditorOfItsOwn) {
    QWidget first;
    QWidget second;
    MKCompletionFieldEditor* editor =
        MKCompletionFieldEditor::completionFieldEditorForWindow(&first);
    EXPECT_EQ(MKCompletionFieldEditor::completionFieldEditorForWindow(&first), editor);
    EXPECT_NE(MKCompletionFieldEditor::completionFieldEditorForWindow(&second), editor);
    MKCompletionFieldEditor::releaseCompletionFieldEditorForWindow(&first);
    // A released window asked again still gets an editor.
    EXPECT_NE(MKCompletionFieldEditor::completionFieldEditorForWindow(&first), nullptr);
    MKCompletionFieldEditor::resetState();
}

// "Sp" matches Spaghetti first; the rest, "aghetti", is left selected so the next key replaces it.
// "i" then gives "Spi", which only Spinach matches, with "nach" selected.
TEST_F(FieldEditor, TypingAheadProposesTheRestSelected) {
    QTest::keyClicks(m_editor, QStringLiteral("Sp"));
    EXPECT_EQ(m_editor->text(), QStringLiteral("Spaghetti"));
    EXPECT_EQ(selected(), QStringLiteral("aghetti"));
    // Typing on replaces the proposal.
    QTest::keyClick(m_editor, Qt::Key_I);
    EXPECT_EQ(m_editor->text(), QStringLiteral("Spinach"));
    EXPECT_EQ(selected(), QStringLiteral("nach"));
}

TEST_F(FieldEditor, DeletingOrMovingNeverCompletes) {
    QTest::keyClicks(m_editor, QStringLiteral("Sp"));
    // The first Backspace removes only the selected proposal; the second removes the "p".
    QTest::keyClick(m_editor, Qt::Key_Backspace);
    EXPECT_EQ(m_editor->text(), QStringLiteral("Sp"));
    QTest::keyClick(m_editor, Qt::Key_Backspace);
    EXPECT_EQ(m_editor->text(), QStringLiteral("S"));
    // After a deletion completion is off, so an explicit typeAhead leaves "S" as it is.
    EXPECT_FALSE(m_editor->allowCompletion());
    m_editor->typeAhead();
    EXPECT_EQ(m_editor->text(), QStringLiteral("S"));
}

TEST_F(FieldEditor, TypeAheadWantsTheCaretAtTheEndAndTwoCharacters) {
    m_delegate.words = {QStringLiteral("Sx"), QStringLiteral("Pasta")};
    QTest::keyClicks(m_editor, QStringLiteral("S"));
    EXPECT_EQ(m_editor->text(), QStringLiteral("Sx"));
    m_editor->setText(QStringLiteral("Pa"));
    // The caret goes to the start, so the typed P lands before "Pa" and not at the end.
    m_editor->moveCursor(QTextCursor::Start);
    QTest::keyClicks(m_editor, QStringLiteral("P"));
    EXPECT_EQ(m_editor->text(), QStringLiteral("PPa"));
    // "Sx" less its first character is one character: not typed ahead.
    m_delegate.words = {QStringLiteral("Sx")};
    m_editor->setText(QString());
    QTest::keyClicks(m_editor, QStringLiteral("Sx"));
    EXPECT_EQ(m_editor->text(), QStringLiteral("Sx"));
    EXPECT_TRUE(selected().isEmpty());
}

// In list mode "S" lists Spaghetti and Spinach, row 0 current. PageDown moves the list without
// reaching the view behind, and Return takes row 1 and closes the list without ending the edit.
TEST_F(FieldEditor, TheListMovesWithPageDownAndReturnAcceptsItsChoice) {
    m_delegate.list = true;
    QTest::keyClicks(m_editor, QStringLiteral("S"));
    ASSERT_TRUE(m_editor->isCompletionListVisible());
    QListWidget* list = m_editor->completionList();
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 0);
    QTest::keyClick(m_editor, Qt::Key_PageDown);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(m_behind.keys.isEmpty());
    QTest::keyClick(m_editor, Qt::Key_Return);
    EXPECT_FALSE(m_editor->isCompletionListVisible());
    EXPECT_EQ(m_editor->text(), QStringLiteral("Spinach"));
    EXPECT_EQ(m_delegate.ended, 0);
    // Return without the list ends the edit.
    QTest::keyClick(m_editor, Qt::Key_Return);
    EXPECT_EQ(m_delegate.ended, 1);
}

TEST_F(FieldEditor, RightArrowLeavesTheListWithoutChoosing) {
    m_delegate.list = true;
    QTest::keyClicks(m_editor, QStringLiteral("Sp"));
    ASSERT_TRUE(m_editor->isCompletionListVisible());
    // Right closes the list; since list mode never typed ahead, the text is just what was typed.
    QTest::keyClick(m_editor, Qt::Key_Right);
    EXPECT_FALSE(m_editor->isCompletionListVisible());
    EXPECT_EQ(m_editor->text(), QStringLiteral("Sp"));
}

// Each key is sent to the delegate as exactly one command, with Shift+Return as insertLineBreak:.
TEST_F(FieldEditor, KeysGoToTheDelegateOrTheViewBehind) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* command;
    } cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, "insertTab:"},
        {Qt::Key_Backtab, Qt::ShiftModifier, "insertBacktab:"},
        {Qt::Key_Escape, Qt::NoModifier, "cancelOperation:"},
        {Qt::Key_Clear, Qt::KeypadModifier, "clearField:"},
        {Qt::Key_Return, Qt::ShiftModifier, "insertLineBreak:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        m_delegate.commands.clear();
        QTest::keyClick(m_editor, c.key, c.modifiers);
        EXPECT_EQ(m_delegate.commands, QStringList{QString::fromLatin1(c.command)});
    }
    // (The Shift presses above went to the view behind too.)
    m_behind.keys.clear();
    // Without a list open, the page keys go on to the view behind, while Home and End move the
    // caret within "two words", to 0 and to 9.
    QTest::keyClick(m_editor, Qt::Key_PageDown);
    QTest::keyClick(m_editor, Qt::Key_PageUp);
    EXPECT_EQ(m_behind.keys, (QList<int>{Qt::Key_PageDown, Qt::Key_PageUp}));
    m_editor->setText(QStringLiteral("two words"));
    QTest::keyClick(m_editor, Qt::Key_Home);
    EXPECT_EQ(m_editor->textCursor().position(), 0);
    QTest::keyClick(m_editor, Qt::Key_End);
    EXPECT_EQ(m_editor->textCursor().position(), 9);
}

TEST_F(FieldEditor, SubstitutesQuotesAndDashesAsTyped) {
    m_delegate.words.clear();
    m_editor->setAutomaticQuoteSubstitution(true);
    m_editor->setAutomaticDashSubstitution(true);
    // A straight quote opens or closes by where it stands, the apostrophe becomes a right single
    // quote, and "--" becomes one em dash.
    QTest::keyClicks(m_editor, QStringLiteral("\"it's\" a--b"));
    EXPECT_EQ(m_editor->text(), QString::fromUtf8("\u201Cit\u2019s\u201D a\u2014b"));
    m_editor->setText(QString());
    m_editor->setAutomaticQuoteSubstitution(false);
    m_editor->setAutomaticDashSubstitution(false);
    QTest::keyClicks(m_editor, QStringLiteral("\"a--b\""));
    EXPECT_EQ(m_editor->text(), QStringLiteral("\"a--b\""));
}

TEST_F(FieldEditor, SmartDeleteTakesABlankAlongWithAWord) {
    m_delegate.words.clear();
    m_editor->setSmartInsertDelete(true);
    m_editor->setText(QStringLiteral("one two three"));
    QTextCursor cursor = m_editor->textCursor();
    // Selects "two", characters 4 to 7 of "one two three"; with smart delete on, one of the blanks
    // around it goes too.
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
    QTest::keyClick(m_editor, Qt::Key_Backspace);
    EXPECT_EQ(m_editor->text(), QStringLiteral("one three"));
    m_editor->setSmartInsertDelete(false);
    m_editor->setText(QStringLiteral("one two three"));
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
    QTest::keyClick(m_editor, Qt::Key_Backspace);
    EXPECT_EQ(m_editor->text(), QStringLiteral("one  three"));
}

// Pastes between `before` and `after` and checks where a blank is added: between two words of
// scripts that use blanks, but not next to Han, kana, Thai, Lao, Khmer or Myanmar text. The plane
// 1 and plane 2 rows check that a surrogate pair is judged as one character.
TEST_F(FieldEditor, SmartPasteSpacesOnlyWordsOfScriptsWrittenWithBlanks) {
    m_delegate.words.clear();
    m_editor->setSmartInsertDelete(true);
    const struct {
        const char16_t* before;
        const char16_t* after;
        const char16_t* pasted;
        const char16_t* result;
    } cases[] = {
        {u"hello", u"", u"world", u"hello world"},
        {u"hello", u"world", u"big", u"hello big world"},
        {u"日本", u"", u"東京", u"日本東京"}, // Han
        {u"日本", u"東京", u"の", u"日本の東京"},
        {u"ラーメン", u"", u"屋", u"ラーメン屋"},
        {u"Tokyo", u"", u"東京", u"Tokyo東京"},
        {u"東京", u"", u"Tower", u"東京Tower"},
        {u"สวัสดี", u"", u"ครับ", u"สวัสดีครับ"},    // Thai
        {u"ກາ", u"", u"ນາ", u"ການາ"},          // Lao
        {u"កា", u"", u"នា", u"កានា"},          // Khmer
        {u"ကာ", u"", u"နာ", u"ကာနာ"},          // Myanmar
        {u"𠮟", u"", u"𠮷", u"𠮟𠮷"},          // Han, plane 2
        {u"שלום", u"", u"עולם", u"שלום עולם"}, // Hebrew takes the blank
        {u"𐐷", u"", u"x", u"𐐷 x"},             // Deseret, plane 1
    };
    for (const auto& c : cases) {
        const QString before = QString::fromUtf16(c.before);
        SCOPED_TRACE(before.toStdString() + " + " + QString::fromUtf16(c.pasted).toStdString());
        m_editor->setText(before + QString::fromUtf16(c.after));
        QTextCursor cursor = m_editor->textCursor();
        // A size in UTF-16 units, so a character outside the BMP counts as two.
        cursor.setPosition(int(before.size()));
        m_editor->setTextCursor(cursor);
        QApplication::clipboard()->setText(QString::fromUtf16(c.pasted));
        m_editor->paste();
        EXPECT_EQ(m_editor->text(), QString::fromUtf16(c.result));
    }
}

// Proposes every word of its list whatever is typed.
class FixedListDelegate : public MKFieldEditorDelegate {
public:
    QStringList words;
    // Ignores the text and the range; every call proposes the whole list.
    std::optional<QStringList> completions(MKCompletionFieldEditor&, qsizetype, qsizetype,
                                           int* index) override {
        *index = 0;
        return words;
    }
    void textDidChange(MKCompletionFieldEditor& editor) override { editor.complete(); }
};

// The German locale orders case-insensitively and puts accented letters with their base letters,
// so "apfel" comes first and "Zoo" last. The default locale is put back right after typing, since
// the list is built as the text changes.
TEST_F(FieldEditor, TheListIsInTheOrderOfTheUsersLanguage) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    FixedListDelegate delegate;
    delegate.words = {QStringLiteral("Zoo"),  QStringLiteral("Ärzte"), QStringLiteral("Éclair"),
                      QStringLiteral("ÖPNV"), QStringLiteral("Über"),  QStringLiteral("apfel")};
    m_editor->setTextDelegate(&delegate);
    QTest::keyClicks(m_editor, QStringLiteral("x"));
    QLocale::setDefault(before);
    ASSERT_TRUE(m_editor->isCompletionListVisible());
    QStringList shown;
    for (int row = 0; row < m_editor->completionList()->count(); ++row)
        shown.append(m_editor->completionList()->item(row)->text());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("apfel"), QStringLiteral("Ärzte"),
                                  QStringLiteral("Éclair"), QStringLiteral("ÖPNV"),
                                  QStringLiteral("Über"), QStringLiteral("Zoo")}));
    // The delegate's choice counts in the order shown: its first proposal
    // is the first row, the one Return takes.
    EXPECT_EQ(m_editor->completionList()->currentRow(), 0);
    QTest::keyClick(m_editor, Qt::Key_Return);
    EXPECT_EQ(m_editor->text(), QStringLiteral("apfel"));
    // The fixture's delegate goes back in before the local one is destroyed, so the editor never
    // holds a pointer to it afterwards.
    m_editor->setTextDelegate(&m_delegate);
}

TEST_F(FieldEditor, MisspelledWordsAreUnderlinedWhileCheckingIsOn) {
    if (!SpellChecker::sharedInstance().isAvailable())
        GTEST_SKIP() << "no hunspell dictionary installed";
    m_delegate.words.clear();
    m_editor->setContinuousSpellChecking(true);
    m_editor->setText(QStringLiteral("a speling test"));
    using Ranges = QList<std::pair<qsizetype, qsizetype>>;
    // Ranges are (start, length): "speling" starts at 2 and is 7 characters long.
    EXPECT_EQ(m_editor->misspelledRanges(), (Ranges{{2, 7}}));

    QTextCursor at = m_editor->textCursor();
    at.setPosition(4);
    const std::unique_ptr<QMenu> menu(
        m_editor->createContextMenu(m_editor->cursorRect(at).center()));
    QStringList titles;
    for (const QAction* action : menu->actions())
        titles.append(QString(action->text()).remove(u'&'));
    EXPECT_TRUE(titles.contains(QStringLiteral("spelling")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Ignore Spelling")));

    m_editor->setContinuousSpellChecking(false);
    // Turning checking off clears every range.
    EXPECT_TRUE(m_editor->misspelledRanges().isEmpty());
}

// A value of a megabyte opens with the misspelled word at its start
// underlined, and the part drawn is checked before it is drawn wherever it
// lies; the rest is checked between the window's events: an event posted as
// the field opened comes before the middle's misspelled word is underlined.
TEST_F(FieldEditor, ALongValueIsCheckedWhereItShowsAndTheRestBetweenEvents) {
    // The value has "speling" at 0, then sentences up to 2^19 characters, at `middle`, then
    // sentences up to 2^20, and at `end`; each occurrence is a range of length 7.
    if (!SpellChecker::sharedInstance().isAvailable())
        GTEST_SKIP() << "no hunspell dictionary installed";
    m_delegate.words.clear();
    m_editor->setContinuousSpellChecking(true);
    QString paragraph;
    for (int i = 0; i < 12; ++i)
        paragraph += QStringLiteral("we walked along the river in the morning ");
    // The last blank of the paragraph becomes a line feed, so the value is many lines and not one.
    paragraph.back() = u'\n';
    const QString misspelled = QStringLiteral("speling ");
    QString value = misspelled;
    while (value.size() < (1 << 19))
        value += paragraph;
    const qsizetype middle = value.size();
    value += misspelled;
    while (value.size() < (1 << 20))
        value += paragraph;
    const qsizetype end = value.size();
    value += QStringLiteral("speling");
    using Range = std::pair<qsizetype, qsizetype>;
    const auto underlined = [this](qsizetype start) {
        return m_editor->misspelledRanges().contains(Range{start, 7});
    };

    bool middleBeforeEvent = true;
    m_editor->setText(value);
    // Queued right after setText; it runs at the first processEvents and records whether `middle`
    // was underlined by then.
    QTimer::singleShot(0, m_editor, [&] { middleBeforeEvent = underlined(middle); });
    EXPECT_TRUE(underlined(0));
    // Right after setText only the start, which shows, is checked; the end is not yet.
    EXPECT_FALSE(underlined(end));
    m_editor->moveCursor(QTextCursor::End);
    m_editor->ensureCursorVisible();
    // Grabbing the viewport paints it scrolled to the end, and that drawing checks the visible end
    // first.
    EXPECT_FALSE(m_editor->viewport()->grab().isNull());
    EXPECT_TRUE(underlined(end));

    QCoreApplication::processEvents();
    EXPECT_FALSE(middleBeforeEvent);
    // Bounded at 100000 turns, so a check that never finishes fails the test and does not hang it.
    for (int turns = 0; turns < 100000 && !underlined(middle); ++turns)
        QCoreApplication::processEvents();
    EXPECT_TRUE(underlined(middle));
    EXPECT_EQ(m_editor->misspelledRanges(), (QList<Range>{{0, 7}, {middle, 7}, {end, 7}}));
    EXPECT_EQ(m_editor->text(), value);

    // Colouring changed no character; a typed one is one change.
    EXPECT_EQ(m_delegate.changes, 0);
    m_editor->moveCursor(QTextCursor::Start);
    m_editor->insertTypedText(QStringLiteral("x"));
    EXPECT_EQ(m_delegate.changes, 1);
    EXPECT_EQ(m_editor->text(), u'x' + value);
}

// The glyphs the editor's first paragraph is drawn with, in order.
QList<quint32> drawnGlyphs(const MKCompletionFieldEditor& editor) {
    QList<quint32> glyphs;
    // The glyph indexes of every run of the first block, run after run.
    for (const QGlyphRun& run : editor.document()->firstBlock().layout()->glyphRuns())
        glyphs.append(run.glyphIndexes());
    return glyphs;
}

// A word typed with a combining mark is one word, judged in its composed
// form, and its underline covers it whole. Every format of the paragraph,
// a coloured mark that ends at the letter before the combining mark too,
// begins and ends between grapheme clusters, so the text is shaped as it
// is without them.
TEST_F(FieldEditor, AnUnderlineCoversWholeWordsAndLeavesTheirShapingAlone) {
    if (!SpellChecker::sharedInstance().isAvailable())
        GTEST_SKIP() << "no hunspell dictionary installed";
    m_delegate.words.clear();
    const QString text = QStringLiteral("a spe\u0301ling test");
    m_editor->setText(text);
    // Taken before checking is on, so no format has touched the layout yet.
    const QList<quint32> plain = drawnGlyphs(*m_editor);
    m_editor->setContinuousSpellChecking(true);
    using Ranges = QList<std::pair<qsizetype, qsizetype>>;
    EXPECT_EQ(m_editor->misspelledRanges(), (Ranges{{2, 8}}));
    // Units 2 to 5 are s, p and e, so the mark stops just before the combining mark, inside the
    // cluster of the accented e.
    m_editor->setMarks([](const QString&) { return QList<MKTextMark>{{2, 3, Qt::blue}}; });
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    const QList<QTextLayout::FormatRange> formats =
        m_editor->document()->firstBlock().layout()->formats();
    EXPECT_FALSE(formats.isEmpty());
    for (const QTextLayout::FormatRange& range : formats) {
        clusters.setPosition(range.start);
        EXPECT_TRUE(clusters.isAtBoundary()) << range.start;
        clusters.setPosition(range.start + range.length);
        EXPECT_TRUE(clusters.isAtBoundary()) << range.start + range.length;
    }
    EXPECT_EQ(drawnGlyphs(*m_editor), plain);
}

TEST_F(FieldEditor, LearnSpellingInTheContextMenuTeachesTheWordForGood) {
    SpellChecker& checker = SpellChecker::sharedInstance();
    if (!checker.isAvailable())
        GTEST_SKIP() << "no hunspell dictionary installed";
    const QTemporaryDir data;
    // The learnt word is written under a temporary data directory, and the checker is reset after
    // the variable is set and again at the end.
    const ScopedEnv env("XDG_DATA_HOME", data.path().toUtf8());
    checker.resetState();
    m_delegate.words.clear();
    m_editor->setContinuousSpellChecking(true);
    m_editor->setText(QStringLiteral("lunch at Wickmere"));
    // Only "Wickmere" is flagged; position 12 falls inside it, as it starts at 9.
    ASSERT_EQ(m_editor->misspelledRanges().size(), 1);
    QTextCursor at = m_editor->textCursor();
    at.setPosition(12);
    const std::unique_ptr<QMenu> menu(
        m_editor->createContextMenu(m_editor->cursorRect(at).center()));
    auto* learn = menu->findChild<QAction*>(QStringLiteral("learnSpelling"));
    ASSERT_NE(learn, nullptr);
    EXPECT_EQ(learn->text(), QStringLiteral("&Learn Spelling"));
    learn->trigger();
    EXPECT_TRUE(m_editor->misspelledRanges().isEmpty());
    // A new SpellChecker, not the shared one, also accepts the word, so it outlives the instance
    // that learnt it.
    EXPECT_TRUE(SpellChecker().isCorrect(QStringLiteral("Wickmere")));
    checker.resetState();
}

// Over a misspelt word the menu holds the guesses, Ignore Spelling and
// Learn Spelling before the standard items: each item of it, and of its
// submenus, has an underlined letter no other item of that menu has.
TEST_F(FieldEditor, EveryItemOfTheContextMenuHasALetterOfItsOwn) {
    if (!SpellChecker::sharedInstance().isAvailable())
        GTEST_SKIP() << "no hunspell dictionary installed";
    m_delegate.words.clear();
    m_editor->setContinuousSpellChecking(true);
    // The first two texts have a misspelling near position 3; "fine words" has none, so its menu
    // holds only the standard items.
    for (const char* text : {"a speling test", "teh end", "fine words"}) {
        SCOPED_TRACE(text);
        m_editor->setText(QString::fromLatin1(text));
        QTextCursor at = m_editor->textCursor();
        at.setPosition(3);
        const std::unique_ptr<QMenu> menu(
            m_editor->createContextMenu(m_editor->cursorRect(at).center()));
        // The list grows as submenus are found, so it is walked by index, and each submenu's items
        // are checked in turn.
        QList<QMenu*> menus{menu.get()};
        for (int m = 0; m < menus.size(); ++m) {
            QString seen;
            for (QAction* item : menus[m]->actions()) {
                if (item->isSeparator() || item->text().isEmpty())
                    continue;
                if (item->menu())
                    menus << item->menu();
                const QChar letter = MnemonicOf(item->text()).toLower();
                EXPECT_FALSE(letter.isNull()) << item->text().toStdString();
                // A missing letter is reported once, by the check above, and not a second time
                // here.
                EXPECT_FALSE(!letter.isNull() && seen.contains(letter))
                    << item->text().toStdString();
                seen += letter;
            }
        }
    }
    m_editor->setContinuousSpellChecking(false);
}

TEST_F(FieldEditor, AutomaticCorrectionFixesAWordWhenItEnds) {
    if (!SpellChecker::sharedInstance().isAvailable())
        GTEST_SKIP() << "no hunspell dictionary installed";
    m_delegate.words.clear();
    m_editor->setAutomaticSpellingCorrection(true);
    // The word is corrected when the blank after it ends it.
    QTest::keyClicks(m_editor, QStringLiteral("recieve it"));
    EXPECT_EQ(m_editor->text(), QStringLiteral("receive it"));
}

TEST_F(FieldEditor, TheTextComesBackCharacterForCharacter) {
    m_delegate.words.clear();
    const struct {
        const char* name;
        QString start;
        QString typed;
    } cases[] = {
        {"no-break space", QStringLiteral("10\u00A0km"), QStringLiteral(" run")},
        {"line separator", QStringLiteral("rain\u2028sun"), QStringLiteral(" wind")},
        {"paragraph separator", QStringLiteral("rain\u2029sun"), QStringLiteral(" wind")},
        {"carriage returns", QStringLiteral("a\r\nb\rc\n"), QStringLiteral("d")},
        {"typed after a separator", QStringLiteral("x\u2029"), QStringLiteral("\u2028y")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_editor->setText(c.start);
        EXPECT_EQ(m_editor->text(), c.start);
        m_editor->moveCursor(QTextCursor::End);
        m_editor->insertTypedText(c.typed);
        EXPECT_EQ(m_editor->text(), c.start + c.typed);
    }
    // Pasted, and undone and redone, the characters stay what they were.
    m_editor->setText(QStringLiteral("a"));
    m_editor->moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(QStringLiteral("\u2029b\u00A0c"));
    m_editor->paste();
    EXPECT_EQ(m_editor->text(), QStringLiteral("a\u2029b\u00A0c"));
    // One undo takes back the whole paste, and one redo restores it.
    m_editor->undo();
    EXPECT_EQ(m_editor->text(), QStringLiteral("a"));
    m_editor->redo();
    EXPECT_EQ(m_editor->text(), QStringLiteral("a\u2029b\u00A0c"));
}

// Words and blanks, a line feed after every `perLine` words when it is not
// zero, `length` characters in all; `extra` between every tenth pair of words.
QString longValue(qsizetype length, int perLine, const QString& extra = QString()) {
    static const QStringList words = {QStringLiteral("garden"), QStringLiteral("harbour"),
                                      QStringLiteral("mar\tket"), QStringLiteral("letters")};
    QString text;
    text.reserve(length + 16);
    for (qsizetype i = 0; text.size() < length; ++i) {
        text += words[i % words.size()];
        if (i % 10 == 9)
            text += extra;
        text += perLine > 0 && i % perLine == perLine - 1 ? u'\n' : u' ';
    }
    text.truncate(length);
    return text;
}

// A block's length counts its own separator too, so a block holding "ab" measures 3.
qsizetype longestParagraph(const QTextDocument& document) {
    qsizetype longest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        longest = std::max<qsizetype>(longest, block.length());
    return longest;
}

// A long value, with line feeds or without, is laid out in paragraphs of
// bounded length and still comes back character for character: set, typed
// into, with a blank deleted where a paragraph was broken, a line feed
// typed there, undone and redone, copied and pasted.
TEST_F(FieldEditor, LongValuesComeBackWholeFromParagraphsOfBoundedLength) {
    m_delegate.words.clear();
    const struct {
        const char* name;
        QString value;
        qsizetype longest; // the longest paragraph the document may hold
        bool broken;       // a line is broken at a blank
    } cases[] = {
        {"one line", longValue(300000, 0), 8192, true},
        {"one line of blanks", QString(300000, u' '), 8192, true},
        {"lines", longValue(300000, 12), 8192, false},
        {"long lines", longValue(300000, 3000), 8192, true},
        {"kept characters", longValue(300000, 0, QStringLiteral("\r\u2028\u2029 \u00A0")), 8192,
         true},
        {"no blank", QString(20000, u'x') + QStringLiteral(" y\nz"), 20003, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_editor->setText(c.value);
        EXPECT_EQ(m_editor->text(), c.value);
        EXPECT_LE(longestParagraph(*m_editor->document()), c.longest);
        // Every character has its own place in the document.
        EXPECT_EQ(m_editor->document()->characterCount(), c.value.size() + 1);

        // Each paragraph break that stands for a blank: deleting it deletes
        // the blank, and a line feed typed in its place stays a line feed.
        QString expected = c.value;
        bool broken = false;
        for (QTextBlock block = m_editor->document()->begin().next(); block.isValid();
             block = block.next()) {
            // The character of the value that the break before this block stands for.
            const int at = block.position() - 1;
            if (expected[at] == u'\n')
                continue;
            broken = true;
            QTextCursor cursor = m_editor->textCursor();
            cursor.setPosition(at + 1);
            m_editor->setTextCursor(cursor);
            // Backspace just after that break removes the one character it stands for.
            QTest::keyClick(m_editor, Qt::Key_Backspace);
            expected.remove(at, 1);
            ASSERT_EQ(m_editor->text(), expected);
            m_editor->insertTypedText(QStringLiteral("\n"));
            expected.insert(at, u'\n');
            ASSERT_EQ(m_editor->text(), expected);
            // Two steps to undo, the Backspace and then the line feed, and two to redo.
            m_editor->undoTyping();
            m_editor->undoTyping();
            ASSERT_EQ(m_editor->text(), c.value);
            m_editor->redoTyping();
            m_editor->redoTyping();
            ASSERT_EQ(m_editor->text(), expected);
            // Only the first such break in each case is tried.
            break;
        }
        EXPECT_EQ(broken, c.broken);

        // Copied across paragraph breaks and pasted at the end.
        m_editor->setText(c.value);
        m_editor->selectAll();
        m_editor->copy();
        EXPECT_EQ(QApplication::clipboard()->text(), c.value);
        m_editor->setText(QStringLiteral("x"));
        m_editor->moveCursor(QTextCursor::End);
        m_editor->paste();
        // A pasted carriage return becomes the field's line break.
        QString pasted = c.value;
        // "\r\n" is replaced first, so a pair becomes one line feed and not two; a lone "\r" then
        // becomes one too.
        pasted.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        EXPECT_EQ(m_editor->text(), QStringLiteral("x") + pasted);
        // One more, for the "x" the paste is joined to.
        EXPECT_LE(longestParagraph(*m_editor->document()), c.longest + 1);
    }
}

// Lines typed or pasted end in the field's line break, a line feed,
// whatever ended them where they came from; text set keeps its own.
TEST_F(FieldEditor, TypedAndPastedLineEndsBecomeTheFieldsLineBreak) {
    m_delegate.words.clear();
    for (const bool pasted : {false, true}) {
        SCOPED_TRACE(pasted ? "pasted" : "typed");
        m_editor->setText(QStringLiteral("a"));
        m_editor->moveCursor(QTextCursor::End);
        // Expected as a, b, c, an empty line, d: each "\r\n" is one break and each lone "\r" is
        // another.
        const QString lines = QStringLiteral("\r\nb\rc\r\n\rd");
        if (pasted) {
            QApplication::clipboard()->setText(lines);
            m_editor->paste();
        } else {
            m_editor->insertTypedText(lines);
        }
        EXPECT_EQ(m_editor->text(), QStringLiteral("a\nb\nc\n\nd"));
    }
}

TEST_F(FieldEditor, InputMethodCommitsAreTyping) {
    m_editor->setAutomaticQuoteSubstitution(true);
    m_editor->setAutomaticDashSubstitution(true);
    // A committed character completes as a typed one does.
    commit(QStringLiteral("S"));
    EXPECT_EQ(m_editor->text(), QStringLiteral("Spaghetti"));
    EXPECT_EQ(selected(), QStringLiteral("paghetti"));
    m_delegate.words.clear();
    m_editor->setText(QString());
    // A dead key's quote and dashes get their substitutions.
    for (const QString& key : {QStringLiteral("'"), QStringLiteral("a"), QStringLiteral("'"),
                               QStringLiteral("-"), QStringLiteral("-")})
        commit(key);
    EXPECT_EQ(m_editor->text(), QStringLiteral("\u2018a\u2019\u2014"));
    // A composition under way shows but is not in the text until committed.
    QInputMethodEvent composing(QStringLiteral("e"), {});
    QApplication::sendEvent(m_editor, &composing);
    EXPECT_EQ(m_editor->text(), QStringLiteral("\u2018a\u2019\u2014"));
    commit(QStringLiteral("\u00E9"));
    EXPECT_EQ(m_editor->text(), QStringLiteral("\u2018a\u2019\u2014\u00E9"));
}

TEST_F(FieldEditor, CutAndDeleteFromTheContextMenuStopCompletion) {
    // Object names of Qt's standard context menu items.
    for (const char* item : {"edit-delete", "edit-cut"}) {
        SCOPED_TRACE(item);
        m_editor->setText(QString());
        QTest::keyClicks(m_editor, QStringLiteral("Sp"));
        // The selected proposal is what cut or delete removes, leaving "Sp" with completion off so
        // it is not proposed again.
        ASSERT_EQ(selected(), QStringLiteral("aghetti"));
        triggerMenuItem(QString::fromLatin1(item));
        EXPECT_EQ(m_editor->text(), QStringLiteral("Sp"));
        EXPECT_FALSE(m_editor->allowCompletion());
    }
}

TEST_F(FieldEditor, ShiftWithHomeEndAndPageKeysExtendsTheSelection) {
    m_delegate.words.clear();
    const struct {
        Qt::Key key;
        const char* selected;
    } cases[] = {
        {Qt::Key_Home, "Spi"},
        {Qt::Key_End, "nach soup"},
        {Qt::Key_PageUp, "Spi"},
        {Qt::Key_PageDown, "nach soup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        m_editor->setText(QStringLiteral("Spinach soup"));
        QTextCursor cursor = m_editor->textCursor();
        // Caret at 3 in "Spinach soup": Shift with Home or PageUp selects back to the start,
        // "Spi"; Shift with End or PageDown selects on to the end, "nach soup".
        cursor.setPosition(3);
        m_editor->setTextCursor(cursor);
        m_behind.keys.clear();
        QTest::keyClick(m_editor, c.key, Qt::ShiftModifier);
        EXPECT_EQ(selected(), QString::fromLatin1(c.selected));
        // Unlike a plain page key, a page key with Shift stays in the editor and never reaches the
        // view behind.
        EXPECT_FALSE(m_behind.keys.contains(c.key));
    }
}

} // namespace
