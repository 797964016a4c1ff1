// The editor's own part: one editor a window, the text it holds and its
// changes told to the delegate, the text switches and marks, its own undo.
// Typing, keys, completion and the context menu stand in files of their own
// (MKCompletionFieldEditor*.cpp), the document's hold of the text in
// MKFieldEditorText and the colours in MKFieldEditorHighlighter.
#include "fields/MKCompletionFieldEditor.h"

#include "fields/MKFieldEditorHighlighter.h"
#include "fields/MKFieldEditorText.h"

#include <QHash>
#include <QMimeData>
#include <QPaintEvent>
#include <QPointer>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace {

QHash<QWidget*, QPointer<MKCompletionFieldEditor>>& editors() {
    static QHash<QWidget*, QPointer<MKCompletionFieldEditor>> table;
    return table;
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
    m_highlighter = new MKFieldEditorHighlighter(*this);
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
    return KeptTextBetween(*document(), start, end);
}

void MKCompletionFieldEditor::setText(const QString& text) {
    m_changing = true;
    setPlainText(QString());
    const bool undo = isUndoRedoEnabled();
    setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    // The start of the text is coloured as it goes in, the rest afterwards.
    m_highlighter->leaveUncolouredFrom(MKFieldEditorHighlighter::kColouredAtOnce);
    m_settingText = true;
    InsertKeptText(cursor, text);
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

void MKCompletionFieldEditor::replaceTextUndoably(const QString& text) {
    hideCompletionList();
    stopCompletion();
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    InsertKeptText(cursor, text);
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

QMimeData* MKCompletionFieldEditor::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(textBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}
