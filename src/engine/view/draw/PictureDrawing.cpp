// A picture knot's entry: a the picture-table index, b the vertical
// alignment, d the opacity.
#include "draw/PictureDrawing.h"

#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "MKArrayCP.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "draw/BorderDrawing.h"
#include "draw/DrawingPrimitives.h"
#include "draw/SelectionHighlight.h"
#include "layout/BorderGeometry.h"
#include "layout/FormattedLine.h"

#include <QPainter>

#include <cmath>

namespace {

// Opacity of a selected picture in an active selection, unless the knot gives its own.
constexpr float kSelectedOpacity = 0.5f;

// A picture's border is a group of one: every edge outer.
struct PictureBorder {
    // Null when the knot has no property record; it then points into the document's property
    // store.
    const BorderProps* border = nullptr;
    // The edges SetBorderDisplay fills for the picture's border type.
    BorderEdges edges{};
    // Border thickness on each side, used to place the picture and its rect.
    BorderRoom room;
};

PictureBorder pictureBorder(KorvelDoc* doc, const KnotEntry& entry) {
    PictureBorder picture;
    // With no property index or no record, the picture has no border; its room is left as it was
    // constructed.
    if (IsNone(entry.propIndex)) {
        return picture;
    }
    const PropertyRecord* record = PropertiesAt(doc, entry.propIndex);
    if (!record) {
        return picture;
    }
    picture.border = &record->body.border;
    SetBorderDisplay(picture.border->btype, 0, 1, 0, 1, &picture.edges);
    picture.room = BorderThickness(*picture.border, picture.edges);
    return picture;
}

} // namespace

QRectF DrawOrFindPicture(QPainter* painter, const FormattedLine& line, const LineRun& run, float x,
                         double lineTop, double lineHeight) {
    KorvelDoc* doc = line.document;
    // Without knots, or with a knot index out of range, the result is an empty rect and nothing is
    // drawn.
    if (!doc || !doc->knots || run.knotIndex >= doc->knots->count()) {
        return {};
    }
    KnotEntry entry{};
    doc->knots->cpGetEntry(&entry, run.knotIndex);
    // The image width excludes the run's border width, and the height is the run's height.
    const float width = run.width - run.borderWidth;
    const float height = run.height;
    const PictureBorder framed = pictureBorder(doc, entry);
    const BorderRoom& border = framed.room;
    PropertyRecord chr;
    FetchCharProps(doc, static_cast<uint32_t>(std::max(run.firstCp, 0)), nullptr, &chr);
    // Subscript or superscript offset converted from EMU to points.
    const double sub = chr.body.chr.sub / static_cast<double>(kEmuPerPoint);
    const double baseline = line.baseline;
    double y = 0;
    // Centre example: baseline 12, line top 100, sub 0, borders of 2, height 20 gives floor(12 +
    // 100 + 2 − 12) = 102. Bottom sits the picture above the line box's bottom border; full sits
    // its bottom a bottom border above the shifted baseline. Any other alignment puts it at the
    // line top plus the top border.
    switch (entry.b) {
    case kPictureAlignBottom:
        y = lineTop + lineHeight - border.bottom - height;
        break;
    case kPictureAlignCentre:
        y = std::floor(baseline + lineTop + sub + border.top -
                       (height + border.top + border.bottom) / 2);
        break;
    case kPictureAlignFull:
        y = sub + baseline + lineTop - border.bottom - height;
        break;
    default:
        y = std::floor(lineTop) + border.top;
        break;
    }
    // x is floored before the left border is added; y is floored only for centre and default
    // alignment.
    const QRectF rect(std::floor(x) + border.left, y, width, height);
    // A null painter only finds the rect, for hit testing or measuring.
    if (!painter) {
        return rect;
    }
    if (framed.border) {
        DrawBorder(*painter, *framed.border, false, framed.edges, rect);
    }
    float opacity = 1.0f;
    // A selected picture in an active highlight gets a tint behind it and is drawn half
    // transparent.
    if (run.selected && ShouldHighlightSelection(doc, line.pane) == kHighlightActive) {
        const Kolor tint = TextSelectionKolor(doc, line.pane);
        if (IsKolorColor(tint)) {
            painter->fillRect(rect, ColorFromKolor(tint));
        }
        opacity = kSelectedOpacity;
    }
    // A stored opacity, read as 16 bits, overrides the selection's half opacity.
    if (entry.d != 0) {
        opacity = PictureOpacity(static_cast<uint16_t>(entry.d));
    }
    const QImage* image = nullptr;
    // An index outside the picture table leaves the image null, and DrawPicture then draws the
    // missing picture.
    if (entry.a >= 0 && static_cast<size_t>(entry.a) < doc->pictures.size()) {
        image = &doc->pictures[static_cast<size_t>(entry.a)].image;
    }
    DrawPicture(*painter, image, opacity, rect);
    // When marks are shown, the picture gets a one-device-pixel grey outline.
    if (!line.plainPane && line.pane && line.pane->showMarks) {
        DrawOutline(*painter, line.pane->scale, rect);
    }
    return rect;
}
