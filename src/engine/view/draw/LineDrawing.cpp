// The clip of a line is a painter state saved and restored by a guard for
// the whole of the run drawing.
#include "draw/LineDrawing.h"

#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "draw/BorderDrawing.h"
#include "draw/DecorationDrawing.h"
#include "draw/Dividers.h"
#include "draw/DrawingPrimitives.h"
#include "draw/InvisibleChars.h"
#include "draw/LineMarks.h"
#include "draw/PainterStateGuard.h"
#include "draw/PictureDrawing.h"
#include "draw/SelectionHighlight.h"
#include "draw/TabLeaders.h"
#include "draw/TableRowDrawing.h"
#include "draw/TextSegmentDrawing.h"
#include "layout/BorderGeometry.h"
#include "layout/FormattedLine.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

namespace {

// Colour of the band behind a find match.
const QColor kFindBandColor(192, 192, 192);
// The exact opaque white that dark inversion replaces with the palette's Base colour.
constexpr Kolor kOpaqueWhite = 0x64FFFFFF;

// Runs are drawn in their stored order, so each run paints over the runs before it.
void drawRuns(QPainter& painter, FormattedLine& line, const QRectF& plainBox,
              const QRectF& contentBox) {
    // With plain runs, backgrounds, find bands and selection are left out, and text, pictures and
    // marks are still drawn.
    const bool plainRuns = line.flags & kFormatPlainRuns;
    // While the pane flashes its image, find bands and selection are not drawn.
    const bool flashing = line.pane && line.pane->flashImage;
    // Governs only the tab arrow; kRunMark runs are drawn whenever they are present.
    const bool showMarks = !line.plainPane && line.pane && line.pane->showMarks;
    // Runs are placed from the box's x plus the line's left offset; bar tabs alone skip that
    // offset.
    const float lineX = static_cast<float>(plainBox.x() + line.leftX);
    for (size_t i = 0; i < line.runs.size(); ++i) {
        const LineRun& run = line.runs[i];
        const float runX = lineX + run.x;
        switch (run.kind) {
        case kRunBackground:
            if (!plainRuns) {
                // Backgrounds span the content box vertically, inside any paragraph border, with a
                // frame as wide as one point at scale 1.
                DrawRectangleCore(painter, run.frame, run.fill, false, 1.0f,
                                  QRectF(runX, contentBox.y(), run.width, contentBox.height()));
            }
            break;
        case kRunBarTab: {
            const float x = static_cast<float>(plainBox.x()) + run.x;
            const float top = static_cast<float>(contentBox.y());
            // The document's bar-tab colour, or black without a document, in a 1-point line down
            // the content box.
            DrawLineCore(painter, line.document ? line.document->docProps.btcolor : kBlackKolor, {},
                         x, top, x, top + static_cast<float>(contentBox.height()), 1.0f);
            break;
        }
        case kRunDecoration:
            DrawDecorationSpan(painter, line, i, plainBox);
            break;
        case kRunFindMark:
            if (!flashing && !plainRuns) {
                painter.fillRect(QRectF(runX, plainBox.y(), run.width, plainBox.height()),
                                 kFindBandColor);
            }
            break;
        case kRunMark:
            DrawInvisibleChar(painter, line, run, plainBox);
            break;
        case kRunTextSegment:
            DrawTextSegmentRun(painter, line, run, runX, plainBox);
            break;
        case kRunPicture:
            DrawOrFindPicture(&painter, line, run, runX, plainBox.y(), plainBox.height());
            break;
        case kRunSelection:
            if (!flashing && !plainRuns) {
                // A selection run with its own height covers only its top and height within the
                // box; otherwise it covers the whole box height.
                DrawLineHighlight(painter, line.document, line.pane,
                                  run.height > 0
                                      ? QRectF(runX, plainBox.y() + run.top, run.width, run.height)
                                      : QRectF(runX, plainBox.y(), run.width, plainBox.height()));
            }
            break;
        case kRunTab: {
            const uint32_t leader = TabLeader(run.tabWord);
            // Leader codes 1 to 5 draw dots, dashes, doubles or rules; 0, 6 and 7 draw nothing.
            if (leader >= 1 && leader <= 5) {
                DrawTabLeader(painter, line, run, plainBox);
            }
            if (showMarks) {
                DrawInvisibleChar(painter, line, run, plainBox);
            }
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

void DrawFormattedLine(QPainter& painter, FormattedLine& line, Kolor backColor, float clipRight,
                       QRectF lineRect, QRectF clipRect) {
    // A missing pane or a non-positive zoom counts as scale 1.
    const float scale = line.pane && line.pane->scale > 0 ? line.pane->scale : 1.0f;
    float top = static_cast<float>(lineRect.y());
    float height = static_cast<float>(lineRect.height());
    // The snapped top and height serve the ground, the plain background and the clip. plainBox
    // keeps the unsnapped lineRect.
    SnapToDevicePixels(&top, &height, scale);
    const bool plainRuns = line.flags & kFormatPlainRuns;
    // With plain runs the line box is not filled either.
    if (!plainRuns && IsKolorColor(backColor)) {
        painter.fillRect(QRectF(lineRect.x(), top, lineRect.width(), height),
                         ColorFromKolor(backColor));
    }
    // Paragraph properties at the line's first character position, with a negative position read
    // as 0. Without a document, the base paragraph properties stay.
    PropertyRecord para;
    SetBaseProperties(kParaGroup, &para);
    if (line.document) {
        FetchParaProps(line.document, line.pane, static_cast<uint32_t>(std::max(line.firstCp, 0)),
                       nullptr, &para);
    }
    const QRectF plainBox = lineRect;
    // contentBox starts as the whole box and is narrowed only for a bordered ordinary line.
    // Background, bar-tab and decoration drawing use it.
    QRectF contentBox = lineRect;
    // Only ordinary lines draw a paragraph background or border, and never with plain runs.
    if (line.objectKind == kLineObjectNone && line.hasBorder && !plainRuns) {
        const BorderProps& border = para.body.para.border;
        if (border.btype == kBorderNone) {
            // With no border type, a background colour fills from the indent to the right edge
            // over the snapped top and height.
            if (IsKolorColor(border.back)) {
                contentBox =
                    QRectF(lineRect.x() + line.indentX, top, line.rightEdge - line.indentX, height);
                Kolor back = border.back;
                // Only an exact match with opaque white is swapped, so any other background keeps
                // its colour under dark inversion.
                if (line.darkInvert && back == kOpaqueWhite) {
                    back = KolorFromColorCore(QApplication::palette().color(QPalette::Base));
                }
                if (IsKolorColor(back)) {
                    painter.fillRect(contentBox, ColorFromKolor(back));
                }
            }
        } else {
            // The thickness is measured on a copy with noOffset set, while the border is drawn
            // with the line's own edges. A 20-point box with room 3 above and 2 below leaves a
            // 15-point content height.
            BorderEdges edges = line.borderEdges;
            edges.noOffset = 1;
            const BorderRoom room = BorderThickness(border, edges);
            contentBox =
                QRectF(lineRect.x() + line.indentX, lineRect.y() + room.top,
                       line.rightEdge - line.indentX, lineRect.height() - (room.top + room.bottom));
            DrawBorder(painter, border, true, line.borderEdges, contentBox);
        }
    }
    // Table rows are drawn after any paragraph border and return before the clip, so DrawTableRow
    // handles its own clipping.
    if (line.objectKind == kLineObjectTableRow) {
        DrawTableRow(painter, line, lineRect);
        return;
    }
    // A plain pane draws ordinary lines and dividers without a clip or saved painter state.
    if (line.plainPane) {
        if (line.objectKind == kLineObjectNone) {
            drawRuns(painter, line, plainBox, contentBox);
        } else if (line.objectKind == kLineObjectDivider) {
            DrawDivider(painter, line, plainBox);
        }
        return;
    }
    qreal clipWidth = lineRect.width();
    // A nonzero clipRight shortens the clip only for lines that are not ordinary, for example
    // clipRight 300 with x 20 gives a width of 280.
    if (line.objectKind != kLineObjectNone && clipRight != 0) {
        clipWidth = clipRight - lineRect.x();
    }
    QRectF clip(lineRect.x(), top, clipWidth, height);
    // A clipRect with a positive width and height limits the clip further, and if they don't
    // overlap nothing is drawn.
    if (clipRect.width() > 0 && clipRect.height() > 0) {
        clip = clip.intersected(clipRect);
        if (clip.isEmpty()) {
            return;
        }
    }
    // IntersectClip keeps any clip the caller set, and the guard removes this one when the
    // function returns.
    const PainterStateGuard guard(painter);
    painter.setClipRect(clip, Qt::IntersectClip);
    if (line.objectKind == kLineObjectNone) {
        drawRuns(painter, line, plainBox, contentBox);
    } else if (line.objectKind == kLineObjectDivider) {
        DrawDivider(painter, line, plainBox);
    }
}
