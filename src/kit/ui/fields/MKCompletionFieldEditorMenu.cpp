// The field editor's context menu (spelling guesses for the word clicked,
// the editing commands, the spelling and substitution switches) and the
// spelling check that selects the next misspelled word.
#include "fields/MKCompletionFieldEditor.h"

#include "MKMnemonics.h"
#include "SpellChecker.h"
#include "fields/MKFieldEditorHighlighter.h"
#include "fields/MKFieldEditorText.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <algorithm>
#include <memory>

namespace {

// How many spelling guesses the context menu offers.
constexpr qsizetype kShownGuesses = 5;

} // namespace

// Searches from the end of the selection, and when no misspelling starts at or after it, wraps
// round to the first in the text; for example, with misspellings at 3 and 20 and the selection
// ending at 25, the word at 3 is selected.
bool MKCompletionFieldEditor::checkSpelling() {
    const QList<SpellChecker::Misspelling> words =
        SpellChecker::sharedInstance().misspellings(text());
    if (words.isEmpty())
        return false;
    const qsizetype from = textCursor().selectionEnd();
    // A misspelling that starts exactly where the selection ends counts as the next one.
    const auto next = std::find_if(words.begin(), words.end(),
                                   [from](const auto& word) { return word.start >= from; });
    const SpellChecker::Misspelling& word = next != words.end() ? *next : words.front();
    setTextCursor(KeptTextSelection(document(), word.start, word.start + word.length));
    return true;
}

// The standard menu is built first, and the spelling items are inserted before its first action,
// so they stand at the top.
QMenu* MKCompletionFieldEditor::createContextMenu(const QPoint& pos) {
    // Whatever the menu does to the text (Cut, Delete, Paste, a spelling
    // guess) is no typing, so no completion follows it.
    hideCompletionList();
    stopCompletion();
    QMenu* menu = createStandardContextMenu(pos);
    // With an empty standard menu, `first` is null and insertAction appends instead.
    QAction* first = menu->actions().value(0);
    SpellChecker& checker = SpellChecker::sharedInstance();
    const QString all = text();
    // The word under the click is found from the document position of the click, which is the same
    // as its index in text().
    const SpellChecker::Misspelling word =
        SpellChecker::wordAt(all, cursorForPosition(pos).position());
    const QString spelled = all.mid(word.start, word.length);
    QList<QAction*> guessItems;
    // Guesses are offered only while spelling is checked as the user types, and only for a word
    // the checker rejects.
    if (m_checkSpelling && word.length > 0 && !checker.isCorrect(spelled)) {
        // The likeliest few, as desktop applications offer them.
        const QStringList guesses = checker.suggestions(spelled).mid(0, kShownGuesses);
        for (const QString& guess : guesses) {
            // A literal ampersand is doubled so that it shows as itself rather than marking a
            // mnemonic letter.
            auto* action = new QAction(QString(guess).replace(u'&', QStringLiteral("&&")), menu);
            guessItems << action;
            // The range is captured when the menu opens, so the guess replaces the characters that
            // stood there at that moment.
            connect(action, &QAction::triggered, this, [this, word, guess] {
                QTextCursor cursor =
                    KeptTextSelection(document(), word.start, word.start + word.length);
                InsertKeptText(cursor, guess);
                setTextCursor(cursor);
            });
            menu->insertAction(first, action);
        }
        if (guesses.isEmpty()) {
            auto* none = new QAction(tr("No Guesses Found"), menu);
            none->setEnabled(false);
            menu->insertAction(first, none);
        }
        auto* ignore = new QAction(tr("&Ignore Spelling"), menu);
        connect(ignore, &QAction::triggered, this, [this, spelled] {
            SpellChecker::sharedInstance().ignoreWord(spelled);
            // Recolouring at once removes the underline from the ignored word and from any other
            // place it occurs.
            m_highlighter->recolour();
        });
        menu->insertAction(first, ignore);
        auto* learn = new QAction(tr("&Learn Spelling"), menu);
        learn->setObjectName(QStringLiteral("learnSpelling"));
        connect(learn, &QAction::triggered, this, [this, spelled] {
            SpellChecker::sharedInstance().learnWord(spelled);
            m_highlighter->recolour();
        });
        menu->insertAction(first, learn);
        menu->insertSeparator(first);
    }

    // Each switch writes its setting through `set` every time its check state toggles, starting
    // from the value the editor holds now.
    const auto addSwitch = [this](QMenu* into, const QString& title, bool on,
                                  std::function<void(bool)> set) {
        QAction* action = into->addAction(title);
        action->setCheckable(true);
        action->setChecked(on);
        connect(action, &QAction::toggled, this, std::move(set));
    };
    menu->addSeparator();
    QMenu* spelling = menu->addMenu(tr("&Spelling"));
    spelling->addAction(tr("Check Document Now"), this, [this] { checkSpelling(); });
    addSwitch(spelling, tr("Check Spelling While Typing"), m_checkSpelling,
              [this](bool on) { setContinuousSpellChecking(on); });
    addSwitch(spelling, tr("Correct Spelling Automatically"), m_correctSpelling,
              [this](bool on) { m_correctSpelling = on; });
    QMenu* substitutions = menu->addMenu(tr("Su&bstitutions"));
    addSwitch(substitutions, tr("Smart Copy/Paste"), m_smartInsertDelete,
              [this](bool on) { m_smartInsertDelete = on; });
    addSwitch(substitutions, tr("Smart Quotes"), m_substituteQuotes,
              [this](bool on) { m_substituteQuotes = on; });
    addSwitch(substitutions, tr("Smart Dashes"), m_substituteDashes,
              [this](bool on) { m_substituteDashes = on; });
    addSwitch(substitutions, tr("Text Replacement"), m_textReplacement,
              [this](bool on) { m_textReplacement = on; });
    // The guesses and the standard items come from elsewhere: each item
    // still gets a letter of its own for the keyboard, the guesses last.
    GiveMnemonics(menu, guessItems);
    return menu;
}

void MKCompletionFieldEditor::contextMenuEvent(QContextMenuEvent* event) {
    // The menu is deleted once exec returns, and the actions parented to it are deleted with it,
    // so their connections end with this call.
    const std::unique_ptr<QMenu> menu(createContextMenu(event->pos()));
    menu->exec(event->globalPos());
}
