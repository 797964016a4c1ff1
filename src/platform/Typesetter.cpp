#include "Typesetter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QTextOption>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

namespace {

// Layouts are made at this multiple of the asked size, so that quarter
// points become whole pixels.
constexpr double kScale = 16;
// Wide enough for any line the engine lays out, in layout pixels.
constexpr double kUnlimitedWidth = 1e7;

QTextCharFormat makeCharFormat(const TypesetFormat& format) {
    QTextCharFormat chars;
    chars.setFont(Typesetter::layoutFont(format), QTextCharFormat::FontPropertiesAll);
    const QColor color = format.color.isValid() ? format.color : QColor(Qt::black);
    if (format.outline) {
        chars.setTextOutline(QPen(color, 0.03 * format.points * kScale));
        chars.setForeground(Qt::transparent);
    } else {
        chars.setForeground(color);
    }
    return chars;
}

// What a layout is made with for one look: its character format, and for
// a run of one look the font and pen that stand in for the format.
struct Look {
    QTextCharFormat chars;
    QFont font;
    QColor color;
};

// The looks last laid out: a run's few looks come back line after line, and
// making a format from a font costs more than shaping a short line.
Look look(const TypesetFormat& format) {
    struct Entry {
        QFont font;
        double points;
        QColor color;
        double kern;
        bool outline;
        Look look;
    };
    constexpr size_t kKept = 16;
    static std::mutex s_lock;
    static auto* s_entries = new std::vector<Entry>; // lives to the end of the process
    static size_t s_next = 0;
    const std::lock_guard<std::mutex> lock(s_lock);
    for (const Entry& e : *s_entries) {
        if (e.points == format.points && e.kern == format.kern && e.outline == format.outline &&
            e.color == format.color && e.font == format.font)
            return e.look;
    }
    Look made{makeCharFormat(format), Typesetter::layoutFont(format),
              format.color.isValid() ? format.color : QColor(Qt::black)};
    Entry entry{format.font, format.points, format.color, format.kern, format.outline, made};
    if (s_entries->size() < kKept)
        s_entries->push_back(std::move(entry));
    else
        (*s_entries)[s_next++ % kKept] = std::move(entry);
    return made;
}

bool isBreakingSpace(QChar c) {
    return c.isSpace() && c != QChar(0x00A0) && c != QChar(0x202F) && c != QChar(0x2007);
}

} // namespace

QFont Typesetter::layoutFont(const TypesetFormat& format) {
    QFont font = format.font;
    font.setPixelSize(std::max(1, int(std::lround(format.points * kScale))));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    if (format.kern != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, format.kern * kScale);
    return font;
}

double Typesetter::underlineThickness(const QFont& font, double points, double* position) {
    TypesetFormat format;
    format.font = font;
    format.points = points;
    const QFontMetricsF metrics(layoutFont(format));
    if (position)
        *position = std::abs(metrics.underlinePos()) / kScale;
    return metrics.lineWidth() / kScale;
}

Typesetter::Typesetter(const QString& text, const QList<TypesetFormat>& formats)
    : m_text(text), m_formats(formats) {}

std::unique_ptr<QTextLayout> Typesetter::layout(int start, int length, QColor* pen) const {
    const QString text = m_text.mid(start, length);
    QList<QTextLayout::FormatRange> ranges;
    const TypesetFormat* only = nullptr;
    for (const TypesetFormat& f : m_formats) {
        const int from = std::max(f.start, start);
        const int to = std::min(f.start + f.length, start + length);
        if (from < to) {
            only = ranges.isEmpty() && from == start && to == start + length ? &f : nullptr;
            ranges.append({from - start, to - from, QTextCharFormat()});
        }
    }
    std::unique_ptr<QTextLayout> result;
    if (only && !only->outline) {
        // One look for the whole text: the layout's own font, kept with its
        // font engine, and the colour drawn with the painter's pen.
        const Look one = look(*only);
        result = std::make_unique<QTextLayout>(text, one.font);
        *pen = one.color;
    } else {
        for (qsizetype i = 0, k = 0; i < m_formats.size(); ++i) {
            const TypesetFormat& f = m_formats.at(i);
            if (std::max(f.start, start) < std::min(f.start + f.length, start + length))
                ranges[k++].format = look(f).chars;
        }
        result = std::make_unique<QTextLayout>(text);
        result->setFormats(ranges);
        *pen = QColor();
    }
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    result->setTextOption(option);
    // A line is measured, hit and drawn from the same glyphs: without the
    // cache, ending the layout drops them and every caret position and
    // every drawing shapes the text again.
    result->setCacheEnabled(true);
    return result;
}

int Typesetter::fitLine(int start, int length, double width, int* first) const {
    QColor pen;
    std::unique_ptr<QTextLayout> l = layout(start, length, &pen);
    l->beginLayout();
    QTextLine line = l->createLine();
    line.setLineWidth(std::max(0.0, width) * kScale);
    const int fitted = line.textLength();
    // Asked before the layout ends, while its character attributes are
    // still there.
    *first = l->nextCursorPosition(0);
    if (fitted == length && start + length == m_text.size()) {
        // All the rest fits: this is the line createLine would make, laid
        // out again from the same glyphs as it lays its own out, unwrapped.
        QTextOption option = l->textOption();
        option.setWrapMode(QTextOption::NoWrap);
        l->setTextOption(option);
        line.setNumColumns(INT_MAX);
        line.setLineWidth(kUnlimitedWidth);
        l->endLayout();
        m_restLine = std::move(l);
        m_restStart = start;
        m_restPen = pen;
        return fitted;
    }
    l->endLayout();
    return fitted;
}

int Typesetter::breakSearchLength(int start, double width) const {
    // A line of average text (half an em a unit) at the smallest size of
    // the run and a few words more; the rest of a paragraph is often
    // several times that.
    double points = 0;
    for (const TypesetFormat& f : m_formats)
        if (f.start + f.length > start && f.length > 0 && (points == 0 || f.points < points))
            points = f.points;
    if (points <= 0 || width <= 0)
        return int(m_text.size()) - start;
    const double units = std::min(double(m_text.size()), 2 * width / points) + 24;
    return std::min(int(units), int(m_text.size()) - start);
}

bool Typesetter::partIsPlain(int start, int length) const {
    // Scripts whose shaping stays inside a word and that run left to right.
    for (int i = start; i < start + length; ++i) {
        const char16_t c = m_text.at(i).unicode();
        const bool plain = (c >= 0x20 && c < 0x0590) || (c >= 0x1E00 && c < 0x2000) ||
                           (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) ||
                           (c >= 0x20A0 && c < 0x2C00);
        if (!plain)
            return false;
    }
    return true;
}

bool Typesetter::breakSettledWithin(int start, int fitted, int length) const {
    // The break depends on the glyphs up to the end of the word that did not
    // fit. In a plain part (partIsPlain), when that word, the white space
    // after it and one whole word more lie inside [start, start + length),
    // laying out the whole rest breaks at the same place.
    const int end = start + length;
    if (fitted >= length)
        return false;
    int i = start + fitted;
    const auto skip = [&](bool spaces) {
        while (i < end && isBreakingSpace(m_text.at(i)) == spaces)
            ++i;
    };
    skip(false); // the rest of the word that did not fit
    skip(true);
    skip(false); // one whole word more
    return i < end;
}

int Typesetter::suggestLineBreak(int start, double width) const {
    start = std::clamp(start, 0, int(m_text.size()));
    if (start == m_text.size())
        return 0;
    const int rest = int(m_text.size()) - start;
    // Shaping the whole rest of a long paragraph for every line would shape
    // it again and again; a part long enough to hold the line and the word
    // after it gives the same break.
    int first = 0;
    int fitted = -1;
    const int part = breakSearchLength(start, width);
    // Text that might run right to left, or whose shaping might reach
    // further, is always laid out whole, without shaping the part first.
    if (part < rest && partIsPlain(start, part)) {
        fitted = fitLine(start, part, width, &first);
        if (!breakSettledWithin(start, fitted, part))
            fitted = -1;
    }
    if (fitted < 0)
        fitted = fitLine(start, rest, width, &first);
    // Qt puts at least one character on a line; the first one counts only
    // when it fits. The caret positions of a line stop at its width, so the
    // character is measured on a line of its own.
    if (fitted <= first && !isBreakingSpace(m_text.at(start)) &&
        createLine(start, first)->typographicBounds() > width + 0.001)
        return 0;
    return fitted;
}

std::unique_ptr<TypesetLine> Typesetter::createLine(int start, int length) const {
    start = std::clamp(start, 0, int(m_text.size()));
    length = std::clamp(length, 0, int(m_text.size()) - start);
    std::unique_ptr<TypesetLine> result(new TypesetLine);
    result->m_length = length;
    QTextLine line;
    if (m_restLine && m_restStart == start && start + length == m_text.size()) {
        // The layout the break was looked for in holds this very line.
        result->m_layout = std::move(m_restLine);
        result->m_pen = m_restPen;
        line = result->m_layout->lineAt(0);
    } else {
        result->m_layout = layout(start, length, &result->m_pen);
        QTextOption option = result->m_layout->textOption();
        option.setWrapMode(QTextOption::NoWrap);
        result->m_layout->setTextOption(option);
        result->m_layout->beginLayout();
        line = result->m_layout->createLine();
        if (line.isValid())
            line.setLineWidth(kUnlimitedWidth);
        result->m_layout->endLayout();
    }
    if (!line.isValid())
        return result;
    // Both widths come from caret positions: Qt measures a layout's last
    // line without its trailing spaces in naturalTextWidth.
    const QString text = m_text.mid(start, length);
    int contentEnd = length;
    while (contentEnd > 0 && isBreakingSpace(text.at(contentEnd - 1)))
        --contentEnd;
    const double end = line.cursorToX(length);
    result->m_width = end / kScale;
    result->m_trailing = (end - line.cursorToX(contentEnd)) / kScale;
    return result;
}

double TypesetLine::typographicBounds(double* ascent, double* descent, double* leading) const {
    const QTextLine line = m_layout && m_layout->lineCount() ? m_layout->lineAt(0) : QTextLine();
    if (ascent)
        *ascent = line.isValid() ? line.ascent() / kScale : 0;
    if (descent)
        *descent = line.isValid() ? line.descent() / kScale : 0;
    if (leading)
        *leading = line.isValid() ? line.leading() / kScale : 0;
    return m_width + justificationBefore(m_length);
}

double TypesetLine::justificationBefore(int index) const {
    const auto before = std::upper_bound(m_spaces.begin(), m_spaces.end(), index);
    return double(before - m_spaces.begin()) * m_extraPerSpace;
}

double TypesetLine::offsetForStringIndex(int index) const {
    if (!m_layout || m_layout->lineCount() == 0)
        return 0;
    index = std::clamp(index, 0, m_length);
    return m_layout->lineAt(0).cursorToX(index) / kScale + justificationBefore(index);
}

int TypesetLine::stringIndexForPosition(double x) const {
    if (!m_layout || m_layout->lineCount() == 0)
        return 0;
    // Undo the justification: find the gap between spaces x falls in.
    size_t gap = 0;
    while (gap < m_spaces.size() && x >= offsetForStringIndex(m_spaces[gap]) - m_extraPerSpace / 2)
        ++gap;
    const double plain = x - double(gap) * m_extraPerSpace;
    return m_layout->lineAt(0).xToCursor(plain * kScale, QTextLine::CursorBetweenCharacters);
}

void TypesetLine::justify(double width) {
    m_spaces.clear();
    m_extraPerSpace = 0;
    if (!m_layout)
        return;
    const QString& text = m_layout->text();
    int contentEnd = m_length;
    while (contentEnd > 0 && isBreakingSpace(text.at(contentEnd - 1)))
        --contentEnd;
    const double extra = width - (m_width - m_trailing);
    for (int i = 0; i < contentEnd; ++i)
        if (text.at(i) == QLatin1Char(' '))
            m_spaces.push_back(i + 1);
    if (m_spaces.empty() || extra <= 0) {
        m_spaces.clear();
        return;
    }
    m_extraPerSpace = extra / double(m_spaces.size());
}

void TypesetLine::draw(QPainter& painter, const QPointF& origin) const {
    if (!m_layout || m_layout->lineCount() == 0)
        return;
    const QTextLine line = m_layout->lineAt(0);
    painter.save();
    painter.translate(origin);
    painter.scale(1 / kScale, 1 / kScale);
    if (m_pen.isValid())
        painter.setPen(QPen(QBrush(m_pen), 0));
    const QPointF top(0, -line.ascent());
    if (m_spaces.empty()) {
        m_layout->draw(&painter, top);
        painter.restore();
        return;
    }
    // Each word moves right by the justification before it; the pieces are
    // cut in the middle of the spaces so that no glyph is cut.
    double left = -kUnlimitedWidth;
    for (size_t k = 0; k <= m_spaces.size(); ++k) {
        const double right =
            k < m_spaces.size()
                ? (line.cursorToX(m_spaces[k] - 1) + line.cursorToX(m_spaces[k])) / 2
                : kUnlimitedWidth;
        painter.save();
        painter.translate(double(k) * m_extraPerSpace * kScale, 0);
        painter.setClipRect(QRectF(left, -kUnlimitedWidth, right - left, 2 * kUnlimitedWidth));
        m_layout->draw(&painter, top);
        painter.restore();
        left = right;
    }
    painter.restore();
}
