// A field's value laid out as the day view draws and prints it: each
// paragraph in the direction of its first strong character and starting at
// that side, as the field editor shows it.
#pragma once

#include "day/PimDayLayout.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QTextLayout>

#include <memory>
#include <utility>
#include <vector>

class PimCellText {
public:
    // One line of the laid-out text; `start` is where its paragraph begins in
    // the slot's text, so that `start` + a cursor index of `line` is an index
    // of the value.
    struct Line {
        QTextLine line;
        qsizetype start = 0;
        size_t paragraph = 0;
    };

    // Lays out the value for a frame `width` wide: a wrapping field wraps
    // each paragraph, a single-line one is one line cut at the end with an
    // ellipsis; the find text's occurrences on `findColor`, the acronyms in
    // `acronymColor`. The lines stand one below the other from y = 0. The
    // occurrences are drawn behind the text, which keeps its shapes: a
    // match inside a word highlights its whole letters with their marks.
    PimCellText(const PimFieldSlot& slot, const QFont& font, double width, const QColor& findColor,
                const QColor& acronymColor);
    PimCellText(const PimCellText&) = delete;
    PimCellText& operator=(const PimCellText&) = delete;

    // Every line, top to bottom; valid while this object lives.
    std::vector<Line> lines() const;
    // Draws every line with the frame's top left at `at`.
    void draw(QPainter& painter, const QPointF& at) const;
    // Draws one of the lines, with its highlights, the same way.
    void drawLine(QPainter& painter, const QPointF& at, const Line& line) const;

private:
    struct Paragraph {
        std::unique_ptr<QTextLayout> layout;
        qsizetype start = 0;
        // The find text's occurrences in the paragraph's indexes, from and to.
        QList<std::pair<qsizetype, qsizetype>> found;
    };
    void drawHighlights(QPainter& painter, const QPointF& at, const Line& line) const;

    QColor m_findColor;
    std::vector<Paragraph> m_paragraphs;
};
