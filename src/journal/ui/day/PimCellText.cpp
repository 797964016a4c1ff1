#include "day/PimCellText.h"

#include "MKTextHelpers.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>

#include <algorithm>

PimCellText::PimCellText(const PimFieldSlot& slot, const QFont& font, double width,
                         const QColor& findColor, const QColor& acronymColor)
    : m_findColor(findColor) {
    // A wrapping field keeps its paragraphs; a single-line one shows the
    // value on one line, as much of it as fits.
    QStringList paragraphs;
    if (slot.wraps) {
        paragraphs = slot.text.split(QLatin1Char('\n'));
    } else {
        QString text = slot.text;
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QFontMetricsF metrics(font);
        QString shown = metrics.elidedText(text, Qt::ElideRight, width);
        // Where not even a letter and the ellipsis fit, the letters that do
        // (the first one at least, cut) stand for the value: never nothing.
        if (shown.size() <= 1 && text.size() > 1) {
            qsizetype letters = 1;
            while (letters < text.size() &&
                   metrics.horizontalAdvance(text.left(letters + 1)) <= width)
                ++letters;
            // A letter is shown whole, with its marks.
            shown = text.left(WholeClusters(text, 0, letters).second);
        }
        paragraphs.append(shown);
    }
    QTextCharFormat acronym;
    acronym.setForeground(acronymColor);
    double y = 0;
    qsizetype start = 0;
    for (const QString& text : std::as_const(paragraphs)) {
        auto layout = std::make_unique<QTextLayout>(text, font);
        // Each paragraph runs in the direction of its first strong
        // character and starts at that side, as in the field editor.
        const bool rightToLeft = text.isRightToLeft();
        QTextOption option(slot.centred  ? Qt::AlignHCenter
                           : rightToLeft ? Qt::AlignRight
                                         : Qt::AlignLeft);
        option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(slot.wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                      : QTextOption::NoWrap);
        layout->setTextOption(option);
        // The marks of the value that fall in this paragraph, in its indexes.
        QList<QTextLayout::FormatRange> formats;
        const auto addFormat = [&](qsizetype from, qsizetype length,
                                   const QTextCharFormat& format) {
            const qsizetype begin = std::max(from - start, qsizetype(0));
            const qsizetype end = std::min(from + length - start, text.size());
            if (begin < end)
                formats.append({int(begin), int(end - begin), format});
        };
        for (const PimAcronymMark& mark : slot.acronyms)
            addFormat(mark.start, mark.length, acronym);
        layout->setFormats(formats);
        // The find text's occurrences are no format: a change of format
        // splits the text where it is shaped, and a match inside a word
        // would break its joining or leave a vowel sign on its own.
        QList<std::pair<qsizetype, qsizetype>> found;
        for (const PimTextRange& range : slot.highlights) {
            const qsizetype begin = std::max(qsizetype(range.location) - start, qsizetype(0));
            const qsizetype end =
                std::min(qsizetype(range.location) + range.length - start, text.size());
            if (begin < end)
                found.append(WholeClusters(text, begin, end));
        }
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        m_paragraphs.push_back({std::move(layout), start, std::move(found)});
        start += text.size() + 1;
    }
}

std::vector<PimCellText::Line> PimCellText::lines() const {
    std::vector<Line> all;
    for (size_t index = 0; index < m_paragraphs.size(); ++index) {
        const Paragraph& paragraph = m_paragraphs[index];
        for (int i = 0; i < paragraph.layout->lineCount(); ++i)
            all.push_back({paragraph.layout->lineAt(i), paragraph.start, index});
    }
    return all;
}

void PimCellText::drawHighlights(QPainter& painter, const QPointF& at, const Line& line) const {
    const QTextLine& shown = line.line;
    const qsizetype lineStart = shown.textStart();
    const qsizetype lineEnd = lineStart + shown.textLength();
    for (const auto& [from, to] : m_paragraphs[line.paragraph].found) {
        const qsizetype begin = std::max(from, lineStart);
        const qsizetype end = std::min(to, lineEnd);
        if (begin >= end)
            continue;
        // One rectangle for each run of glyphs the range shows as, in the
        // order the line shows them: a match across a change of direction
        // is in pieces.
        for (const QGlyphRun& run : shown.glyphRuns(int(begin), int(end - begin))) {
            const QRectF glyphs = run.boundingRect();
            painter.fillRect(
                QRectF(at.x() + glyphs.left(), at.y() + shown.y(), glyphs.width(), shown.height()),
                m_findColor);
        }
    }
}

void PimCellText::draw(QPainter& painter, const QPointF& at) const {
    const std::vector<Line> all = lines();
    for (const Line& line : all)
        drawHighlights(painter, at, line);
    for (const Paragraph& paragraph : m_paragraphs)
        paragraph.layout->draw(&painter, at);
}

void PimCellText::drawLine(QPainter& painter, const QPointF& at, const Line& line) const {
    drawHighlights(painter, at, line);
    line.line.draw(&painter, at);
}
