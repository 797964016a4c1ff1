// Breaks and measures runs of styled text into single lines, in points,
// exactly at quarter-point sizes: every layout is made at 16 times the
// size with hinting off and its geometry divided by 16. A line keeps its
// own justification as offsets after its spaces, which both drawing and
// caret positions use.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

class QPainter;
class QPointF;

// The look of units [start, start + length) of a typesetter's text.
struct TypesetFormat {
    int start = 0;
    int length = 0;
    QFont font;           // family, style name, weight and slant; its size is ignored
    double points = 12;   // the size in points, quarter points exact
    QColor color;         // invalid: the default black
    double kern = 0;      // extra space after each character, in points
    bool outline = false; // stroked in the colour over a transparent fill
};

// One typeset line of a typesetter's text.
class TypesetLine {
public:
    // Units of the typesetter's text the line holds.
    int stringLength() const { return m_length; }
    // The typographic width, trailing white space included; ascent, descent
    // and leading when asked for.
    double typographicBounds(double* ascent = nullptr, double* descent = nullptr,
                             double* leading = nullptr) const;
    // The width of the white space at the line's end.
    double trailingWhitespaceWidth() const { return m_trailing; }
    // The x of the caret before unit `index` of the line (0 to stringLength).
    double offsetForStringIndex(int index) const;
    // The unit index whose caret is nearest to x.
    int stringIndexForPosition(double x) const;
    // Spreads `width` minus the width without trailing white space over the
    // spaces between words; a line with no such space or no room stays as
    // it is. A second call replaces the first.
    void justify(double width);
    // Draws the line with the left end of its baseline at `origin`.
    void draw(QPainter& painter, const QPointF& origin) const;

private:
    friend class Typesetter;
    TypesetLine() = default;
    double justificationBefore(int index) const;

    std::unique_ptr<QTextLayout> m_layout;
    // The colour of a layout made without formats.
    QColor m_pen;
    int m_length = 0;
    double m_width = 0;
    double m_trailing = 0;
    // Units after which the justification adds m_extraPerSpace, ascending.
    std::vector<int> m_spaces;
    double m_extraPerSpace = 0;
};

class Typesetter {
public:
    Typesetter(const QString& text, const QList<TypesetFormat>& formats);

    const QString& text() const { return m_text; }
    // How many units from `start` fit in `width` points, breaking after
    // white space where it can and anywhere when a word alone is wider; 0
    // when not even the first character fits.
    int suggestLineBreak(int start, double width) const;
    // The line holding units [start, start + length). After a break that
    // kept all the rest of the text on the line, the line of that rest is
    // taken from the layout the break was found in.
    std::unique_ptr<TypesetLine> createLine(int start, int length) const;

    // The font a format is laid out with: 16 times its size, unhinted.
    static QFont layoutFont(const TypesetFormat& format);
    // Underline position below the baseline and thickness of `font` at
    // `points`, in points.
    static double underlineThickness(const QFont& font, double points, double* position);

private:
    // The layout of units [start, start + length); `pen` gets the colour to
    // draw it with when it has no formats, else an invalid colour.
    std::unique_ptr<QTextLayout> layout(int start, int length, QColor* pen) const;
    // How many units from `start` Qt puts on a line `width` points wide when
    // it lays out units [start, start + length); `first` gets the length of
    // the first character.
    int fitLine(int start, int length, double width, int* first) const;
    // How many units from `start` to lay out when looking for a break.
    int breakSearchLength(int start, double width) const;
    // Whether a break found in units [start, start + length) is the one
    // the whole rest of the text would give.
    bool partIsPlain(int start, int length) const;
    bool breakSettledWithin(int start, int fitted, int length) const;

    QString m_text;
    QList<TypesetFormat> m_formats;
    // The layout of units [m_restStart, end) when a break found they all
    // fit, laid out as createLine lays a line out; taken by createLine.
    mutable std::unique_ptr<QTextLayout> m_restLine;
    mutable int m_restStart = -1;
    mutable QColor m_restPen;
};
