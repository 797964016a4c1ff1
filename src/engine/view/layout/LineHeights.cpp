// Line heights, underline room and picture sizes, in single precision where
// the line keeps its measures.
#include "layout/LineHeights.h"

#include "EngineTypes.h"
#include "MKTextHelpers.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

namespace {

// The multiple that stands for single spacing; like 0, it leaves the extent as the height rules
// made it.
constexpr int32_t kSingleMultiple = 12700;
// Zoom is in thousandths, so zoom 1500 scales each side by 1.5.
constexpr float kZoomUnit = 1000.0f;
constexpr QSizeF kMissingPictureSize(32, 32);

} // namespace

LineExtent ApplyParagraphHeight(float ascent, float descent, int32_t height, int32_t multiple,
                                bool ignoreMultiple) {
    LineExtent extent{ascent, descent, 0};
    // An exact height clips the ascent to it and gives the descent the rest, so ascent plus
    // descent equals the exact height even when the text is taller.
    if (height < 0) {
        const float exact = -static_cast<float>(height) / kEmuPerPointF;
        extent.ascent = std::min(extent.ascent, exact);
        extent.descent = exact - extent.ascent;
    } else if (height > 0) {
        // A minimum height grows only the descent, leaving the ascent as it is.
        extent.descent = std::max(extent.descent, height / kEmuPerPointF - extent.ascent);
    }
    if (multiple == 0 || multiple == kSingleMultiple || ignoreMultiple) {
        return extent;
    }
    const float factor = multiple / kEmuPerPointF;
    const float natural = extent.ascent + extent.descent;
    // Above single, the excess goes into extraAbove: factor 1.5 on a natural 20 points gives 10
    // points above.
    if (factor > 1) {
        extent.extraAbove = (factor - 1) * natural;
        return extent;
    }
    // The line keeps `factor` of its natural height.
    float cut = std::min((1 - factor) * natural, natural);
    // The cut comes off the descent first, then the ascent, never below 0: factor 0.5 with ascent
    // 12 and descent 4 cuts 8, so descent 0 and ascent 8.
    const float fromDescent = std::min(cut, extent.descent);
    extent.descent -= fromDescent;
    cut -= fromDescent;
    extent.ascent = std::max(0.0f, extent.ascent - cut);
    return extent;
}

float UnderlineRoom(UnderlineRoomKind kind, float position, float thickness, float descent) {
    // For thickness 1.5, a thick line needs 2 × 1.5 = 3, a double one ceil(3) + 1.5 = 4.5; at
    // position 2 with descent 4, thick gives 3 + 2 − 4 = 1.
    const float room = kind == UnderlineRoomKind::Thick ? std::ceil(thickness) * thickness
                                                        : std::ceil(2 * thickness) + thickness;
    return std::max(0.0f, room + position - descent);
}

QSizeF PictureLayoutSize(QSizeF imageSize, int16_t zoom, QSizeF room) {
    QSizeF size = imageSize.isEmpty() ? kMissingPictureSize : imageSize;
    if (zoom == kPictureZoomToFit) {
        // Only a picture that is wider or taller than the room is fitted; a smaller one keeps its
        // size.
        if (size.width() > room.width() || size.height() > room.height()) {
            QRectF fitted(QPointF(0, 0), size);
            CenterRectangle(fitted, QRectF(QPointF(0, 0), room));
            size = fitted.size();
        }
    } else if (zoom != 0) {
        // Zoom 20000 would give 20, capped at 8; each side is floored at 1 point.
        const double factor =
            std::min(zoom / static_cast<double>(kZoomUnit), static_cast<double>(kMaxPictureZoom));
        size = QSizeF(std::max(1.0, size.width() * factor), std::max(1.0, size.height() * factor));
    }
    const double largest = std::max(size.width(), size.height());
    // Both sides scale by one ratio, so the aspect ratio holds: 20000 × 10000 becomes 16384 ×
    // 8192.
    if (largest > kMaxPictureSide) {
        size *= kMaxPictureSide / largest;
    }
    return size;
}
