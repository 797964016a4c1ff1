// The pieces of each junction code are written as text, the way they are
// drawn: points are "L-0.5,T" (the rectangle's left less half a line width,
// its top), "→" joins the points of one line, ";" starts another line, and
// "rect a b" is a closed rectangle with corners a and b. The letters after
// the code say on which sides the background grows.
#include "draw/DoubleBorder.h"

#include "layout/BorderGeometry.h"

#include <QList>
#include <QStringList>

#include <array>

namespace {

// Raw text of one junction: the sides on which the background grows and the line pieces. It is
// parsed once by junctions().
struct PieceSource {
    const char* grows;
    const char* pieces;
};

// Index = junction code; code 0 draws no lines.
constexpr std::array<PieceSource, 38> kPieceSources = {{
    {"", ""},
    {"l", "L-0.5,T → L-0.5,B; L-2.5,T → L-2.5,B"},
    {"r", "R+0.5,T → R+0.5,B; R+2.5,T → R+2.5,B"},
    {"t", "L,T-0.5 → R,T-0.5; L,T-2.5 → R,T-2.5"},
    {"b", "L,B+0.5 → R,B+0.5; L,B+2.5 → R,B+2.5"},
    {"lt", "L-0.5,B → L-0.5,T-0.5 → R,T-0.5; L-2.5,B → L-2.5,T-2.5 → R,T-2.5"},
    {"tr", "L,T-0.5 → R+0.5,T-0.5 → R+0.5,B; L,T-2.5 → R+2.5,T-2.5 → R+2.5,B"},
    {"lb", "L-0.5,T → L-0.5,B+0.5 → R,B+0.5; L-2.5,T → L-2.5,B+2.5 → R,B+2.5"},
    {"rb", "L,B+0.5 → R+0.5,B+0.5 → R+0.5,T; L,B+2.5 → R+2.5,B+2.5 → R+2.5,T"},
    {"lt", "L-0.5,B → L-0.5,T-0.5 → R,T-0.5; L-3,T-2.5 → L-2,T-2.5; L-1,T-2.5 → R,T-2.5; "
           "L-2.5,T-1 → L-2.5,B"},
    {"lt", "L-0.5,B → L-0.5,T-0.5 → R,T-0.5; L-3,T-2.5 → R,T-2.5; L-2.5,T-1 → L-2.5,B"},
    {"ltr", "L-0.5,B → L-0.5,T-0.5 → R+0.5,T-0.5 → R+0.5,B; L-3,T-2.5 → R+2.5,T-2.5 → R+2.5,B; "
            "L-2.5,T-1 → L-2.5,B"},
    {"lt", "L-0.5,B → L-0.5,T-0.5 → R,T-0.5; L-1,T-2.5 → R,T-2.5; L-2.5,T-3 → L-2.5,B"},
    {"ltr", "L-0.5,B → L-0.5,T-0.5 → R+0.5,T-0.5 → R+0.5,B; L-3,T-2.5 → L-2,T-2.5; "
            "L-1,T-2.5 → R+1,T-2.5; L-2.5,T-1 → L-2.5,B; R+2.5,T-3 → R+2.5,B"},
    {"ltb", "R,T-0.5 → L-0.5,T-0.5 → L-0.5,B+0.5 → R,B+0.5; L-1,T-2.5 → R,T-2.5; "
            "L-2.5,T-3 → L-2.5,B+2.5 → R,B+2.5"},
    {"ltb", "R,T-0.5 → L-0.5,T-0.5 → L-0.5,B+0.5 → R,B+0.5; L-3,T-2.5 → L-2,T-2.5; "
            "L-1,T-2.5 → R,T-2.5; L-3,B+2.5 → R,B+2.5; L-2.5,T-1 → L-2.5,B+1"},
    {"ltrb", "rect L-0.5,T-0.5 R+0.5,B+0.5; L-3,T-2.5 → L-2,T-2.5; L-1,T-2.5 → R+1,T-2.5; "
             "L-3,B+2.5 → R+2.5,B+2.5 → R+2.5,T-3; L-2.5,T-1 → L-2.5,B+1"},
    {"tr", "L,T-0.5 → R+0.5,T-0.5 → R+0.5,B; L,T-2.5 → R+1,T-2.5; R+2.5,T-3 → R+2.5,B"},
    {"lb", "L-0.5,T → L-0.5,B+0.5 → R,B+0.5; L-2.5,T → L-2.5,B+1; L-3,B+2.5 → R,B+2.5"},
    {"lt", "L-2.5,T-3 → L-2.5,T-0.5 → R,T-0.5; L-1,T-2.5 → R,T-2.5"},
    {"ltr", "L-0.5,B → L-0.5,T-0.5 → R+2.5,T-0.5 → R+2.5,T-3; L-3,T-2.5 → L-2,T-2.5; "
            "L-1,T-2.5 → R+1,T-2.5; L-2.5,T-1 → L-2.5,B"},
    {"ltrb", "rect L-0.5,T-0.5 R+0.5,B+0.5; rect L-2.5,T-2.5 R+2.5,B+2.5"},
    {"ltb", "R,T-0.5 → L-0.5,T-0.5 → L-0.5,B+0.5 → R,B+0.5; "
            "R,T-2.5 → L-2.5,T-2.5 → L-2.5,B+2.5 → R,B+2.5"},
    {"trb", "L,T-0.5 → R+0.5,T-0.5 → R+0.5,B+0.5 → L,B+0.5; "
            "L,T-2.5 → R+2.5,T-2.5 → R+2.5,B+2.5 → L,B+2.5"},
    {"ltrb", "rect L-0.5,T-0.5 R+0.5,B+0.5; L-3,T-2.5 → R+2.5,T-2.5 → R+2.5,B+2.5 → L-3,B+2.5; "
             "L-2.5,T-1 → L-2.5,B+1"},
    {"tb", "L,T-0.5 → R,T-0.5; L,B+0.5 → R,B+0.5; L,T-2.5 → R,T-2.5; L,B+2.5 → R,B+2.5"},
    {"ltb", "R,T-0.5 → L-0.5,T-0.5 → L-0.5,B+0.5 → R,B+0.5; L-3,T-2.5 → R,T-2.5; "
            "L-3,B+2.5 → R,B+2.5; L-2.5,T-1 → L-2.5,B+1"},
    {"ltr", "L-0.5,B → L-0.5,T-0.5 → R+0.5,T-0.5 → R+0.5,B; "
            "L-2.5,B → L-2.5,T-2.5 → R+2.5,T-2.5 → R+2.5,B"},
    {"lrb", "L-0.5,T → L-0.5,B+0.5 → R+0.5,B+0.5 → R+0.5,T; "
            "L-2.5,T → L-2.5,B+2.5 → R+2.5,B+2.5 → R+2.5,T"},
    {"ltrb", "rect L-0.5,T-0.5 R+0.5,B+0.5; L-1,T-2.5 → R+1,T-2.5; "
             "L-2.5,T-3 → L-2.5,B+2.5 → R+2.5,B+2.5 → R+2.5,T-3"},
    {"lr", "L-0.5,T → L-0.5,B; R+0.5,T → R+0.5,B; L-2.5,T → L-2.5,B; R+2.5,T → R+2.5,B"},
    {"ltr", "L-0.5,B → L-0.5,T-0.5 → R+0.5,T-0.5 → R+0.5,B; L-1,T-2.5 → R+1,T-2.5; "
            "L-2.5,T-3 → L-2.5,B; R+2.5,T-3 → R+2.5,B"},
    {"ltr", "L-2.5,T-3 → L-2.5,T-0.5 → R+2.5,T-0.5 → R+2.5,T-3; L-1,T-2.5 → R+1,T-2.5"},
    {"lrb", "L-0.5,T → L-0.5,B+0.5 → R+0.5,B+0.5 → R+0.5,T; L-2.5,T → L-2.5,B+1; "
            "L-3,B+2.5 → R+2.5,B+2.5 → R+2.5,T"},
    {"trb", "L,T-0.5 → R+0.5,T-0.5 → R+0.5,B+0.5 → L,B+0.5; L,T-2.5 → R+1,T-2.5; "
            "L,B+2.5 → R+2.5,B+2.5 → R+2.5,T-3"},
    {"ltrb", "L-3,T-2.5 → L-2,T-2.5; L-1,T-2.5 → R+1,T-2.5; L-3,B+2.5 → R+3,B+2.5; "
             "R+2.5,T-3 → R+2.5,T-0.5 → L-0.5,T-0.5 → L-0.5,B+0.5 → R+3,B+0.5; "
             "L-2.5,T-1 → L-2.5,B+1"},
    {"ltrb", "L-2.5,T-3 → L-2.5,T-0.5 → R+2.5,T-0.5 → R+2.5,T-3; L-1,T-2.5 → R+1,T-2.5; "
             "L-3,B+0.5 → R+3,B+0.5; L-3,B+2.5 → R+3,B+2.5"},
    {"ltb", "L-2.5,T-3 → L-2.5,T-0.5 → R,T-0.5; L-1,T-2.5 → R,T-2.5; L-3,B+0.5 → R,B+0.5; "
            "L-3,B+2.5 → R,B+2.5"},
}};

// A point as the text gives it: an edge of the rectangle and a distance
// from it in line widths, across and down.
struct PiecePoint {
    // x is measured from r.right() when fromRight, else from r.left(), plus dx line widths. y
    // works the same way with the bottom or top.
    bool fromRight = false;
    double dx = 0;
    bool fromBottom = false;
    double dy = 0;
};

// A polyline through its points, or, when rectangle, a closed rectangle given by exactly two
// opposite corners.
struct Piece {
    QList<PiecePoint> points;
    bool rectangle = false;
};

// grows holds kSide flags. The pieces are in the order their text lists them.
struct Junction {
    uint32_t grows = 0;
    QList<Piece> pieces;
};

// "L-0.5" → (false, -0.5); "R" → (true, 0).
std::pair<bool, double> readCoordinate(const QString& text, QChar far) {
    // The first letter is compared with the far edge's letter, and the rest is read as a number.
    // For example, "T-2.5" with 'B' gives (false, -2.5), and "R+2.5" with 'R' gives (true, 2.5).
    const QString t = text.trimmed();
    return {t.at(0) == far, t.size() > 1 ? t.mid(1).toDouble() : 0.0};
}

PiecePoint readPoint(const QString& text) {
    // The text before the comma gives x, and the text after it gives y.
    const QStringList parts = text.split(u',');
    PiecePoint point;
    std::tie(point.fromRight, point.dx) = readCoordinate(parts.at(0), u'R');
    std::tie(point.fromBottom, point.dy) = readCoordinate(parts.at(1), u'B');
    return point;
}

Junction readJunction(const PieceSource& source) {
    Junction junction;
    const QString grows = QString::fromLatin1(source.grows);
    // Each letter sets its side's flag, whatever the letters' order.
    junction.grows =
        (grows.contains(u'l') ? kSideLeft : 0) | (grows.contains(u'r') ? kSideRight : 0) |
        (grows.contains(u't') ? kSideTop : 0) | (grows.contains(u'b') ? kSideBottom : 0);
    // Pieces are decoded as UTF-8 because their point separator "→" is not ASCII. The grow letters
    // are plain ASCII.
    const QString text = QString::fromUtf8(source.pieces);
    for (const QString& pieceText : text.split(u';', Qt::SkipEmptyParts)) {
        Piece piece;
        QString body = pieceText.trimmed();
        if (body.startsWith(QLatin1String("rect "))) {
            piece.rectangle = true;
            // The five characters of "rect " are dropped, and the rest is split on spaces into the
            // two corners.
            for (const QString& corner : body.mid(5).split(u' ', Qt::SkipEmptyParts)) {
                piece.points.append(readPoint(corner));
            }
        } else {
            for (const QString& point : body.split(QStringLiteral("→"))) {
                piece.points.append(readPoint(point));
            }
        }
        junction.pieces.append(piece);
    }
    return junction;
}

// Parsed from kPieceSources on the first call, as a function-local static, and shared by every
// later call.
const std::array<Junction, 38>& junctions() {
    static const std::array<Junction, 38> table = [] {
        std::array<Junction, 38> read;
        for (size_t code = 0; code < read.size(); ++code) {
            read[code] = readJunction(kPieceSources[code]);
        }
        return read;
    }();
    return table;
}

// Kind 14's rows after the first leave their sides to the band, so the
// horizontal lines of these codes run on across it.
bool stretchesLeft(uint32_t code) {
    return code == 3 || code == 25;
}
// More codes stretch on the right than on the left: 3, 9, 15 and 25 against 3 and 25.
bool stretchesRight(uint32_t code) {
    return code == 3 || code == 9 || code == 15 || code == 25;
}

// `first` wins over `second`. In a single column both first and last are true, so byColumn returns
// its first value. For that reason, DoubleJunction handles single rows and columns before the
// general cases.
uint32_t pick(bool first, uint32_t a, bool second, uint32_t b, uint32_t otherwise) {
    return first ? a : second ? b : otherwise;
}

} // namespace

// Maps a border kind and the cell's place in the grid to a junction code from 0 to 37. Tests run
// from a lone cell, to a single column, to a single row, to the general grid, because pick favours
// the first matching flag.
uint32_t DoubleJunction(uint32_t kind, const BorderEdges& edges) {
    const uint32_t r = edges.rowIndex;
    const uint32_t c = edges.columnIndex;
    const bool firstRow = r == 0;
    const bool lastRow = r + 1 == edges.rowCount;
    const bool firstColumn = c == 0;
    const bool lastColumn = c + 1 == edges.columnCount;
    const bool lone = edges.rowCount == 1 && edges.columnCount == 1;
    const bool oneColumn = firstColumn && lastColumn;
    const bool oneRow = firstRow && lastRow;
    // By column (first, last, other) and by row (first, last, other).
    const auto byColumn = [&](uint32_t first, uint32_t last, uint32_t other) {
        return pick(firstColumn, first, lastColumn, last, other);
    };
    const auto byRow = [&](uint32_t first, uint32_t last, uint32_t other) {
        return pick(firstRow, first, lastRow, last, other);
    };
    // Kind 10's and 11's single column and single row, shared by kind 12.
    const auto row1Column = [&] {
        if (firstRow) {
            return 27u;
        }
        // r == 1 together with lastRow means a table of exactly two rows. For one column of 3
        // rows, rows 0, 1 and 2 get 27, 31 and 28.
        if (r == 1 && lastRow) {
            return 29u;
        }
        return pick(lastRow, 28, r == 1, 31, 30);
    };
    const auto column1Row = [&] {
        if (firstColumn) {
            return 22u;
        }
        if (c == 1 && lastColumn) {
            return 24u;
        }
        return pick(lastColumn, 23, c == 1, 26, 25);
    };
    switch (kind) {
    case kBorderLeft:
        // The single-edge kinds give codes 1 to 4 on the outer cells only, and 0 everywhere else.
        return firstColumn ? 1 : 0;
    case kBorderRight:
        return lastColumn ? 2 : 0;
    case kBorderLeftRight:
        // A single column needs both lines and gets 30 (left and right). The top-bottom case below
        // likewise gets 25.
        return firstColumn ? (lastColumn ? 30 : 1) : (lastColumn ? 2 : 0);
    case kBorderTop:
        return firstRow ? 3 : 0;
    case kBorderBottom:
        return lastRow ? 4 : 0;
    case kBorderTopBottom:
        return firstRow ? (lastRow ? 25 : 3) : (lastRow ? 4 : 0);
    case kBorderBox:
        // In a 3×3 box the corners get 5, 6, 7 and 8, the top and bottom middles 3 and 4, the left
        // and right middles 1 and 2, and the centre 0.
        if (lone) {
            return 21;
        }
        if (oneColumn) {
            return byRow(27, 28, 30);
        }
        if (oneRow) {
            return byColumn(22, 23, 25);
        }
        if (firstRow) {
            return byColumn(5, 6, 3);
        }
        return lastRow ? byColumn(7, 8, 4) : byColumn(1, 2, 0);
    case kBorderBetween:
        // Lines between cells depend only on whether the cell is in the first row or first column.
        if (firstRow) {
            return firstColumn ? 0 : 1;
        }
        return firstColumn ? 3 : 9;
    case kBorderBoxBetween:
        if (lone) {
            return 21;
        }
        if (oneColumn) {
            return byRow(27, 29, 31);
        }
        if (oneRow) {
            return byColumn(22, 24, 26);
        }
        if (firstRow) {
            return byColumn(5, 11, 10);
        }
        return lastRow ? byColumn(14, 16, 15) : byColumn(12, 13, 9);
    case kBorderBoxRow1:
        if (lone) {
            return 21;
        }
        if (oneColumn) {
            return row1Column();
        }
        if (oneRow) {
            return byColumn(22, 23, 25);
        }
        // In a two-row table the second row joins the header's lines, so its middle cells get 25
        // rather than 4.
        if (r == 1 && lastRow) {
            return byColumn(14, 34, 25);
        }
        if (firstRow) {
            return byColumn(5, 6, 3);
        }
        if (lastRow) {
            return byColumn(7, 8, 4);
        }
        // The second row of a taller table gets 12, 17 or 3. All later rows get the plain box
        // codes.
        return r != 1 ? byColumn(1, 2, 0) : byColumn(12, 17, 3);
    case kBorderBoxColumn1:
        if (lone) {
            return 21;
        }
        if (oneColumn) {
            return byRow(27, 28, 30);
        }
        if (oneRow) {
            return column1Row();
        }
        if (c == 1 && lastColumn) {
            return byRow(11, 33, 30);
        }
        if (firstColumn) {
            return byRow(5, 7, 1);
        }
        if (lastColumn) {
            return byRow(6, 8, 2);
        }
        // The second column gets 10, 18 or 1 by row. Other inner columns get 3, 4 or 0.
        return c != 1 ? byRow(3, 4, 0) : byRow(10, 18, 1);
    case kBorderBoxRow1Column1:
        if (lone) {
            return 21;
        }
        if (oneColumn) {
            return row1Column();
        }
        if (oneRow) {
            return column1Row();
        }
        if (c == 1 && lastColumn) {
            if (firstRow) {
                return 11;
            }
            if (r == 1 && lastRow) {
                return 16;
            }
            return pick(r == 1, 13, lastRow, 33, 30);
        }
        if (r == 1 && lastRow) {
            return firstColumn ? 14 : c == 1 ? 15 : lastColumn ? 34 : 25;
        }
        if (firstRow) {
            return firstColumn ? 5 : lastColumn ? 6 : c == 1 ? 10 : 3;
        }
        if (lastRow) {
            return firstColumn ? 7 : lastColumn ? 8 : c == 1 ? 18 : 4;
        }
        if (r == 1) {
            return firstColumn ? 12 : lastColumn ? 17 : c == 1 ? 9 : 3;
        }
        return firstColumn || c == 1 ? 1 : lastColumn ? 2 : 0;
    case kBorderRow1:
        // A single-row table gets the bottom line, 4. Otherwise only the second row gets a line,
        // 3.
        return firstRow && lastRow ? 4 : r == 1 ? 3 : 0;
    case kBorderRow1BoxBetween:
        if (lone) {
            return 21;
        }
        if (oneColumn) {
            if (firstRow) {
                return 27;
            }
            if (r == 1 && lastRow) {
                return 36;
            }
            return pick(r == 1, 32, lastRow, 25, 3);
        }
        if (oneRow) {
            return byColumn(22, 24, 26);
        }
        if (firstRow) {
            return byColumn(5, 11, 10);
        }
        if (r == 1 && lastRow) {
            return byColumn(37, 35, 15);
        }
        if (r == 1) {
            return byColumn(19, 20, 9);
        }
        if (!lastRow) {
            return firstColumn ? 3 : 9;
        }
        return firstColumn ? 25 : 15;
    case kBorderRow1Columns:
        // The same test as `lone`: a single cell takes the bottom line.
        if (edges.rowCount == 1 && edges.columnCount == 1) {
            return 4;
        }
        if (oneRow) {
            return firstColumn ? 4 : 18;
        }
        if (firstColumn) {
            return r == 1 ? 3 : 0;
        }
        return r == 1 ? 9 : 1;
    // Unknown kinds get 0, which draws nothing.
    default:
        return 0;
    }
}

QPainterPath DoubleBorderPath(const BorderDrawParams& params, const QRectF& r, QRectF* back) {
    *back = r;
    QPainterPath path;
    const uint32_t code = params.junction;
    if (code == 0 || code >= junctions().size()) {
        return path;
    }
    const Junction& junction = junctions()[code];
    const qreal w = BorderLineWidth(params);
    // The lines stretch only for kind 14 with no left line and a code that stretchesLeft accepts.
    // The right side works the same way.
    const bool runLeft = params.kind14 && params.noLeftLine && stretchesLeft(code);
    const bool runRight = params.kind14 && params.noRightLine && stretchesRight(code);
    const auto place = [&](const PiecePoint& p) {
        qreal x = p.fromRight ? r.right() : r.left();
        // Only points lying exactly on the stretched edge (dx == 0) move out by 3 line widths.
        // With runRight, code 3's "R,T-0.5" ends at r.right() + 3w.
        if (p.dx == 0 && p.fromRight && runRight) {
            x += 3 * w;
        } else if (p.dx == 0 && !p.fromRight && runLeft) {
            x -= 3 * w;
        }
        return QPointF(x + p.dx * w, (p.fromBottom ? r.bottom() : r.top()) + p.dy * w);
    };
    for (const Piece& piece : junction.pieces) {
        if (piece.rectangle) {
            // QRectF built from two points takes them as the top-left and bottom-right corners.
            path.addRect(QRectF(place(piece.points.at(0)), place(piece.points.at(1))));
            continue;
        }
        // Each piece begins a new subpath, so separate pieces are never joined to one another.
        path.moveTo(place(piece.points.first()));
        for (qsizetype i = 1; i < piece.points.size(); ++i) {
            path.lineTo(place(piece.points.at(i)));
        }
    }
    // The outer line's centre is 2.5 line widths out and its half-width is 0.5, so 3w reaches its
    // outer edge. For example, with w = 1 and left 10, the line spans 7..8 and the background
    // grows to 7.
    const qreal grow = 3 * w;
    // A stretched side also grows the background, so it lies under the stretched lines.
    if ((junction.grows & kSideLeft) || runLeft) {
        back->setLeft(back->left() - grow);
    }
    if ((junction.grows & kSideRight) || runRight) {
        back->setRight(back->right() + grow);
    }
    if (junction.grows & kSideTop) {
        back->setTop(back->top() - grow);
    }
    if (junction.grows & kSideBottom) {
        back->setBottom(back->bottom() + grow);
    }
    return path;
}
