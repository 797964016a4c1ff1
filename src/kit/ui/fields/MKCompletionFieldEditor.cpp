#include "fields/MKCompletionFieldEditor.h"

#include "MKLanguageOrder.h"
#include "MKMnemonics.h"
#include "MKStrings.h"
#include "MKTextHelpers.h"
#include "MKXmlEncoder.h"
#include "SpellChecker.h"
#include "alerts/MKPopoverBaseVC.h"
#include "fields/MKWordDeleteKeys.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPointer>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// How many spelling guesses the context menu offers.
constexpr qsizetype kShownGuesses = 5;

constexpr char16_t kEmDash = 0x2014;
constexpr int kListRows = 8;

// A text document turns these characters into paragraph breaks and hands
// a line feed back for each. The editor keeps each one as a line separator
// whose format names the character, so that the text comes back as it went
// in. Line feeds stay paragraph breaks.
constexpr int kKeptCharacter = QTextFormat::UserProperty + 1;

// A text document lays out, and on every blink of the caret measures, a
// paragraph whole: a long line of pasted text would cost in proportion to
// its length while the field sits idle. The editor breaks a line longer than
// kSoftBreakAfter characters at a blank into paragraphs of bounded length;
// the paragraph break takes the blank's place, its format names the blank,
// and the text reads the blank back there. So the document keeps one
// position for every character of the text, and deleting the break deletes
// the blank. A line without blanks stays whole.
constexpr int kSoftBreak = QTextFormat::UserProperty + 2;
constexpr qsizetype kSoftBreakAfter = 4096;

// How far around the caret a word is looked for.
constexpr qsizetype kWordReach = 256;

// Colouring a paragraph checks its spelling, which takes about a quarter of
// a second a megabyte. A text is coloured at once only as far as this many
// characters from its start, which is more than a window shows of a field
// opened at its start; the rest is coloured where it is drawn before it is
// drawn, and everywhere in slices of at most kColourSliceNs between the
// window's events.
constexpr qsizetype kColouredAtOnce = 32768;
constexpr qint64 kColourSliceNs = 8'000'000;

// Marks a paragraph as coloured: a paragraph without it still waits for
// its colours and its spelling.
class ColouredBlock : public QTextBlockUserData {};

bool breaksParagraph(QChar c) {
    return c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// The character the paragraph break before `block` stands for: a line feed,
// or the blank a long line was broken at.
QChar breakBefore(const QTextBlock& block) {
    const QVariant blank = block.charFormat().property(kSoftBreak);
    return blank.isValid() ? QChar(char16_t(blank.toInt())) : QChar(u'\n');
}

// Inserts `text` at `cursor` as one change, every character kept. Text
// without such characters and shorter than a soft break's length goes in
// as it is, so that typing on merges into one undo step.
void insertKept(QTextCursor& cursor, const QString& text) {
    QTextCharFormat plain = cursor.charFormat();
    plain.clearProperty(kKeptCharacter);
    plain.clearProperty(kSoftBreak);
    if (text.size() <= kSoftBreakAfter && std::none_of(text.begin(), text.end(), breaksParagraph)) {
        cursor.insertText(text, plain);
        return;
    }
    cursor.beginEditBlock();
    qsizetype from = 0;
    qsizetype line = 0; // characters since the last paragraph break
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size()) {
            const QChar c = text[i];
            if (c == u'\n') {
                line = 0;
                continue;
            }
            if (!breaksParagraph(c) && !(isBlank(c) && line >= kSoftBreakAfter)) {
                ++line;
                continue;
            }
        }
        if (i > from)
            cursor.insertText(text.mid(from, i - from), plain);
        if (i < text.size()) {
            const QChar c = text[i];
            if (breaksParagraph(c)) {
                QTextCharFormat kept = plain;
                kept.setProperty(kKeptCharacter, int(c.unicode()));
                cursor.insertText(QString(QChar::LineSeparator), kept);
                ++line;
            } else {
                QTextCharFormat blank = plain;
                blank.setProperty(kSoftBreak, int(c.unicode()));
                cursor.insertBlock(cursor.blockFormat(), blank);
                line = 0;
            }
        }
        from = i + 1;
    }
    cursor.endEditBlock();
}

// Typed or pasted lines end in the field's own line break, a line feed,
// whatever ended them where they came from (CR LF, CR): a carriage return a
// field holds is one it was given, which the journal file keeps as it is.
QString withFieldLineBreaks(QString text) {
    if (text.contains(u'\r'))
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return text;
}

QHash<QWidget*, QPointer<MKCompletionFieldEditor>>& editors() {
    static QHash<QWidget*, QPointer<MKCompletionFieldEditor>> table;
    return table;
}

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

// A cursor of `document` selecting the characters from `start` up to `end`.
QTextCursor selection(QTextDocument* document, qsizetype start, qsizetype end) {
    QTextCursor cursor(document);
    cursor.setPosition(int(start));
    cursor.setPosition(int(end), QTextCursor::KeepAnchor);
    return cursor;
}

} // namespace

std::optional<QStringList> MKFieldEditorDelegate::completions(MKCompletionFieldEditor&, qsizetype,
                                                              qsizetype, int*) {
    return std::nullopt;
}
void MKFieldEditorDelegate::textDidBeginEditing(MKCompletionFieldEditor&) {}
void MKFieldEditorDelegate::textDidChange(MKCompletionFieldEditor&) {}
void MKFieldEditorDelegate::textDidEndEditing(MKCompletionFieldEditor&) {}
bool MKFieldEditorDelegate::doCommand(MKCompletionFieldEditor&, const QString&) {
    return false;
}

// Colours the marks and underlines the misspelled words of each paragraph.
// A change of format splits the text where it is shaped, so each format
// covers whole grapheme clusters: a vowel sign or a virama is never shaped
// apart from its letter. A long text is coloured a part at a time: its
// start at once, what is drawn before it is drawn, the rest in slices from
// the event loop, so that the window answers while a long value opens.
class MKCompletionFieldEditor::Highlighter : public QSyntaxHighlighter {
public:
    Highlighter(MKCompletionFieldEditor& editor)
        : QSyntaxHighlighter(editor.document()), m_editor(editor), m_rest(editor.document()) {
        m_slices.setSingleShot(true);
        m_slices.setInterval(0);
        connect(&m_slices, &QTimer::timeout, this, [this] { colourSlice(); });
    }

    std::function<QList<MKTextMark>(const QString&)> marks;

    // Paragraphs that start this far into the text and change before
    // colourRest() are left uncoloured; -1 colours every one.
    void leaveUncolouredFrom(qsizetype position) { m_uncolouredFrom = position; }

    // Colours the paragraphs left uncoloured, a slice at a time.
    void colourRest() {
        m_uncolouredFrom = -1;
        m_rest.setPosition(0);
        if (m_editor.textLength() >= kColouredAtOnce)
            m_slices.start();
    }

    // Colours the whole text again: a short one at once, a long one at its
    // start and then as colourRest() does.
    void recolour() {
        QTextDocument* doc = document();
        if (doc->characterCount() <= kColouredAtOnce) {
            rehighlight();
            return;
        }
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            block.setUserData(nullptr);
        colourBlocks(doc->begin(), doc->findBlock(int(kColouredAtOnce)));
        colourRest();
        // Drawn again, what shows takes its new colours at once.
        m_editor.viewport()->update();
    }

    // Colours the uncoloured paragraphs that the viewport's `rect` shows.
    void colourShown(const QRect& rect) {
        if (!m_slices.isActive() || rect.isEmpty())
            return;
        colourBlocks(m_editor.cursorForPosition(rect.topLeft()).block(),
                     m_editor.cursorForPosition(rect.bottomRight()).block());
    }

protected:
    void highlightBlock(const QString& text) override {
        if (m_uncolouredFrom >= 0 && currentBlock().position() >= m_uncolouredFrom) {
            setCurrentBlockUserData(nullptr);
            return;
        }
        if (!currentBlockUserData())
            setCurrentBlockUserData(new ColouredBlock);
        for (const QTextLayout::FormatRange& range : colours(text))
            setFormat(range.start, range.length, range.format);
    }

private:
    // The paragraph's colours: the marks, and the misspelled words
    // underlined.
    QList<QTextLayout::FormatRange> colours(const QString& text) const {
        QList<QTextCharFormat> formats;
        const auto formatClusters = [&](qsizetype start, qsizetype length,
                                        const QTextCharFormat& format) {
            if (formats.isEmpty())
                formats.resize(text.size());
            auto [from, to] = WholeClusters(text, start, start + length);
            from = std::max<qsizetype>(from, 0);
            to = std::min(to, text.size());
            std::fill(formats.begin() + from, formats.begin() + std::max(from, to), format);
        };
        if (marks) {
            for (const MKTextMark& mark : marks(text)) {
                QTextCharFormat coloured;
                coloured.setForeground(mark.color);
                formatClusters(mark.start, mark.length, coloured);
            }
        }
        if (m_editor.continuousSpellChecking()) {
            for (const SpellChecker::Misspelling& word :
                 SpellChecker::sharedInstance().misspellings(text)) {
                QTextCharFormat underlined =
                    word.start < formats.size() ? formats[word.start] : QTextCharFormat();
                underlined.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
                underlined.setUnderlineColor(Qt::red);
                formatClusters(word.start, word.length, underlined);
            }
        }
        // Runs of one format, as the layout keeps them.
        QList<QTextLayout::FormatRange> ranges;
        for (qsizetype i = 0; i < formats.size();) {
            qsizetype end = i + 1;
            while (end < formats.size() && formats[end] == formats[i])
                ++end;
            if (formats[i] != QTextCharFormat())
                ranges.append({int(i), int(end - i), formats[i]});
            i = end;
        }
        return ranges;
    }

    // Colours one paragraph of a long text outside the document's own
    // changes: its layout takes the formats, and the paragraphs whose
    // formats changed (`changed`, from and to) are laid out again together.
    void colourBlock(QTextBlock& block, std::pair<int, int>& changed) {
        block.setUserData(new ColouredBlock);
        QList<QTextLayout::FormatRange> ranges = colours(block.text());
        if (ranges == block.layout()->formats())
            return;
        block.layout()->setFormats(ranges);
        if (changed.first >= changed.second)
            changed.first = block.position();
        changed.second = block.position() + block.length();
    }

    // Colours the uncoloured paragraphs from `first` to `last`, both
    // included, and lays out again what changed in one pass: each
    // paragraph's own pass would move every paragraph after it.
    void colourBlocks(QTextBlock block, const QTextBlock& last) {
        std::pair<int, int> changed;
        for (; block.isValid(); block = block.next()) {
            if (!block.userData())
                colourBlock(block, changed);
            if (block == last)
                break;
        }
        layOutAgain(changed);
    }

    // Colours uncoloured paragraphs from where the last slice stopped, for
    // at most kColourSliceNs, and leaves the rest to the next slice.
    void colourSlice() {
        QElapsedTimer clock;
        clock.start();
        QTextBlock block = m_rest.block();
        std::pair<int, int> changed;
        while (block.isValid() && clock.nsecsElapsed() < kColourSliceNs) {
            if (!block.userData())
                colourBlock(block, changed);
            block = block.next();
        }
        layOutAgain(changed);
        if (block.isValid()) {
            m_rest.setPosition(block.position());
            m_slices.start();
        }
    }

    void layOutAgain(const std::pair<int, int>& changed) {
        const auto [from, to] = changed;
        if (to > from)
            document()->markContentsDirty(from, std::min(to, document()->characterCount()) - from);
    }

    MKCompletionFieldEditor& m_editor;
    // Where the paragraphs still to colour begin; edits move it along.
    QTextCursor m_rest;
    QTimer m_slices;
    qsizetype m_uncolouredFrom = -1;
};

MKCompletionFieldEditor* MKCompletionFieldEditor::completionFieldEditorForWindow(QWidget* window) {
    QPointer<MKCompletionFieldEditor>& editor = editors()[window];
    if (!editor) {
        editor = new MKCompletionFieldEditor(window);
        editor->hide();
    }
    return editor;
}

void MKCompletionFieldEditor::releaseCompletionFieldEditorForWindow(QWidget* window) {
    if (const QPointer<MKCompletionFieldEditor> editor = editors().take(window))
        editor->deleteLater();
}

void MKCompletionFieldEditor::resetState() {
    for (const QPointer<MKCompletionFieldEditor>& editor : std::as_const(editors())) {
        if (editor)
            editor->deleteLater();
    }
    editors().clear();
}

MKCompletionFieldEditor::MKCompletionFieldEditor(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(false);
    document()->setDocumentMargin(0);
    m_highlighter = new Highlighter(*this);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int from, int removed, int added) { noteChange(from, removed, added); });
    connect(document(), &QTextDocument::contentsChanged, this, [this] { contentsChanged(); });
}

void MKCompletionFieldEditor::setTextDelegate(MKFieldEditorDelegate* delegate) {
    stopCompletion();
    hideCompletionList();
    m_delegate = delegate;
    m_begun = false;
}

QString MKCompletionFieldEditor::text() const {
    return textBetween(0, textLength());
}

qsizetype MKCompletionFieldEditor::textLength() const {
    return document()->characterCount() - 1;
}

QChar MKCompletionFieldEditor::characterAtPosition(qsizetype position) const {
    if (position < 0 || position >= textLength())
        return QChar();
    return textBetween(position, position + 1).front();
}

QString MKCompletionFieldEditor::textBetween(qsizetype start, qsizetype end) const {
    QString all;
    all.reserve(end - start);
    const QTextDocument* doc = document();
    for (QTextBlock block = doc->findBlock(int(start)); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (block.position() > start)
            all += breakBefore(block);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const qsizetype from = std::max<qsizetype>(fragment.position(), start);
            const qsizetype to = std::min<qsizetype>(fragment.position() + fragment.length(), end);
            if (from >= to)
                continue;
            QString part = fragment.text().mid(from - fragment.position(), to - from);
            const QVariant kept = fragment.charFormat().property(kKeptCharacter);
            if (kept.isValid())
                part.replace(QChar::LineSeparator, QChar(char16_t(kept.toInt())));
            all += part;
        }
    }
    return all;
}

void MKCompletionFieldEditor::setText(const QString& text) {
    m_changing = true;
    setPlainText(QString());
    const bool undo = isUndoRedoEnabled();
    setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    // The start of the text is coloured as it goes in, the rest afterwards.
    m_highlighter->leaveUncolouredFrom(kColouredAtOnce);
    m_settingText = true;
    insertKept(cursor, text);
    m_settingText = false;
    // The document holds the text character for character.
    m_lastText = text;
    m_highlighter->colourRest();
    setUndoRedoEnabled(undo);
    moveCursor(QTextCursor::Start);
    m_changing = false;
}

void MKCompletionFieldEditor::setWrapsLines(bool wraps) {
    m_wrapsLines = wraps;
    // Without wrapping a text edit makes its document only as wide as the
    // text, which leaves a paragraph no room to stand at the right; a fixed
    // width of the whole viewport gives it that room and still lets a
    // longer line run on and scroll.
    setLineWrapMode(wraps ? QTextEdit::WidgetWidth : QTextEdit::FixedPixelWidth);
    if (!wraps)
        setLineWrapColumnOrWidth(viewport()->width());
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(wraps ? wordWrapMode() : QTextOption::NoWrap);
    document()->setDefaultTextOption(option);
}

void MKCompletionFieldEditor::paintEvent(QPaintEvent* event) {
    // What is drawn is coloured first, however much of a long text still
    // waits for its colours.
    m_highlighter->colourShown(event->rect());
    QTextEdit::paintEvent(event);
}

void MKCompletionFieldEditor::resizeEvent(QResizeEvent* event) {
    if (!m_wrapsLines)
        setLineWrapColumnOrWidth(viewport()->width());
    QTextEdit::resizeEvent(event);
}

void MKCompletionFieldEditor::stopCompletion() {
    m_allowCompletion = false;
}

void MKCompletionFieldEditor::setContinuousSpellChecking(bool on) {
    if (on == m_checkSpelling)
        return;
    m_checkSpelling = on;
    m_highlighter->recolour();
}

void MKCompletionFieldEditor::setMarks(std::function<QList<MKTextMark>(const QString&)> marks) {
    m_highlighter->marks = std::move(marks);
    m_highlighter->recolour();
}

QList<std::pair<qsizetype, qsizetype>> MKCompletionFieldEditor::misspelledRanges() const {
    QList<std::pair<qsizetype, qsizetype>> ranges;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                ranges.append({block.position() + range.start, range.length});
        }
    }
    return ranges;
}

void MKCompletionFieldEditor::noteChange(int from, int removed, int added) {
    if (m_settingText)
        return;
    // Document positions are the text's: the part of the text that changed
    // is read, not the whole text, so that a key costs the same in a long
    // value as in a short one. The document's last paragraph break stands
    // for no character of the text.
    const qsizetype start = std::min<qsizetype>(from, m_lastText.size());
    const qsizetype oldEnd = std::min<qsizetype>(qsizetype(from) + removed, m_lastText.size());
    const qsizetype newEnd = std::min<qsizetype>(qsizetype(from) + added, textLength());
    const QString now = newEnd > start ? textBetween(start, newEnd) : QString();
    if (QStringView(m_lastText).sliced(start, oldEnd - start) == now)
        return;
    m_lastText.replace(start, oldEnd - start, now);
    m_textChanged = true;
}

void MKCompletionFieldEditor::contentsChanged() {
    // Colouring changes the document's formats too; only a change of the
    // text counts as an edit.
    if (!std::exchange(m_textChanged, false))
        return;
    if (m_changing || !m_delegate)
        return;
    if (!m_begun) {
        m_begun = true;
        m_delegate->textDidBeginEditing(*this);
    }
    m_delegate->textDidChange(*this);
}

bool MKCompletionFieldEditor::sendCommand(const QString& command) {
    return m_delegate && m_delegate->doCommand(*this, command);
}

void MKCompletionFieldEditor::endEditing() {
    hideCompletionList();
    stopCompletion();
    if (m_delegate)
        m_delegate->textDidEndEditing(*this);
}

void MKCompletionFieldEditor::insertTypedText(const QString& text) {
    hideCompletionList();
    // What the journal file cannot hold never enters a field: it would turn
    // into blanks at the next save.
    const QString kept = withFieldLineBreaks(stringWithXmlCharactersOnly(text));
    if (kept.isEmpty())
        return;
    m_allowCompletion = true;
    insertSubstituted(kept);
}

void MKCompletionFieldEditor::replaceTextUndoably(const QString& text) {
    hideCompletionList();
    stopCompletion();
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insertKept(cursor, text);
    cursor.endEditBlock();
    setTextCursor(cursor);
}

bool MKCompletionFieldEditor::canUndoTyping() const {
    return isUndoRedoEnabled() && document()->isUndoAvailable();
}

bool MKCompletionFieldEditor::canRedoTyping() const {
    return isUndoRedoEnabled() && document()->isRedoAvailable();
}

void MKCompletionFieldEditor::undoTyping() {
    hideCompletionList();
    stopCompletion();
    undo();
}

void MKCompletionFieldEditor::redoTyping() {
    hideCompletionList();
    stopCompletion();
    redo();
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
                    QTextCursor fixer = selection(document(), from + word.start, start);
                    m_changing = true;
                    insertKept(fixer, *fix);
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
    insertKept(cursor, out);
    ensureCursorVisible();
}

void MKCompletionFieldEditor::deleteWord(bool backward) {
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        cursor.movePosition(backward ? QTextCursor::PreviousWord : QTextCursor::NextWord,
                            QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

void MKCompletionFieldEditor::selectPage(bool down) {
    QTextCursor cursor = textCursor();
    const int lines = std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
    for (int i = 0; i < lines; ++i) {
        if (!cursor.movePosition(down ? QTextCursor::Down : QTextCursor::Up,
                                 QTextCursor::KeepAnchor)) {
            cursor.movePosition(down ? QTextCursor::End : QTextCursor::Start,
                                QTextCursor::KeepAnchor);
            break;
        }
    }
    setTextCursor(cursor);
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
    QString pasted = withFieldLineBreaks(stringWithXmlCharactersOnly(source->text()));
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
    insertKept(cursor, pasted);
    setTextCursor(cursor);
}

QMimeData* MKCompletionFieldEditor::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(textBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

bool MKCompletionFieldEditor::event(QEvent* event) {
    // Deleting a word belongs to the field.
    if (TakeWordDeleteKey(event))
        return true;
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // With none of the field's own typing to undo or redo, the keys go
        // to the menu's Undo and Redo.
        if ((key->matches(QKeySequence::Undo) && !canUndoTyping()) ||
            (key->matches(QKeySequence::Redo) && !canRedoTyping())) {
            key->ignore();
            return true;
        }
    }
    return QTextEdit::event(event);
}

void MKCompletionFieldEditor::inputMethodEvent(QInputMethodEvent* event) {
    // What an input method commits (a dead key, a composed character) is
    // typed, with completion and the substitutions; the text view keeps
    // the composition still under way.
    const QString commit = event->commitString();
    if (commit.isEmpty() || isReadOnly()) {
        QTextEdit::inputMethodEvent(event);
        return;
    }
    if (event->replacementLength() > 0) {
        QTextCursor cursor = textCursor();
        cursor.removeSelectedText();
        const int at = cursor.position() + event->replacementStart();
        cursor.setPosition(at);
        cursor.setPosition(at + event->replacementLength(), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    insertTypedText(commit);
    QInputMethodEvent composing(event->preeditString(), event->attributes());
    QTextEdit::inputMethodEvent(&composing);
    event->accept();
}

void MKCompletionFieldEditor::keyPressEvent(QKeyEvent* event) {
    MKPopoverBaseVC::closePopovers();
    if (handleListKey(event))
        return;
    // Only a typed character lets completion run; every other key stops it.
    stopCompletion();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)) {
            if (!sendCommand(QStringLiteral("insertLineBreak:"))) {
                QTextCursor cursor = textCursor();
                insertKept(cursor, QStringLiteral("\n"));
                setTextCursor(cursor);
            }
        } else if (!sendCommand(QStringLiteral("insertNewline:"))) {
            endEditing();
        }
        return;
    case Qt::Key_Tab:
        if (!sendCommand(QStringLiteral("insertTab:")))
            endEditing();
        return;
    case Qt::Key_Backtab:
        if (!sendCommand(QStringLiteral("insertBacktab:")))
            endEditing();
        return;
    case Qt::Key_Escape:
        sendCommand(QStringLiteral("cancelOperation:"));
        return;
    case Qt::Key_Clear:
        sendCommand(QStringLiteral("clearField:"));
        return;
    case Qt::Key_Home:
    case Qt::Key_End: {
        QTextCursor cursor = textCursor();
        cursor.movePosition(event->key() == Qt::Key_Home ? QTextCursor::Start : QTextCursor::End,
                            modifiers & Qt::ShiftModifier ? QTextCursor::KeepAnchor
                                                          : QTextCursor::MoveAnchor);
        setTextCursor(cursor);
        return;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (modifiers & Qt::ShiftModifier) {
            selectPage(event->key() == Qt::Key_PageDown);
            return;
        }
        // Paging moves the list of days behind the field.
        event->ignore();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (modifiers == Qt::NoModifier) {
            deleteSmartly(event->key() == Qt::Key_Backspace);
            return;
        }
        if (modifiers == Qt::ControlModifier) {
            deleteWord(event->key() == Qt::Key_Backspace);
            return;
        }
        break;
    default: {
        const QString typed = event->text();
        if (typed.isEmpty() || (modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
            break;
        if (startsWithPrintable(typed)) {
            insertTypedText(typed);
            return;
        }
        // A key whose text the journal cannot hold types nothing.
        if (stringWithXmlCharactersOnly(typed).isEmpty())
            return;
        break;
    }
    }
    QTextEdit::keyPressEvent(event);
}

bool MKCompletionFieldEditor::focusNextPrevChild(bool) {
    // Tab and Backtab are commands of the field, never focus moves.
    return false;
}

void MKCompletionFieldEditor::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    // A menu, the completion list or another window taking the keyboard for
    // a while does not end the edit.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason ||
        reason == Qt::MenuBarFocusReason)
        return;
    if (m_delegate && isVisible())
        endEditing();
}

bool MKCompletionFieldEditor::isCompletionListVisible() const {
    return m_list && m_list->isVisible();
}

void MKCompletionFieldEditor::complete() {
    if (!m_allowCompletion || !m_delegate)
        return;
    int index = 0;
    const std::optional<QStringList> proposals =
        m_delegate->completions(*this, 0, text().size(), &index);
    if (!proposals || proposals->isEmpty()) {
        hideCompletionList();
        return;
    }
    if (!m_list) {
        m_list = new QListWidget(this);
        m_list->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        m_list->setAttribute(Qt::WA_ShowWithoutActivating);
        m_list->setFocusPolicy(Qt::NoFocus);
        m_list->setObjectName(QStringLiteral("completions"));
        connect(m_list, &QListWidget::itemClicked, this, [this] { acceptCompletion(); });
    }
    // The list reads in the order of the user's language, and the delegate's
    // choice counts in that order: the row highlighted is the one Return takes.
    QStringList shown = *proposals;
    SortInLanguageOrder(shown);
    m_list->clear();
    m_list->addItems(shown);
    m_list->setCurrentRow(index >= 0 && index < shown.size() ? index : 0);
    const int rowHeight = std::max(m_list->sizeHintForRow(0), 1);
    const int rows = int(std::min<qsizetype>(proposals->size(), kListRows));
    m_list->resize(std::max(width(), 160), rows * rowHeight + 2 * m_list->frameWidth());
    m_list->move(mapToGlobal(QPoint(0, height())));
    m_list->show();
}

void MKCompletionFieldEditor::hideCompletionList() {
    if (m_list)
        m_list->hide();
}

bool MKCompletionFieldEditor::handleListKey(QKeyEvent* event) {
    if (!isCompletionListVisible())
        return false;
    const int count = m_list->count();
    const int row = m_list->currentRow();
    const int page =
        std::max(1, m_list->viewport()->height() / std::max(m_list->sizeHintForRow(0), 1));
    switch (event->key()) {
    case Qt::Key_Up:
        m_list->setCurrentRow(std::max(row - 1, 0));
        return true;
    case Qt::Key_Down:
        m_list->setCurrentRow(std::min(row + 1, count - 1));
        return true;
    case Qt::Key_PageUp:
        m_list->setCurrentRow(std::max(row - page, 0));
        return true;
    case Qt::Key_PageDown:
        m_list->setCurrentRow(std::min(row + page, count - 1));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        acceptCompletion();
        return true;
    case Qt::Key_Escape:
    case Qt::Key_Right:
        // The list goes away and the typed text stays as it is.
        hideCompletionList();
        stopCompletion();
        return true;
    default:
        hideCompletionList();
        return false;
    }
}

void MKCompletionFieldEditor::acceptCompletion() {
    const QListWidgetItem* item = m_list ? m_list->currentItem() : nullptr;
    hideCompletionList();
    stopCompletion();
    if (!item)
        return;
    // The list completes the whole text, so its choice replaces all of it.
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    insertKept(cursor, item->text());
    setTextCursor(cursor);
}

void MKCompletionFieldEditor::typeAhead() {
    if (!m_delegate || !m_allowCompletion)
        return;
    const qsizetype n = textLength();
    QTextCursor cursor = textCursor();
    if (n == 0 || cursor.hasSelection() || cursor.position() != n)
        return;
    int index = 0;
    std::optional<QStringList> proposals = m_delegate->completions(*this, n - 1, 1, &index);
    if (!proposals || proposals->isEmpty())
        return;
    // The word typed ahead is the one the list would highlight.
    SortInLanguageOrder(*proposals);
    if (index < 0 || index >= proposals->size())
        index = 0;
    const QString& proposal = proposals->at(index);
    if (proposal.size() < 2)
        return;
    m_changing = true;
    insertKept(cursor, proposal.mid(1));
    m_changing = false;
    cursor.setPosition(int(n));
    cursor.setPosition(int(n + proposal.size() - 1), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

bool MKCompletionFieldEditor::checkSpelling() {
    const QList<SpellChecker::Misspelling> words =
        SpellChecker::sharedInstance().misspellings(text());
    if (words.isEmpty())
        return false;
    const qsizetype from = textCursor().selectionEnd();
    const auto next = std::find_if(words.begin(), words.end(),
                                   [from](const auto& word) { return word.start >= from; });
    const SpellChecker::Misspelling& word = next != words.end() ? *next : words.front();
    setTextCursor(selection(document(), word.start, word.start + word.length));
    return true;
}

QMenu* MKCompletionFieldEditor::createContextMenu(const QPoint& pos) {
    // Whatever the menu does to the text (Cut, Delete, Paste, a spelling
    // guess) is no typing, so no completion follows it.
    hideCompletionList();
    stopCompletion();
    QMenu* menu = createStandardContextMenu(pos);
    QAction* first = menu->actions().value(0);
    SpellChecker& checker = SpellChecker::sharedInstance();
    const QString all = text();
    const SpellChecker::Misspelling word =
        SpellChecker::wordAt(all, cursorForPosition(pos).position());
    const QString spelled = all.mid(word.start, word.length);
    QList<QAction*> guessItems;
    if (m_checkSpelling && word.length > 0 && !checker.isCorrect(spelled)) {
        // The likeliest few, as desktop applications offer them.
        const QStringList guesses = checker.suggestions(spelled).mid(0, kShownGuesses);
        for (const QString& guess : guesses) {
            auto* action = new QAction(QString(guess).replace(u'&', QStringLiteral("&&")), menu);
            guessItems << action;
            connect(action, &QAction::triggered, this, [this, word, guess] {
                QTextCursor cursor = selection(document(), word.start, word.start + word.length);
                insertKept(cursor, guess);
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
    const std::unique_ptr<QMenu> menu(createContextMenu(event->pos()));
    menu->exec(event->globalPos());
}
