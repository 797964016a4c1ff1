// Typing and pasting into the field editor with the text switches: a
// misspelled word corrected as it ends, smart dashes and quotes, and smart
// insert and delete (the blanks around a word deleted or pasted).
#include "fields/MKCompletionFieldEditor.h"

#include "MKStrings.h"
#include "MKXmlEncoder.h"
#include "SpellChecker.h"
#include "fields/MKFieldEditorText.h"

#include <QMimeData>

#include <algorithm>

namespace {

constexpr char16_t kEmDash = 0x2014;

// How far around the caret a word is looked for.
constexpr qsizetype kWordReach = 256;

// Whether a paste next to the letter or digit `c` needs a blank: scripts
// written without blanks between words take none.
bool separatesWordsWithBlanks(char32_t c) {
    if (!QChar::isLetterOrNumber(c))
        return false;
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
        return false;
    default:
        return true;
    }
}

// The character ending at `end` and the one starting at `start`, whole
// even where they lie beyond the Basic Multilingual Plane.
char32_t characterBefore(const QString& text, qsizetype end) {
    const QChar low = text[end - 1];
    if (low.isLowSurrogate() && end >= 2 && text[end - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[end - 2], low);
    return low.unicode();
}
char32_t characterAt(const QString& text, qsizetype start) {
    const QChar high = text[start];
    if (high.isHighSurrogate() && start + 1 < text.size() && text[start + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(high, text[start + 1]);
    return high.unicode();
}

} // namespace

void MKCompletionFieldEditor::insertTypedText(const QString& text) {
    hideCompletionList();
    // What the journal file cannot hold never enters a field: it would turn
    // into blanks at the next save.
    const QString kept = WithFieldLineBreaks(stringWithXmlCharactersOnly(text));
    if (kept.isEmpty())
        return;
    m_allowCompletion = true;
    insertSubstituted(kept);
}

void MKCompletionFieldEditor::insertSubstituted(const QString& typed) {
    QTextCursor cursor = textCursor();
    const qsizetype start = cursor.selectionStart();
    QString out = typed;
    if (typed.size() == 1) {
        const QChar typedChar = typed.front();
        if (m_correctSpelling && !typedChar.isLetterOrNumber() && typedChar != u'\'') {
            // The word ending at the caret, read from the text around it.
            const qsizetype from = std::max<qsizetype>(0, start - kWordReach);
            const QString around = textBetween(from, std::min(start + kWordReach, textLength()));
            const SpellChecker::Misspelling word = SpellChecker::wordAt(around, start - from);
            const QString misspelled = around.mid(word.start, word.length);
            if (word.length > 0 && from + word.start + word.length == start) {
                if (const std::optional<QString> fix =
                        SpellChecker::sharedInstance().correction(misspelled)) {
                    QTextCursor fixer = KeptTextSelection(document(), from + word.start, start);
                    m_changing = true;
                    InsertKeptText(fixer, *fix);
                    m_changing = false;
                    cursor = textCursor();
                }
            }
        }
        const QChar previous = characterAtPosition(cursor.selectionStart() - 1);
        if (m_substituteDashes && typedChar == u'-' && !cursor.hasSelection() && previous == u'-') {
            m_changing = true;
            cursor.deletePreviousChar();
            m_changing = false;
            out = QString(QChar(kEmDash));
        } else if (m_substituteQuotes && (typedChar == u'"' || typedChar == u'\'')) {
            const char16_t next = characterAtPosition(cursor.selectionEnd()).unicode();
            out =
                QString(QChar(quoteForCurrentChar(typedChar.unicode(), previous.unicode(), next)));
        }
    }
    // The editor's own cursor follows the insertion and is not set again
    // afterwards, so that a proposal typed ahead while the delegate hears of
    // the change keeps its selection.
    setTextCursor(cursor);
    InsertKeptText(cursor, out);
    ensureCursorVisible();
}

void MKCompletionFieldEditor::deleteSmartly(bool backward) {
    QTextCursor cursor = textCursor();
    qsizetype start = cursor.selectionStart();
    qsizetype end = cursor.selectionEnd();
    if (!m_smartInsertDelete || start == end) {
        if (backward)
            cursor.deletePreviousChar();
        else
            cursor.deleteChar();
        setTextCursor(cursor);
        return;
    }
    // Deleting a word takes one of the blanks around it along, so that the
    // words left behind are not doubly spaced.
    const QChar after = characterAtPosition(end);
    const bool spaceAfter = after == u' ';
    const bool closesAfter = end == textLength() || spaceAfter || after.isPunct();
    if (start > 0 && characterAtPosition(start - 1) == u' ' && closesAfter)
        --start;
    else if (start == 0 && spaceAfter)
        ++end;
    cursor.setPosition(int(start));
    cursor.setPosition(int(end), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

void MKCompletionFieldEditor::insertFromMimeData(const QMimeData* source) {
    stopCompletion();
    hideCompletionList();
    if (!source->hasText())
        return;
    QTextCursor cursor = textCursor();
    const qsizetype start = cursor.selectionStart();
    const qsizetype end = cursor.selectionEnd();
    QString pasted = WithFieldLineBreaks(stringWithXmlCharactersOnly(source->text()));
    if (pasted.isEmpty())
        return;
    if (m_substituteQuotes)
        pasted = stringBySubstitutingQuotes(pasted, characterAtPosition(start - 1).unicode());
    if (m_smartInsertDelete && !pasted.isEmpty()) {
        // A word pasted against another word gets the blank between them,
        // in scripts that put blanks between words; the two characters on
        // either side hold a character beyond the Basic Multilingual Plane.
        const qsizetype from = std::max<qsizetype>(0, start - 2);
        const QString before = textBetween(from, start);
        const QString after = textBetween(end, std::min(end + 2, textLength()));
        if (!before.isEmpty() && separatesWordsWithBlanks(characterBefore(before, before.size())) &&
            separatesWordsWithBlanks(characterAt(pasted, 0)))
            pasted.prepend(u' ');
        if (!after.isEmpty() && separatesWordsWithBlanks(characterAt(after, 0)) &&
            separatesWordsWithBlanks(characterBefore(pasted, pasted.size())))
            pasted.append(u' ');
    }
    InsertKeptText(cursor, pasted);
    setTextCursor(cursor);
}
