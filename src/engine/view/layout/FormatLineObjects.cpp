// What a knot marker puts on the line: checkboxes, dividers, pictures and
// tag boxes as objects of their own width, a table row as the whole line,
// markers shown as blanks with hidden text shown, and range markers that
// record hot spots or skip what the pane does not show.
#include "layout/LineFormatter.h"

#include "document/KorvelDoc.h"
#include "document/Pane.h"
#include "layout/BorderGeometry.h"
#include "layout/LineHeights.h"
#include "layout/TableRowLayout.h"
#include "properties/Properties.h"
#include "text/EditPieces.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"

#include <QImage>
#include <QSizeF>

#include <algorithm>
#include <cstdint>

namespace {

// The hot-spot kind of knots that record none.
constexpr uint32_t kNoHotSpot = 12;
// Width that every marker takes while hidden text is shown, whatever the figure space measured.
constexpr float kShownMarkerWidth = 20.0f;
// Width and height of a tag's box.
constexpr float kTagSize = 16.0f;

} // namespace

// Whether an object `width` wide may go on this line after what it
// holds; when it may not, the line ends full before it.
bool LineFormatter::fitsOrEndsLine(float width) {
    // An object always fits when it is the line's first item or sits at its first visible cp. So
    // an object wider than the line still goes on a line of its own rather than ending every line.
    if (m_sequence == 0 || m_cp <= m_paragraph.lineFirstVisible || m_penX + width <= m_rightLimit ||
        m_options.unlimited) {
        return true;
    }
    m_line->endKind = kLineEndFull;
    return false;
}

void LineFormatter::knotMarker() {
    KnotRecord knot;
    FetchKnot(m_doc, uint32_t(m_cp), &knot, 0);
    // Only the marker of the knot part fetched is handled. Any other cp is stepped over by one.
    if (!KnotFound(knot) || knot.part >= knot.markerCount ||
        int32_t(knot.markers[knot.part]) != m_cp) {
        ++m_cp;
        return;
    }
    // Showing hidden text takes precedence over every shape.
    if (m_pane->showHidden) {
        showMarker(knot);
        return;
    }
    switch (knot.shape) {
    case kSingleShape:
        objectMarker(knot);
        break;
    case kRangeShape:
        rangeMarker(knot);
        break;
    case kCellShape:
        tableMarker(knot);
        break;
    default:
        stepOverShown();
        break;
    }
}

// Inside a cell a table's markers only open or close the cell's text;
// elsewhere the line becomes the whole row.
void LineFormatter::tableMarker(const KnotRecord& knot) {
    if (m_line->flags & kFormatTableCell) {
        if (knot.part == 0) {
            // A table's opening marker takes two cps; a cell's takes one.
            m_cp += knot.entry.type == kTableKnot ? 2 : 1;
            return;
        }
        // A cell's closing marker ends its last line, as a paragraph
        // mark would.
        finishSegment();
        if (m_line->endKind != kLineEndOpen) {
            return;
        }
        if (m_sequence == 0 || m_heights.ascent == 0) {
            ensureLineHeightSet();
        }
        ++m_cp;
        ++m_sequence;
        m_line->endKind = kLineEndParagraphEnd;
        return;
    }
    finishSegment();
    if (m_line->endKind != kLineEndOpen) {
        return;
    }
    // A row starts a line of its own, as a divider does.
    if (m_sequence != 0) {
        m_line->endKind = kLineEndFull;
        return;
    }
    // A row not found is stepped over like a marker that shows nothing.
    const TableRowLayout row =
        LayOutTableRow(m_doc, m_pane, knot, m_width, m_line->paneStart, m_line->paneLimit);
    if (!row.found) {
        stepOverShown();
        return;
    }
    FormattedLine& line = *m_line;
    line.rowCp = row.rowCp;
    line.objectKind = kLineObjectTableRow;
    line.spaceAbove = line.spaceBelow = line.baseline = 0;
    line.leftX = row.leftX;
    line.indentX = row.indentX;
    line.rightX = row.leftX + row.width;
    line.rightEdge = row.rightEdge;
    m_heights.row = row.height;
    // The row's resumeCp gives the next line's start, and the pen sits at the row's right edge.
    m_penX = m_trimmedX = row.rightEdge;
    m_cp = row.resumeCp;
    ++m_sequence;
    line.endKind = kLineEndTableRow;
}

// With hidden text shown, a marker shows as a fixed-width blank and
// means nothing more.
void LineFormatter::showMarker(const KnotRecord& knot) {
    finishSegment();
    if (m_line->endKind != kLineEndOpen) {
        return;
    }
    const int32_t cp = m_cp;
    const char16_t unit = unitAt(cp);
    const char16_t figureSpace = 0x2007;
    // A figure space is measured first, and its width is then overwritten with the fixed marker
    // width.
    AddRunToLineSegment(currentSegment(m_sequence, cp), &figureSpace, 1, cp, cp + 1, m_chr);
    // The run index is kept here because finishSegment resets m_openSegment.
    const size_t index = *m_openSegment;
    const float pen = m_penX;
    ++m_cp;
    finishSegment();
    if (m_line->endKind != kLineEndOpen) {
        return;
    }
    m_line->runs[index].width = kShownMarkerWidth;
    m_line->runs[index].segment->width = kShownMarkerWidth;
    m_penX = m_trimmedX = pen + kShownMarkerWidth;
    if (m_options.showMarks) {
        // Single knots and first, last and middle parts each get their own mark class.
        uint8_t markClass = kMarkKnotMiddle;
        if (knot.shape == kSingleShape) {
            markClass = kMarkSingleKnot;
        } else if (knot.part == 0) {
            markClass = kMarkKnotBegin;
        } else if (knot.part + 1 == knot.markerCount) {
            markClass = kMarkKnotEnd;
        }
        addMark(markClass, uint16_t(knot.entry.type), cp);
    }
    // A 0x0001 marker ends the line as a paragraph mark would.
    if (unit == 0x0001) {
        m_line->endKind = kLineEndParagraphEnd;
    }
}

// A tag shows as a box in place of its content.
void LineFormatter::tagBox(const KnotRecord& knot) {
    finishSegment();
    if (m_line->endKind != kLineEndOpen) {
        return;
    }
    if (!fitsOrEndsLine(kTagSize)) {
        return;
    }
    if (m_options.keepRuns) {
        LineRun tag = newRun(kRunTag, m_cp, int32_t(knot.range.limit));
        tag.x = m_penX;
        tag.width = kTagSize;
        tag.height = kTagSize;
        tag.knotIndex = knot.tableIndex;
        m_line->runs.push_back(tag);
    }
    m_penX += kTagSize;
    m_trimmedX = m_penX;
    ++m_sequence;
    m_cp = int32_t(knot.range.limit);
    // The box sits raised by raise() minus lower(). With raise 2 and lower 0, the ascent is at
    // least 18.
    m_heights.ascent = std::max(m_heights.ascent, kTagSize + raise() - lower());
    m_heights.descent = std::max(m_heights.descent, lower());
}

// A marker the line shows nothing for still takes one position, so that
// the line always moves on.
void LineFormatter::stepOverShown() {
    finishSegment();
    if (m_line->endKind != kLineEndOpen) {
        return;
    }
    ++m_cp;
    ++m_sequence;
}

// Records a hot spot only at the knot's first cp, and only when not printing and the kind records
// one other than list entries. In panes of type 2 and above, knots of type kNoKnot record none.
void LineFormatter::rangeMarker(const KnotRecord& knot) {
    const uint32_t type = knot.entry.type;
    const int32_t first = int32_t(knot.range.start);
    const int32_t limit = int32_t(knot.range.limit);
    const uint32_t spotKind = type < kKnotTypeCount ? kKnotDescs[type].hotSpot : kNoHotSpot;
    if (m_cp == first && !m_pane->printing && spotKind != kHotSpotListEntry &&
        spotKind != kNoHotSpot && (m_pane->paneType < 2 || type != kNoKnot)) {
        addHotSpot(first, spotKind);
    }
    if (type == kLinkKnot) {
        linkText(knot);
        return;
    }
    if (type == kTagKnot && m_cp == first) {
        tagBox(knot);
        return;
    }
    // The end marker of a knot with several markers is stepped over and clears any knot end kept
    // for a break.
    const bool endMarker = knot.part + 1 == knot.markerCount && knot.markerCount > 1;
    if (endMarker) {
        ++m_cp;
        m_knotEndAfterBreak = -1;
        return;
    }
    DocRange stretch;
    // Shown content is entered one cp on. For bookmarks and tags the knot's limit is kept, so that
    // a break right before the end marker steps past it.
    if (ShouldShowKnot(knot, uint32_t(m_cp) + 1, *m_pane, &stretch)) {
        ++m_cp;
        if (type == kBookmarkKnot || type == kTagKnot) {
            m_knotEndAfterBreak = limit;
        }
        return;
    }
    // Hidden content is skipped to the stretch's limit, at least one cp. Only a note's opening
    // marker in a notes pane keeps the limit for a break.
    m_cp = std::max(m_cp + 1, int32_t(stretch.limit));
    m_knotEndAfterBreak =
        (type == kNoteKnot && knot.part == 0 && m_pane->paneType == kNotesPane) ? limit : -1;
}

void LineFormatter::objectMarker(const KnotRecord& knot) {
    switch (knot.entry.type) {
    case kCheckboxKnot:
        checkbox(knot);
        break;
    case kDividerKnot:
        divider(knot);
        break;
    case kPictureKnot:
        picture(knot);
        break;
    case kVariableKnot:
        variable(knot);
        break;
    default:
        stepOverShown();
        break;
    }
}

// Records a hot spot at the knot's start; the low byte of entry.a gives the run's checked state.
// Height follows raise() and lower() alone.
void LineFormatter::checkbox(const KnotRecord& knot) {
    finishSegment();
    if (m_line->endKind != kLineEndOpen) {
        return;
    }
    addHotSpot(int32_t(knot.range.start), kHotSpotCheckbox);
    if (m_options.keepRuns) {
        LineRun box = newRun(kRunCheckbox, m_cp, m_cp + 1);
        box.x = m_penX;
        box.checked = uint8_t(knot.entry.a & 0xFF);
        m_line->runs.push_back(box);
    }
    m_heights.ascent = std::max(m_heights.ascent, raise() - lower());
    m_heights.descent = std::max(m_heights.descent, lower());
    ++m_cp;
    ++m_sequence;
}

void LineFormatter::divider(const KnotRecord& knot) {
    finishSegment();
    if (m_line->endKind != kLineEndOpen) {
        return;
    }
    // A divider must open the line; otherwise the line ends full and the divider starts the next
    // one. The line then becomes the divider, with the current font's height, and ends as a
    // paragraph.
    if (m_sequence != 0 && m_cp != m_paragraph.lineFirstVisible) {
        m_line->endKind = kLineEndFull;
        return;
    }
    addHotSpot(int32_t(knot.range.start), kHotSpotDivider);
    m_cp = int32_t(knot.range.start) + 1;
    m_line->objectKind = kLineObjectDivider;
    ensureLineHeightSet();
    m_line->endKind = kLineEndParagraphEnd;
}

void LineFormatter::picture(const KnotRecord& knot) {
    finishSegment();
    if (m_line->endKind != kLineEndOpen) {
        return;
    }
    const KnotEntry& entry = knot.entry;
    // A 32 by 32 box stands in when entry.a indexes no picture or the image is null.
    QSizeF image(32, 32);
    if (entry.a >= 0 && size_t(entry.a) < m_doc->pictures.size() &&
        !m_doc->pictures[size_t(entry.a)].image.isNull()) {
        const QImage& picture = m_doc->pictures[size_t(entry.a)].image;
        // Pixel size over the device pixel ratio, with the ratio at least 0.01: 64 by 64 at ratio
        // 2 gives 32 by 32.
        image = QSizeF(picture.size()) / std::max(0.01, picture.devicePixelRatio());
    }
    float roomWidth = m_line->rightEdge - m_line->indentX;
    const float firstIndent = float(para().indent1) / kEmuPerPointF;
    if (firstIndent > 0) {
        roomWidth -= firstIndent;
    } else if (!m_paragraph.firstLine) {
        roomWidth += firstIndent;
    }
    // Room in height is the paper's height less the top and bottom margins.
    const float roomHeight = float(m_doc->paperHeight) -
                             float(m_doc->docProps.top + m_doc->docProps.bottom) / kEmuPerPointF;
    // A side without room (no paper, or indents wider than the line)
    // does not limit the picture.
    const QSizeF size = PictureLayoutSize(image, entry.c,
                                          QSizeF(roomWidth > 0 ? roomWidth : kUnlimitedRoom,
                                                 roomHeight > 0 ? roomHeight : kUnlimitedRoom));
    // The border's left and right thickness add to the width checked against the line. Its top and
    // bottom add to the height placed below.
    BorderRoom border;
    if (!IsNone(entry.propIndex)) {
        if (const PropertyRecord* record = PropertiesAt(m_doc, entry.propIndex)) {
            BorderEdges edges{};
            SetBorderDisplay(record->body.border.btype, 0, 1, 0, 1, &edges);
            border = BorderThickness(record->body.border, edges);
        }
    }
    const float width = float(size.width()) + border.left + border.right;
    if (!fitsOrEndsLine(width)) {
        return;
    }
    addHotSpot(int32_t(knot.range.start), kHotSpotPicture);
    if (m_options.keepRuns) {
        LineRun run = newRun(kRunPicture, m_cp, m_cp + 1);
        run.x = m_penX;
        run.width = width;
        run.height = float(size.height());
        run.borderWidth = border.left + border.right;
        run.knotIndex = knot.tableIndex;
        run.selected = !m_pane->printing && !m_pane->flashImage &&
                       !(m_line->flags & kFormatPlainRuns) && IsNone(m_pane->selectedObject) &&
                       m_pane->granularity != 1 && m_cp >= m_pane->selStart &&
                       m_cp < m_pane->selLimit;
        m_line->runs.push_back(run);
    }
    m_penX += width;
    m_trimmedX = m_penX;
    ++m_cp;
    ++m_sequence;
    const float h = float(size.height()) + border.top + border.bottom;
    // entry.b places the picture. With 0 it sits wholly above the baseline, and with 1 wholly
    // below. With 2 it is centred on the baseline and moved by raise() minus lower(): a height of
    // 40 with neither gives 20 above and 20 below. Any other value puts it on the baseline,
    // raised.
    switch (entry.b) {
    case 0:
        m_heights.ascent = std::max(m_heights.ascent, h);
        break;
    case 1:
        m_heights.descent = std::max(m_heights.descent, h);
        break;
    case 2:
        m_heights.ascent = std::max(m_heights.ascent, h / 2 + raise() - lower());
        m_heights.descent = std::max(m_heights.descent, h - h / 2 - raise() + lower());
        break;
    default:
        m_heights.ascent = std::max(m_heights.ascent, h + raise() - lower());
        m_heights.descent = std::max(m_heights.descent, lower());
        break;
    }
}
