// Marks in the small system font at 9 points, in grey 128.
#include "draw/InvisibleChars.h"

#include "properties/FontNames.h"
#include "text/LineSegments.h"
#include "MKKernel.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "draw/DrawingPrimitives.h"
#include "draw/LineMarks.h"
#include "layout/FormattedLine.h"

#include <QHash>
#include <QPainter>

#include <memory>

namespace {

// Pixel size of the knot text. The glyph-line record's size field gets four times this value, 36.
constexpr int kMarkPoints = 9;
constexpr Kolor kMarkKolor = 0x64808080;
// Only the left edge and the line box's height matter for the knot text, so a huge width keeps the
// text from being cut.
constexpr qreal kUnboundedWidth = 1000000;

// Glyph lines keyed by glyph, shared by every pane, and cleared only by ResetInvisibleChars.
QHash<char16_t, std::shared_ptr<TypesetLine>>& characterLines() {
    static QHash<char16_t, std::shared_ptr<TypesetLine>> lines;
    return lines;
}

QString markFamily() {
    return g_smallSystemFont.family();
}

// Returns a cached line if there is one; otherwise builds a grey, background-free character record
// in the small system font. A failed build is not cached, so the next call tries again.
const TypesetLine* lineForGlyph(char16_t glyph) {
    auto& lines = characterLines();
    const auto found = lines.constFind(glyph);
    if (found != lines.constEnd()) {
        return found->get();
    }
    PropertyRecord chr;
    SetBaseProperties(kCharGroup, &chr);
    chr.body.chr.color = kMarkKolor;
    chr.body.chr.back = kNoKolor;
    chr.body.chr.font = static_cast<uint16_t>(IndexOfFont(markFamily()));
    chr.body.chr.size = kMarkPoints * 4;
    std::shared_ptr<TypesetLine> made = CreateLineForSingleCharacter(glyph, chr);
    if (!made) {
        return nullptr;
    }
    lines.insert(glyph, made);
    return made.get();
}

} // namespace

void DrawInvisibleChar(QPainter& painter, const FormattedLine& line, const LineRun& run,
                       const QRectF& lineRect) {
    // The mark's left edge is the line box's x plus the line's left offset plus the run's x.
    float x = static_cast<float>(lineRect.x()) + (line.leftX + run.x);
    // A tab run is treated as character mark code 9, which MarkGlyph turns into the tab arrow.
    const bool tab = run.kind == kRunTab;
    const uint32_t markClass = tab ? uint32_t(kMarkCharacter) : uint32_t(run.markClass);
    const uint32_t code = tab ? 9u : run.markCode;
    // Knot markers are drawn as text at the top-left of the mark, from the box's top, not on the
    // baseline.
    if (markClass >= kMarkSingleKnot && markClass <= kMarkKnotMiddle) {
        QFont font(markFamily());
        font.setPixelSize(kMarkPoints);
        painter.save();
        painter.setFont(font);
        painter.setPen(ColorFromKolor(kMarkKolor));
        painter.drawText(QRectF(x, lineRect.y(), kUnboundedWidth, lineRect.height()),
                         Qt::AlignLeft | Qt::AlignTop, KnotMarkText(markClass, code));
        painter.restore();
        return;
    }
    if (markClass == kMarkVariableText) {
        // A variable's run is framed across its full width and the line box's height, at the
        // pane's zoom, or 1 without a pane.
        const float scale = line.pane ? line.pane->scale : 1.0f;
        DrawOutline(painter, scale, QRectF(x, lineRect.y(), run.width, lineRect.height()));
        return;
    }
    const char16_t glyph = MarkGlyph(markClass, code);
    if (glyph == 0) {
        return;
    }
    const TypesetLine* glyphLine = lineForGlyph(glyph);
    if (!glyphLine) {
        return;
    }
    // Centres the glyph in its run: a 10-point run with a 4-point glyph moves x by 3. A zero-width
    // run or the tab arrow stays at the left.
    if (run.width != 0 && glyph != kTabMarkGlyph) {
        x += (run.width - static_cast<float>(glyphLine->typographicBounds())) / 2;
    }
    // Glyph lines are drawn with their baseline on the line's baseline.
    glyphLine->draw(painter, QPointF(x, lineRect.y() + line.baseline));
}

size_t CharacterLineCount() {
    return static_cast<size_t>(characterLines().size());
}

void ResetInvisibleChars() {
    characterLines().clear();
}
