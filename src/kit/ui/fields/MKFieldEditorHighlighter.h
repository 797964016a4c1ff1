// The field editor's colours: the marks its owner sets (a known acronym)
// and the misspelled words underlined, in each paragraph of the text. A
// long text is coloured a part at a time: its start at once, what is drawn
// before it is drawn, the rest in slices from the event loop, so that the
// window answers while a long value opens.
#pragma once

#include "fields/MKCompletionFieldEditor.h"

#include <QList>
#include <QSyntaxHighlighter>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>

#include <functional>
#include <utility>

class QRect;
class QTextBlock;

class MKFieldEditorHighlighter : public QSyntaxHighlighter {
public:
    // A text is coloured at once only as far as this many characters from
    // its start.
    static constexpr qsizetype kColouredAtOnce = 32768;

    // Colours the document of `editor`, which owns the highlighter through it.
    explicit MKFieldEditorHighlighter(MKCompletionFieldEditor& editor);

    std::function<QList<MKTextMark>(const QString&)> marks;

    // Paragraphs that start this far into the text and change before
    // colourRest() are left uncoloured; -1 colours every one.
    void leaveUncolouredFrom(qsizetype position) { m_uncolouredFrom = position; }
    // Colours the paragraphs left uncoloured, a slice at a time.
    void colourRest();
    // Colours the whole text again: a short one at once, a long one at its
    // start and then as colourRest() does.
    void recolour();
    // Colours the uncoloured paragraphs that the viewport's `rect` shows.
    void colourShown(const QRect& rect);

protected:
    void highlightBlock(const QString& text) override;

private:
    // The paragraph's colours: the marks, and the misspelled words
    // underlined.
    QList<QTextLayout::FormatRange> colours(const QString& text) const;
    // Colours one paragraph of a long text outside the document's own
    // changes: its layout takes the formats, and the paragraphs whose
    // formats changed (`changed`, from and to) are laid out again together.
    void colourBlock(QTextBlock& block, std::pair<int, int>& changed);
    // Colours the uncoloured paragraphs from `first` to `last`, both
    // included, and lays out again what changed in one pass: each
    // paragraph's own pass would move every paragraph after it.
    void colourBlocks(QTextBlock block, const QTextBlock& last);
    // Colours uncoloured paragraphs from where the last slice stopped, for
    // a bounded time, and leaves the rest to the next slice.
    void colourSlice();
    void layOutAgain(const std::pair<int, int>& changed);

    MKCompletionFieldEditor& m_editor;
    // Where the paragraphs still to colour begin; edits move it along.
    QTextCursor m_rest;
    QTimer m_slices;
    qsizetype m_uncolouredFrom = -1;
};
