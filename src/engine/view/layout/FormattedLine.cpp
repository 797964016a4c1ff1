// Setting up, emptying and ordering a formatted line's record.
#include "layout/FormattedLine.h"

#include "document/KorvelDoc.h"
#include "MKCharacters.h"
#include "document/Pane.h"
#include "text/TextStore.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr size_t kInitialRunCapacity = 10;
constexpr uint32_t kFirstFullPaneType = 2;

} // namespace

// Assigning a fresh record drops any earlier line's runs and hot spots before the fields are set;
// a null document leaves listCache null. It answers true in every case.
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

const LineRun* WrappedRun(const FormattedLine& line) {
    if (line.wrapRows == 0) {
        return nullptr;
    }
    for (const LineRun& run : line.runs) {
        if (run.kind == kRunTextSegment && run.segment && !run.segment->rows.empty()) {
            return &run;
        }
    }
    return nullptr;
}

// Example: a mark (class 4) against a background (class 0) answers true; two flow runs (class 3)
// compare by sequence, the later one coming after.
bool CompareLineRuns(const LineRun& a, const LineRun& b) {
    const uint32_t classA = LineRunClass(a.kind);
    const uint32_t classB = LineRunClass(b.kind);
    return classA > classB || (classA == classB && a.sequence > b.sequence);
}

void SortLineRuns(FormattedLine* line) {
    // The arguments are swapped so the sort runs by ascending class, then ascending sequence.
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
    // Walks the pieces from the last back; pieces starting at or past the fitted length are erased
    // from the shared segment, so later calls no longer see them.
    for (size_t i = pieces.size(); i-- > 0;) {
        if (pieces[i].index >= fitted) {
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const LineSegmentPiece& piece = pieces[i];
        if (piece.firstCp < 0 || piece.firstCp > cp) {
            continue;
        }
        if (cp > piece.limitCp && i != 0) {
            return std::nullopt;
        }
        const uint32_t pieceEnd = i + 1 < pieces.size() ? pieces[i + 1].index : fitted;
        // Example: a piece at index 5 covering cps 100 to 103 puts cp 102 at index 7, and cp 103
        // at the piece's end.
        const uint32_t index =
            cp < piece.limitCp ? piece.index + static_cast<uint32_t>(cp - piece.firstCp) : pieceEnd;
        // The end of the fitted text is the run's own width: a shown marker's
        // blank is wider than the glyph typeset for it.
        const auto position = [&](uint32_t at) {
            return at >= fitted ? run.width : PositionOfLineSegmentIndex(*segment, at);
        };
        const float x = index == 0 ? 0.0f : position(index);
        float right = 0;
        // A piece of one cp, such as a link's or variable's shown text, has its right edge at the
        // piece's end, so the whole text counts as that cp.
        if (piece.limitCp - piece.firstCp == 1) {
            right = position(pieceEnd);
        } else {
            right = position(index + 1);
        }
        return std::pair{x, right};
    }
    return std::nullopt;
}

} // namespace

// Adds up flow-run widths in stored order, so it needs the flow runs in flow order and uses their
// widths, not their x. A text segment answers through its pieces once its limit reaches cp;
// another flow run answers when it starts at cp. The walk stops at the first run starting at or
// past cp.
float LineXFromCpCore(FormattedLine* line, int32_t cp, float* rightOut) {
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
        if (run.firstCp >= cp) {
            break;
        }
        x += run.width;
    }
    // A cp before the first flow run's cp sits at 0 with no width; a first run with no cp (-1)
    // never leads here for a cp of 0 or more.
    if (firstMet && *firstMet > cp) {
        return answer(0, 0);
    }
    // Past all runs, the right edge adds the end mark's room when the line ends a paragraph.
    return answer(x, x + markWidth);
}

namespace {

bool samePayload(const LineRun& a, const LineRun& b) {
    if (a.kind == kRunBackground) {
        return a.fill == b.fill && a.frame == b.frame;
    }
    return a.underline == b.underline && a.strike == b.strike;
}

bool isWhiteAt(KorvelDoc* doc, int32_t cp) {
    if (!doc || cp < 0) {
        return false;
    }
    const std::optional<QString> unit =
        RawTextString(doc, static_cast<uint32_t>(cp), static_cast<uint32_t>(cp) + 1);
    return unit && unit->size() == 1 && TypeOfChar(unit->at(0).unicode()) == kCharSpace;
}

// Takes in the following runs that continue `span` with the same look, then
// places it over its cps less the white space at its end.
void placeSpan(FormattedLine* line, size_t at) {
    // A merge erases the candidate and restarts just after the span, so a run that now adjoins the
    // widened span is found too; only a run starting exactly at the span's limit merges.
    for (size_t next = at + 1; next < line->runs.size();) {
        LineRun& span = line->runs[at];
        const LineRun& candidate = line->runs[next];
        if (candidate.kind == span.kind && candidate.firstCp == span.limitCp &&
            samePayload(candidate, span)) {
            span.limitCp = candidate.limitCp;
            line->runs.erase(line->runs.begin() + static_cast<std::ptrdiff_t>(next));
            next = at + 1;
            continue;
        }
        ++next;
    }
    LineRun& span = line->runs[at];
    // LineXFromCpCore sums flow-run widths, so a span can be placed before the flow runs get their
    // x in the same pass.
    span.x = LineXFromCpCore(line, span.firstCp, nullptr);
    span.limitCp = std::min(span.limitCp, line->nextCp);
    // Example: a span over cps 10 to 15 whose cps 13 and 14 are white ends at 13; at least one cp
    // stays.
    while (span.limitCp - 1 > span.firstCp && isWhiteAt(line->document, span.limitCp - 1)) {
        --span.limitCp;
    }
    span.width = LineXFromCpCore(line, span.limitCp, nullptr) - span.x;
}

} // namespace

void OrderLineRuns(FormattedLine* line, float leftXBeforeAlignment, float penX) {
    SortLineRuns(line);
    // Runs starting at or past nextCp belong to the next line; runs with no cp (-1) stay.
    std::erase_if(line->runs, [line](const LineRun& run) {
        return run.firstCp >= 0 && run.firstCp >= line->nextCp;
    });
    // Flow runs follow one another from 0 in sorted order; a tab keeps the pen x it was made at,
    // made relative here, but still adds its width to the running x.
    float x = 0;
    for (size_t i = 0; i < line->runs.size(); ++i) {
        LineRun& run = line->runs[i];
        switch (run.kind) {
        case kRunBackground:
        case kRunDecoration:
            placeSpan(line, i);
            break;
        case kRunCheckbox:
        case kRunTextSegment:
        case kRunPicture:
        case kRunTag:
            run.x = x;
            x += run.width;
            break;
        case kRunTab:
            run.x -= leftXBeforeAlignment;
            x += run.width;
            break;
        case kRunMark:
            // The paragraph-ending mark sits where the pen finished, with the fixed end-mark
            // width; other marks take their cp's span from the flow runs.
            if (LineEndsWithMark(line->endKind) && run.firstCp == line->nextCp - 1) {
                run.x = penX - line->leftX;
                run.width = kEndMarkWidth;
            } else {
                float right = 0;
                run.x = LineXFromCpCore(line, run.firstCp, &right);
                run.width = right - run.x;
            }
            break;
        default:
            break;
        }
    }
}
