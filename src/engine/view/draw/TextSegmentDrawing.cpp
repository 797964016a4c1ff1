// The shadow is the text drawn into a device-pixel layer, coloured through
// its own coverage and laid under the text.
#include "draw/TextSegmentDrawing.h"

#include "layout/FormattedLine.h"

#include <QImage>
#include <QPainter>

namespace {

// Black at alpha 85, a third of 255.
const QColor kShadowColor(0, 0, 0, 85);

// Renders the text into a transparent layer sized to the area's device-pixel bounds, through the
// painter's transform shifted by the layer's corner so that it lands on the same device pixels.
// SourceIn then gives every drawn pixel the shadow colour scaled by its coverage. The layer is
// drawn with the transform reset, at the device corner, so it is not scaled a second time.
void drawShadow(QPainter& painter, const TypesetLine& text, const QPointF& origin,
                const QRectF& area) {
    const QTransform toDevice = painter.worldTransform();
    const QRect device = toDevice.mapRect(area).toAlignedRect();
    if (device.isEmpty()) {
        return;
    }
    QImage layer(device.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter.renderHints());
        layerPainter.setTransform(toDevice * QTransform::fromTranslate(-device.x(), -device.y()));
        text.draw(layerPainter, origin + QPointF(kTextShadowOffset, kTextShadowOffset));
        layerPainter.resetTransform();
        layerPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        layerPainter.fillRect(layer.rect(), kShadowColor);
    }
    painter.save();
    painter.resetTransform();
    painter.drawImage(device.topLeft(), layer);
    painter.restore();
}

} // namespace

void DrawTextSegmentRun(QPainter& painter, const FormattedLine& line, const LineRun& run,
                        float runX, const QRectF& lineRect) {
    if ((line.flags & kFormatPlainRuns) && run.prefix) {
        return;
    }
    if (!run.segment || !run.segment->line) {
        return;
    }
    const TypesetLine& text = *run.segment->line;
    // The text sits on the line's baseline, lowered by the segment's own baseline offset.
    const QPointF origin(runX, lineRect.y() + line.baseline + run.segment->baselineOffset);
    if (run.shadow) {
        // The shadow area starts one offset left of the run, is three offsets wider and reaches
        // one offset below the line box; e.g. a run 50 wide at x 10 gives x 6 and width 62.
        const QRectF area(runX - kTextShadowOffset, lineRect.y(), run.width + 3 * kTextShadowOffset,
                          lineRect.height() + kTextShadowOffset);
        drawShadow(painter, text, origin, area);
    }
    text.draw(painter, origin);
    // The first rows of a field's text too long for the line, above it.
    const float lineX = runX - run.x + line.wrapX;
    const size_t above = run.segment->rows.size();
    for (size_t row = 0; row < above; ++row) {
        // Row r of n sits n - r wrap pitches above the text's baseline, so the last row is one
        // pitch above it; e.g. 3 rows at pitch 14 sit 42, 28 and 14 above.
        const QPointF rowOrigin(lineX, origin.y() - float(above - row) * line.wrapPitch);
        if (run.shadow) {
            // Each row's shadow area is its own band of the wrap block, wrapTop plus that row's
            // pitches down from the line box's top.
            const QRectF area(lineX - kTextShadowOffset,
                              lineRect.y() + line.wrapTop + float(row) * line.wrapPitch,
                              line.wrapWidth + 3 * kTextShadowOffset,
                              line.wrapPitch + kTextShadowOffset);
            drawShadow(painter, *run.segment->rows[row], rowOrigin, area);
        }
        run.segment->rows[row]->draw(painter, rowOrigin);
    }
}
