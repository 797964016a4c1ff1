// A change of format splits the text where it is shaped, so each format
// covers whole grapheme clusters: a vowel sign or a virama is never shaped
// apart from its letter.
#include "fields/MKFieldEditorHighlighter.h"

#include "MKTextHelpers.h"
#include "SpellChecker.h"

#include <QElapsedTimer>
#include <QRect>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {

// Colouring a paragraph checks its spelling, which takes about a quarter of
// a second a megabyte. A text is coloured at once only as far as
// kColouredAtOnce characters from its start, which is more than a window
// shows of a field opened at its start; the rest is coloured where it is
// drawn before it is drawn, and everywhere in slices of at most
// kColourSliceNs between the window's events.
constexpr qint64 kColourSliceNs = 8'000'000;

// Marks a paragraph as coloured: a paragraph without it still waits for
// its colours and its spelling.
class ColouredBlock : public QTextBlockUserData {};

} // namespace

MKFieldEditorHighlighter::MKFieldEditorHighlighter(MKCompletionFieldEditor& editor)
    : QSyntaxHighlighter(editor.document()), m_editor(editor), m_rest(editor.document()) {
    m_slices.setSingleShot(true);
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, [this] { colourSlice(); });
}

void MKFieldEditorHighlighter::colourRest() {
    m_uncolouredFrom = -1;
    m_rest.setPosition(0);
    if (m_editor.textLength() >= kColouredAtOnce)
        m_slices.start();
}

void MKFieldEditorHighlighter::recolour() {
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

void MKFieldEditorHighlighter::colourShown(const QRect& rect) {
    if (!m_slices.isActive() || rect.isEmpty())
        return;
    colourBlocks(m_editor.cursorForPosition(rect.topLeft()).block(),
                 m_editor.cursorForPosition(rect.bottomRight()).block());
}

void MKFieldEditorHighlighter::highlightBlock(const QString& text) {
    if (m_uncolouredFrom >= 0 && currentBlock().position() >= m_uncolouredFrom) {
        setCurrentBlockUserData(nullptr);
        return;
    }
    if (!currentBlockUserData())
        setCurrentBlockUserData(new ColouredBlock);
    for (const QTextLayout::FormatRange& range : colours(text))
        setFormat(range.start, range.length, range.format);
}

QList<QTextLayout::FormatRange> MKFieldEditorHighlighter::colours(const QString& text) const {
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

void MKFieldEditorHighlighter::colourBlock(QTextBlock& block, std::pair<int, int>& changed) {
    block.setUserData(new ColouredBlock);
    QList<QTextLayout::FormatRange> ranges = colours(block.text());
    if (ranges == block.layout()->formats())
        return;
    block.layout()->setFormats(ranges);
    if (changed.first >= changed.second)
        changed.first = block.position();
    changed.second = block.position() + block.length();
}

void MKFieldEditorHighlighter::colourBlocks(QTextBlock block, const QTextBlock& last) {
    std::pair<int, int> changed;
    for (; block.isValid(); block = block.next()) {
        if (!block.userData())
            colourBlock(block, changed);
        if (block == last)
            break;
    }
    layOutAgain(changed);
}

void MKFieldEditorHighlighter::colourSlice() {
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

void MKFieldEditorHighlighter::layOutAgain(const std::pair<int, int>& changed) {
    const auto [from, to] = changed;
    if (to > from)
        document()->markContentsDirty(from, std::min(to, document()->characterCount()) - from);
}
