// Lines, rectangles, ornaments and pictures drawn with QPainter. Qt measures
// dashes in pen widths and caps lines squarely by default; both are set here
// explicitly so that the coordinates given are the ones covered.
#include "draw/DrawingPrimitives.h"

#include "MKImage.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

// Distance in points between the shape and the inner end of each side line; AddSideLines also
// takes it off a shortened arm.
constexpr float kSideLineGap = 8.0f;
// Caps each side line's length, so any band wider than 432 points (3 × 144) gets arms of 144
// points.
constexpr float kMaxSideArm = 144.0f;
// Divisor that maps a stored picture opacity to 0-1: a value of 501 gives 0.5 and 1001 gives 1.0.
constexpr float kOpacityScale = 1000.0f;
// The colour DrawOutline frames with; it is passed with no fill colour.
constexpr Kolor kOutlineKolor = 0x64C0C0C0;

// Exact comparison with the truncated value: 2.0 counts as whole, 1.5 does not. Whole zooms skip
// device-pixel snapping.
bool isWholeScale(float scale) {
    return scale == std::trunc(scale);
}

// Flat caps stop a line exactly at its end points, and mitred joins keep the corners of framed
// rectangles square.
QPen penOf(Kolor color, float width) {
    QPen pen(ColorFromKolor(color), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    return pen;
}

} // namespace

// Floors the left and top and ceils the right and bottom, so the result always covers rect. For
// example (0.4, 1.6) sized 2.2 × 1 gives left 0, top 1, right 3, bottom 3, which is (0, 1, 3, 2).
// A rect with no positive width or height gives a null rect.
QRectF IntegralRect(const QRectF& rect) {
    if (rect.width() <= 0 || rect.height() <= 0) {
        return {};
    }
    const double left = std::floor(rect.left());
    const double top = std::floor(rect.top());
    return QRectF(left, top, std::ceil(rect.right()) - left, std::ceil(rect.bottom()) - top);
}

void DrawLineCore(QPainter& painter, Kolor color, std::span<const double> dashes, float x1,
                  float y1, float x2, float y2, float width) {
    // A Kolor that is not a colour (kNoKolor, for instance) draws nothing at all.
    if (!IsKolorColor(color)) {
        return;
    }
    // The pen is centred on its path, so moving a vertical or horizontal line by half its width
    // makes the stroke cover [x, x + width]. A 2-point line at x = 10 covers 10 to 12. A single
    // point takes the vertical branch.
    if (x1 == x2) {
        x1 += width / 2;
        x2 += width / 2;
    } else if (y1 == y2) {
        y1 += width / 2;
        y2 += width / 2;
    }
    QPen pen = penOf(color, width);
    // Qt counts dash lengths in pen widths, so lengths in points are divided by the width: {3, 1}
    // at width 2 becomes {1.5, 0.5}. A zero-width pen divides by 1 instead.
    if (!dashes.empty()) {
        const double unit = width > 0 ? width : 1.0;
        QList<qreal> pattern;
        for (const double dash : dashes) {
            pattern.append(dash / unit);
        }
        // For example {4} becomes {4, 4}, which is 4 on and 4 off.
        if (pattern.size() % 2 != 0) {
            // Qt needs pairs; a pattern of odd length repeats to make them.
            pattern += pattern;
        }
        pen.setDashPattern(pattern);
        // A zero offset starts each line at the beginning of its first dash.
        pen.setDashOffset(0);
    }
    // Saving and restoring keeps this pen and the empty brush from reaching the caller's painter.
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    painter.restore();
}

void DrawRectangleCore(QPainter& painter, Kolor frameColor, Kolor fillColor, bool integral,
                       float scale, QRectF rect) {
    // Growing the rect before filling makes the fill and the frame use the same whole-point
    // rectangle.
    if (integral) {
        rect = IntegralRect(rect);
    }
    if (IsKolorColor(fillColor)) {
        painter.fillRect(rect, ColorFromKolor(fillColor));
    }
    if (IsKolorColor(frameColor)) {
        // One device pixel expressed in points: at scale 2 it is 0.5 points. A scale that is not
        // positive counts as 1.
        const float lineWidth = 1.0f / (scale > 0 ? scale : 1.0f);
        const float half = lineWidth / 2;
        painter.save();
        painter.setPen(penOf(frameColor, lineWidth));
        painter.setBrush(Qt::NoBrush);
        // Insetting by half the width keeps the stroke inside rect. At scale 2, a 10 × 10 rect is
        // stroked at 0.25 to 9.75, so the ink covers 0 to 10.
        painter.drawRect(rect.adjusted(half, half, -half, -half));
        painter.restore();
    }
}

void AddDiamondToPath(QPainterPath& path, QRectF* bounds, float centreX, float top, float height) {
    // Half-diagonal of the diamond: a height of 12 gives floor(2.4) + 1 = 3, so the diamond is 6
    // points wide and centred at top + 6. Any height under 5 gives 1.
    const float r = std::floor(height / 5) + 1;
    const float middle = top + height / 2;
    path.moveTo(centreX, middle - r);
    path.lineTo(centreX + r, middle);
    path.lineTo(centreX, middle + r);
    path.lineTo(centreX - r, middle);
    path.closeSubpath();
    if (bounds) {
        *bounds = QRectF(centreX - r, middle - r, 2 * r, 2 * r);
    }
}

void AddSideLines(QPainterPath& path, bool shortened, const QRectF& shape, float width) {
    // Each arm is a third of the band width, capped. A width of 300 gives 100; shortened beside a
    // 12-point shape, it gives 100 − (6 + 8) = 86.
    float arm = std::min(width / 3, kMaxSideArm);
    if (shortened) {
        arm -= static_cast<float>(shape.width()) / 2 + kSideLineGap;
    }
    // The line's y is the floored middle of the shape plus a quarter point: y 10 with height 7
    // gives floor(13.5) + 0.25 = 13.25.
    const float y =
        std::floor(static_cast<float>(shape.y()) + static_cast<float>(shape.height()) / 2) + 0.25f;
    // Both lines start a gap outside the shape and run outward by the arm, the left one leftward
    // and the right one rightward.
    const float left = static_cast<float>(shape.x()) - kSideLineGap;
    const float right = static_cast<float>(shape.x() + shape.width()) + kSideLineGap;
    path.moveTo(left, y);
    path.lineTo(left - arm, y);
    path.moveTo(right, y);
    path.lineTo(right + arm, y);
}

float SnapToDevicePixel(float v, float scale) {
    // std::rint rounds in the current rounding mode, which is to nearest by default. With v 1.3 at
    // scale 1.5, 1.95 rounds to 2, giving 1.333.
    return std::rint(v * scale) / scale;
}

void SnapToDevicePixels(float* origin, float* length, float scale) {
    // At a whole zoom the origin and length are returned untouched.
    if (isWholeScale(scale)) {
        return;
    }
    const float pixel = 1.0f / scale;
    // The origin is rounded and, if that moved it forward, stepped back one pixel. At scale 1.5,
    // an origin of 1.3 rounds to 1.333, which is past 1.3, so it becomes 0.667.
    float snappedOrigin = SnapToDevicePixel(*origin, scale);
    if (snappedOrigin > *origin) {
        snappedOrigin -= pixel;
    }
    // The length is rounded independently of the origin and grown by one pixel if rounding shrank
    // it. At scale 1.5, a length of 2.0 stays 2.0.
    float snappedLength = SnapToDevicePixel(*length, scale);
    if (snappedLength < *length) {
        snappedLength += pixel;
    }
    *origin = snappedOrigin;
    *length = snappedLength;
}

// A whole zoom grows rect to whole points; any other zoom snaps each axis to device pixels and
// draws without further rounding.
void DrawOutline(QPainter& painter, float scale, QRectF rect) {
    if (isWholeScale(scale)) {
        DrawRectangleCore(painter, kOutlineKolor, kNoKolor, true, scale, rect);
        return;
    }
    float x = static_cast<float>(rect.x());
    float y = static_cast<float>(rect.y());
    float width = static_cast<float>(rect.width());
    float height = static_cast<float>(rect.height());
    SnapToDevicePixels(&x, &width, scale);
    SnapToDevicePixels(&y, &height, scale);
    DrawRectangleCore(painter, kOutlineKolor, kNoKolor, false, scale, QRectF(x, y, width, height));
}

// Zero means unset and is drawn opaque. Otherwise 1 gives 0 and 1001 gives 1. Values above 1001
// clamp to 1, and negative values clamp to 0.
float PictureOpacity(int32_t value) {
    if (value == 0) {
        return 1.0f;
    }
    return std::clamp((value - 1) / kOpacityScale, 0.0f, 1.0f);
}

const MKImage* MissingPictureImage() {
    // The function-local static is built once, on the first call, from the Qt resource path. If
    // loading fails, every call returns null.
    static const MKImage missing(QImage(QStringLiteral(":/engine/MissingImage.png")));
    return missing.isNull() ? nullptr : &missing;
}

void DrawPicture(QPainter& painter, const QImage* image, float opacity, const QRectF& rect) {
    // A null pointer and a null image both fall back to the missing-picture image.
    const QImage* drawn = image && !image->isNull() ? image : nullptr;
    if (!drawn) {
        const MKImage* missing = MissingPictureImage();
        if (!missing) {
            return;
        }
        drawn = &missing->bitmap();
    }
    painter.save();
    // Source-over blends the picture onto what is below whatever mode the caller set. The opacity
    // multiplies the painter's own, so 0.5 on a half-opaque painter gives 0.25.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(painter.opacity() * std::clamp(opacity, 0.0f, 1.0f));
    // Smooth filtering matters when rect's size differs from the image's.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, *drawn);
    painter.restore();
}
