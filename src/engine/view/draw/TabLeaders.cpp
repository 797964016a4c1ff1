// Leader glyphs are one-character typeset lines in the tab's character look;
// the font's bounding box comes from its "head" table.
#include "draw/TabLeaders.h"

#include "text/LineSegments.h"
#include "properties/Properties.h"
#include "draw/DrawingPrimitives.h"
#include "draw/LineMarks.h"
#include "layout/FormattedLine.h"

#include <QPainter>
#include <QRawFont>
#include <QtEndian>

#include <cmath>

namespace {

// Leader codes drawn as a horizontal rule, 1 and 2 units thick; they are reached only when
// LeaderChar gives no glyph for the code.
constexpr uint32_t kThinRule = 4;
constexpr uint32_t kThickRule = 5;

} // namespace

// Reads unitsPerEm, xMin and xMax as big-endian values from the raw head table and scales the box
// width from font units to points; e.g. xMin -100, xMax 1900 and unitsPerEm 2000 at 12 points give
// 2000 × 12 / 2000 = 12. A table too short to hold xMax, or a zero unitsPerEm, gives 0.
float FontBoundingWidth(const QFont& font, float points) {
    const QByteArray head = QRawFont::fromFont(font).fontTable("head");
    constexpr int kUnitsPerEm = 18;
    constexpr int kXMin = 36;
    constexpr int kXMax = 40;
    if (head.size() < kXMax + 2) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const uchar*>(head.constData());
    const uint16_t unitsPerEm = qFromBigEndian<quint16>(bytes + kUnitsPerEm);
    const int16_t xMin = qFromBigEndian<qint16>(bytes + kXMin);
    const int16_t xMax = qFromBigEndian<qint16>(bytes + kXMax);
    if (unitsPerEm == 0) {
        return 0;
    }
    return static_cast<float>(xMax - xMin) * points / unitsPerEm;
}

void DrawTabLeader(QPainter& painter, const FormattedLine& line, const LineRun& run,
                   const QRectF& lineRect) {
    const uint32_t leader = TabLeader(run.tabWord);
    // The run's x in view points: the line box's left, plus the line's left offset, plus the run's
    // own offset within the line.
    const float runX = static_cast<float>(lineRect.x() + line.leftX) + run.x;
    // The tab's look starts from the base character properties and takes the document's properties
    // at the run's first cp when there is a document and a valid cp.
    PropertyRecord chr;
    SetBaseProperties(kCharGroup, &chr);
    if (line.document && run.firstCp >= 0) {
        FetchCharProps(line.document, static_cast<uint32_t>(run.firstCp), nullptr, &chr);
    }
    const float base = static_cast<float>(line.baseline + lineRect.y());
    if (const char16_t glyph = LeaderChar(leader)) {
        const std::unique_ptr<TypesetLine> glyphLine = CreateLineForSingleCharacter(glyph, chr);
        if (!glyphLine) {
            return;
        }
        // Points is a quarter of the stored character size, so a stored size of 48 gives 12
        // points.
        const float points = chr.body.chr.size * 0.25f;
        // PlaceLeader gets the line box's left so the glyph grid stays anchored there, plus the
        // glyph's typographic width and the font's bounding width at the same size.
        const LeaderPlacement placement =
            PlaceLeader(runX, run.width, static_cast<float>(lineRect.x()),
                        static_cast<float>(glyphLine->typographicBounds()),
                        FontBoundingWidth(FontForProperties(chr), points), points);
        for (const float x : placement.positions) {
            glyphLine->draw(painter, QPointF(x, base));
        }
        return;
    }
    if ((leader == kThinRule || leader == kThickRule) && run.width > 0) {
        // The rule lies on the baseline rounded to the nearest whole value, and a zero-width run
        // draws no rule.
        const float y = std::rint(base);
        DrawLineCore(painter, kBlackKolor, {}, runX, y, runX + run.width, y,
                     leader == kThinRule ? 1.0f : 2.0f);
    }
}
