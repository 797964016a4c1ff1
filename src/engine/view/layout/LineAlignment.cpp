// Alignment works on the line's runs in flow order, before they are sorted
// for drawing.
#include "layout/LineAlignment.h"

#include "layout/FormattedLine.h"

#include <vector>

namespace {

void justify(FormattedLine* line, float slack, float rightLimit, LinePen* pen) {
    std::vector<LineRun*> group;
    for (LineRun& run : line->runs) {
        if (run.kind == kRunTab) {
            group.clear();
        } else if (run.kind == kRunTextSegment && run.segment) {
            group.push_back(&run);
        }
    }
    if (group.empty()) {
        return;
    }
    // Every segment's own trailing white space stays as it is, so that the
    // stretched group ends exactly at the right limit.
    float total = 0;
    for (const LineRun* run : group) {
        total += run->width - run->segment->trailingWhitespace;
    }
    if (total <= 0) {
        return;
    }
    for (LineRun* run : group) {
        LineSegment& segment = *run->segment;
        const float trailing = segment.trailingWhitespace;
        const float content = run->width - trailing;
        const float stretched = slack * content / total + content;
        if (segment.line) {
            segment.line->justify(stretched);
        }
        run->width = stretched + trailing;
        segment.width = run->width;
    }
    pen->x = rightLimit;
    pen->trimmedX = rightLimit;
}

} // namespace

void AlignLine(FormattedLine* line, uint32_t alignment, bool mayJustify, float rightLimit,
               LinePen* pen) {
    line->naturalRightX = pen->x;
    const float slack = rightLimit - pen->trimmedX;
    switch (alignment) {
    case kAlignCentre:
        line->leftX += slack / 2;
        pen->x += slack / 2;
        break;
    case kAlignRight:
        line->leftX += slack;
        pen->x = rightLimit;
        break;
    case kAlignJustify:
        if (mayJustify) {
            justify(line, slack, rightLimit, pen);
        }
        break;
    default:
        break;
    }
}
