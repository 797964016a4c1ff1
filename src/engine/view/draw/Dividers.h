// Dividers: the ornament drawn centred in a divider line (asterisks,
// diamonds, squares or circles with side lines, rules, a tapering pyramid
// or "The End"), and whether a page divider shows at all.
#pragma once

#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <cstdint>

class QPainter;
struct FormattedLine;

enum DividerStyle : uint32_t {
    kDividerAsterisk = 0,
    kDividerTwoDiamonds = 1,
    kDividerDiamond = 2,
    kDividerDiamondLine = 3,
    kDividerSquare = 4,
    kDividerSquareLine = 5,
    kDividerCircle = 6,
    kDividerCircleLine = 7,
    kDividerPyramid = 8,
    kDividerPlainLine = 9,
    kDividerTheEnd = 10,
};

// One path of an ornament, filled (when asked) and stroked `width` wide.
struct DividerStroke {
    QPainterPath path;
    float width = 0;
    bool filled = false;
};

// A text of an ornament, its top-left corner at `at`.
struct DividerText {
    QString text;
    QPointF at;
};

struct DividerOrnament {
    QList<DividerStroke> strokes;
    QList<DividerText> texts;
};

// The ornament of `style` centred in `band`, its texts set in `font`;
// empty for a style that has none.
DividerOrnament MakeDividerOrnament(uint32_t style, const QRectF& band, const QFont& font);
// Draws the divider of a divider line in the line box `lineRect`: over the
// selection highlight when the divider is selected, not at all for a page
// divider inside the shown range (unless marks are shown), and with an
// outline of its band while marks are shown.
void DrawDivider(QPainter& painter, const FormattedLine& line, const QRectF& lineRect);
