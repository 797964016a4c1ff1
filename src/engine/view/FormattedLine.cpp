// Setting up, emptying and ordering a formatted line's record.
#include "FormattedLine.h"

#include "KorvelDoc.h"
#include "Pane.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Space for this many runs is reserved up front, so a line's first ten runs are appended without
// reallocating.
constexpr size_t kInitialRunCapacity = 10;
// Panes whose paneType is below this value are formatted with kFormatSmallPane.
constexpr uint32_t kFirstFullPaneType = 2;

} // namespace

// Resets every field first, so nothing carries over from the record's last use; listCache stays
// null without a document. Always answers true.
bool InitFormatLine(KorvelDoc* document, Pane* pane, FormattedLine* line, uint32_t flags) {
    *line = FormattedLine{};
    line->document = document;
    line->pane = pane;
    line->listCache = document ? document->listNumberCache.get() : nullptr;
    line->flags = flags;
    if (pane && pane->paneType < kFirstFullPaneType) {
        line->flags |= kFormatSmallPane;
    }
    line->runs.reserve(kInitialRunCapacity);
    return true;
}

void ReleaseLineRuns(FormattedLine* line) {
    line->runs.clear();
}

bool CompareLineRuns(const LineRun& a, const LineRun& b) {
    const uint32_t classA = LineRunClass(a.kind);
    const uint32_t classB = LineRunClass(b.kind);
    // True when a sorts after b: by a higher run class, or within one class by a later sequence.
    return classA > classB || (classA == classB && a.sequence > b.sequence);
}

void SortLineRuns(FormattedLine* line) {
    // Sorts by class and then by sequence, both rising; the stable sort keeps runs with equal keys
    // in their order.
    std::stable_sort(line->runs.begin(), line->runs.end(),
                     [](const LineRun& a, const LineRun& b) { return CompareLineRuns(b, a); });
}

namespace {

bool isFlowRun(uint32_t kind) {
    return kind == kRunCheckbox || kind == kRunTextSegment || kind == kRunPicture ||
           kind == kRunTab || kind == kRunTag;
}

// The x of cp inside a text-segment run, from the run's left edge, when one
// of its pieces holds it.
std::optional<std::pair<float, float>> xInSegment(const LineRun& run, int32_t cp) {
    LineSegment* segment = run.segment.get();
    if (!segment || !segment->pieces) {
        return std::nullopt;
    }
    std::vector<LineSegmentPiece>& pieces = *segment->pieces;
    const uint32_t fitted = segment->fittedLength;
    // Walks the pieces from the last one, erasing any whose index is at or past fittedLength; the
    // erase changes the segment's own list.
    for (size_t i = pieces.size(); i-- > 0;) {
        if (pieces[i].index >= fitted) {
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const LineSegmentPiece& piece = pieces[i];
        if (piece.firstCp < 0 || piece.firstCp > cp) {
            continue;
        }
        // This is the nearest piece starting at or before cp. A cp past its limit lies in a gap,
        // except for the first piece, which then answers its end.
        if (cp > piece.limitCp && i != 0) {
            return std::nullopt;
        }
        const uint32_t pieceEnd = i + 1 < pieces.size() ? pieces[i + 1].index : fitted;
        // A piece at index 4 covering cps [100, 103) gives cp 101 the index 5, and its right edge
        // is the x of index 6.
        const uint32_t index =
            cp < piece.limitCp ? piece.index + static_cast<uint32_t>(cp - piece.firstCp) : pieceEnd;
        const TypesetLine* typeset = segment->line.get();
        const float x = PositionOfLineSegmentIndex(typeset, index);
        float right = 0;
        // A piece of one cp spans to the piece's end; at the last fitted unit the right edge is
        // the run's width.
        if (piece.limitCp - piece.firstCp == 1) {
            right = PositionOfLineSegmentIndex(typeset, pieceEnd);
        } else if (index + 1 >= fitted) {
            right = run.width;
        } else {
            right = PositionOfLineSegmentIndex(typeset, index + 1);
        }
        return std::pair{x, right};
    }
    return std::nullopt;
}

} // namespace

float LineXFromCpCore(FormattedLine* line, int32_t cp, float* rightOut) {
    // A line ending in a mark gets kEndMarkWidth as its right edge past its last run.
    const float markWidth = LineEndsWithMark(line->endKind) ? kEndMarkWidth : 0.0f;
    const auto answer = [rightOut](float x, float right) {
        if (rightOut) {
            *rightOut = right;
        }
        return x;
    };
    if (line->runs.empty()) {
        return answer(0, markWidth);
    }
    float x = 0;
    std::optional<int32_t> firstMet;
    for (const LineRun& run : line->runs) {
        // Only checkbox, text, picture, tab and tag runs take width on the line; the walk passes
        // over all other runs.
        if (!isFlowRun(run.kind)) {
            continue;
        }
        if (!firstMet) {
            firstMet = run.firstCp < 0 ? -1 : run.firstCp;
        }
        if (run.kind == kRunTextSegment) {
            if (run.limitCp >= cp) {
                if (const auto found = xInSegment(run, cp)) {
                    return answer(x + found->first, x + found->second);
                }
            }
        } else if (run.firstCp == cp) {
            return answer(x, x + run.width);
        }
        // The first run starting at or after cp stops the walk, so x is that run's left edge.
        if (run.firstCp >= cp) {
            break;
        }
        x += run.width;
    }
    // A cp before the line's first flow run answers 0 with no width.
    if (firstMet && *firstMet > cp) {
        return answer(0, 0);
    }
    return answer(x, x + markWidth);
}
