#include "text/TextStore.h"

#include "text/EditPieces.h"
#include "document/KorvelDoc.h"
#include "text/LiveRanges.h"
#include "MKMemory.h"
#include "properties/Properties.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t clampCp(const KorvelDoc* doc, uint32_t cp) {
    return std::min(cp, static_cast<uint32_t>(doc->totalLength));
}

// Each piece entry holds the address of its units, read out with memcpy so the entry needs no
// pointer alignment.
const char16_t* storedPieceAddress(const KorvelDoc* doc, uint64_t index) {
    const char16_t* address = nullptr;
    std::memcpy(&address, doc->pieces->entryAtIndex(index), sizeof(address));
    return address;
}

// The piece holding cp (clamped to the last unit): its index and start.
uint64_t pieceHolding(const KorvelDoc* doc, uint32_t* cp, int32_t* pieceCp) {
    *cp = std::min(*cp, static_cast<uint32_t>(doc->totalLength - 1));
    // A cp equal to totalLength maps to the last unit.
    return doc->pieces->indexOfCp(static_cast<int32_t>(*cp), pieceCp);
}

} // namespace

// The pointer is good only up to *pieceEnd, the next piece's start; for a piece starting at 10, cp
// 13 gives its address + 3.
const char16_t* DocumentTextPtr(const KorvelDoc* doc, uint32_t cp, uint32_t* pieceEnd) {
    int32_t pieceCp = 0;
    const uint64_t index = pieceHolding(doc, &cp, &pieceCp);
    if (pieceEnd)
        *pieceEnd = static_cast<uint32_t>(doc->pieces->cpAtIndex(index + 1));
    return storedPieceAddress(doc, index) + (cp - static_cast<uint32_t>(pieceCp));
}

// Gives the piece's start instead, so callers can read backward from cp down to *pieceStart.
const char16_t* DocumentTextPtrBackward(const KorvelDoc* doc, uint32_t cp, uint32_t* pieceStart) {
    int32_t pieceCp = 0;
    const uint64_t index = pieceHolding(doc, &cp, &pieceCp);
    if (pieceStart)
        *pieceStart = static_cast<uint32_t>(pieceCp);
    return storedPieceAddress(doc, index) + (cp - static_cast<uint32_t>(pieceCp));
}

// On entry *count is the buffer's capacity; on return it is the number of units copied.
void FetchText(KorvelDoc* doc, Pane* pane, uint32_t cp, uint32_t limit, char16_t* buffer,
               uint32_t* count) {
    if (pane) {
        if (IsNone(limit)) {
            DocRange paneRange;
            GetPaneRange(doc, pane, &paneRange);
            limit = paneRange.limit;
        }
        DocRange para;
        FetchParaProps(doc, pane, cp, &para, nullptr);
        // With a pane, the copy never crosses the end of the paragraph holding cp.
        limit = std::min(limit, para.limit);
    }
    cp = clampCp(doc, cp);
    limit = clampCp(doc, limit);
    if (limit <= cp) {
        *count = 0;
        return;
    }
    *count = std::min(limit - cp, *count);
    const uint32_t end = cp + *count;
    // One copy per piece, since each pointer is valid only within its piece; with a piece ending
    // at 9 and end 13, 4 units come first.
    while (cp < end) {
        uint32_t pieceEnd = 0;
        const char16_t* units = DocumentTextPtr(doc, cp, &pieceEnd);
        const uint32_t n = std::min(pieceEnd, end) - cp;
        std::memcpy(buffer, units, n * sizeof(char16_t));
        buffer += n;
        cp += n;
    }
}

// Returns nullopt only if the buffer cannot be allocated; an empty range gives an empty string.
std::optional<QString> RawTextString(KorvelDoc* doc, uint32_t start, uint32_t limit) {
    limit = clampCp(doc, limit);
    if (limit <= start)
        return QStringLiteral("");
    uint32_t count = limit - start;
    auto* buffer = static_cast<char16_t*>(AllocateMemory(uint64_t(count) * sizeof(char16_t)));
    if (!buffer)
        return std::nullopt;
    FetchText(doc, nullptr, start, limit, buffer, &count);
    // QString copies the units, so the buffer can be freed next.
    QString text(reinterpret_cast<const QChar*>(buffer), static_cast<qsizetype>(count));
    std::free(buffer);
    return text;
}

void FetchVisibleText(DocRange range, Pane* pane, const VisibleTextCallback& callback) {
    KorvelDoc* doc = range.doc;
    range.limit = clampCp(doc, range.limit);
    ScopedLiveRange live(&range, 0);
    while (range.start < range.limit) {
        DocRange piece;
        if (!NextEditRange(&range, &piece, pane, kVisiblePieces, nullptr))
            break;
        if (piece.start >= piece.limit)
            continue;
        KnotRecord knot;
        FetchKnot(doc, piece.start, &knot, 0);
        const KnotRecord* delivered = nullptr;
        // No knot here: the piece is delivered as plain text with a null knot.
        if (!KnotFound(knot)) {
        } else if (knot.entry.type == kChapterKnot && knot.part == 0) {
            continue;
        } else if (knot.entry.type == kTableKnot) {
            if (knot.part == 0)
                range.start = std::max(range.start, knot.range.start + 2);
            continue;
        } else if (piece.start == knot.range.start && knot.entry.type != kRowKnot) {
            piece.limit = knot.range.limit;
            range.start = std::max(range.start, knot.range.limit);
            delivered = &knot;
        } else {
            // Inside a knot: the marker cp is dropped, and the text is cut at the next marker.
            // With markers 10 and 20 at part 0, piece 10..30 becomes 11..20 and resumes by 21.
            if (piece.start == knot.markers[knot.part])
                ++piece.start;
            if (knot.markerCount >= 2 && knot.part + 1 < knot.markerCount) {
                const uint32_t next = knot.markers[knot.part + 1];
                piece.limit = std::min(piece.limit, next);
                range.start = std::min(range.start, next + 1);
            }
        }
        if (piece.start >= piece.limit)
            continue;
        if (!callback(piece, pane, delivered))
            break;
        // Never moves the walk backward.
        range.start = std::max(range.start, piece.limit);
    }
}

namespace {

// The piece of the paragraph's visible pieces that holds pos, or else the
// last non-empty one ending before it.
bool visiblePieceAt(Pane* pane, const DocRange& para, uint32_t pos, DocRange* found) {
    DocRange work = para;
    bool have = false;
    DocRange piece;
    while (NextEditRange(&work, &piece, pane, kVisiblePieces, nullptr)) {
        if (piece.start < piece.limit) {
            if (piece.start <= pos && pos < piece.limit) {
                *found = piece;
                return true;
            }
            if (piece.limit <= pos) {
                *found = piece;
                have = true;
            }
        }
        // Pieces come in order, so none past pos can match.
        if (piece.start > pos || work.start >= work.limit)
            break;
    }
    return have;
}

// One past the last knot marker at or before cp, never before `from`.
uint32_t afterLastMarker(const KorvelDoc* doc, uint32_t from, uint32_t cp) {
    // IsNone means no marker lies at or before cp.
    const uint64_t index = doc->knots->indexOfCpSafe(static_cast<int32_t>(cp));
    if (IsNone(index))
        return from;
    const uint32_t markerCp = KnotCpAt(doc, index);
    // Example: from 5, marker 8, cp 12 gives 9.
    return markerCp <= cp ? std::max(from, markerCp + 1) : from;
}

} // namespace

void FetchVisibleTextBackward(DocRange range, const VisibleTextCallback& callback) {
    KorvelDoc* doc = range.doc;
    Pane* pane = CurrentPane(doc);
    DocRange paneRange;
    GetPaneRange(doc, pane, &paneRange);
    range.limit = clampCp(doc, range.limit);
    // pos runs down from limit - 1 and never goes below the range start or the pane's start.
    const int64_t lower = std::max(range.start, paneRange.start);
    int64_t pos = int64_t(range.limit) - 1;
    DocRange work = range;
    ScopedLiveRange live(&work, 0);
    // Starts empty so that the first step fetches the paragraph; later it is refetched only when
    // pos leaves it.
    DocRange para{doc, 1, 0};
    while (pos >= lower) {
        const auto p = static_cast<uint32_t>(pos);
        if (!(para.start <= p && p < para.limit))
            FetchParaProps(doc, pane, p, &para, nullptr);
        DocRange piece;
        if (!visiblePieceAt(pane, para, p, &piece)) {
            // No visible text at or before pos in this paragraph; the walk jumps below it.
            pos = std::min(int64_t(para.start), int64_t(p)) - 1;
            continue;
        }
        // Keeps only the part at or before pos; pos moves below it.
        piece.limit = std::min(piece.limit, p + 1);
        pos = int64_t(std::min(piece.start, p)) - 1;
        KnotRecord knot;
        FetchKnot(doc, piece.limit - 1, &knot, 0);
        const KnotRecord* delivered = nullptr;
        if (!KnotFound(knot)) {
            // A shown knot before the text in the same visible piece is
            // delivered on its own, by the next step.
            piece.start = std::max(piece.start, afterLastMarker(doc, piece.start, piece.limit - 1));
            pos = std::min(int64_t(p), int64_t(piece.start)) - 1;
        } else if (knot.entry.type == kChapterKnot && knot.part == 0) {
            continue;
        } else if (knot.entry.type == kTableKnot) {
            // At the table's last cp, the closing marker, pos skips it.
            if (piece.limit - 1 == knot.range.limit - 1)
                pos = int64_t(knot.range.limit) - 2;
            continue;
        } else if (piece.start == knot.range.start && knot.entry.type != kRowKnot) {
            piece.limit = knot.range.limit;
            delivered = &knot;
        } else {
            if (piece.start == knot.markers[knot.part])
                ++piece.start;
            // Text inside a knot stops short of the next marker.
            if (knot.part + 1 < knot.markerCount)
                piece.limit = std::min(piece.limit, knot.markers[knot.part + 1]);
        }
        if (piece.start >= piece.limit)
            continue;
        if (!callback(piece, pane, delivered))
            break;
        // Keeps pos below the piece even when a whole knot widened it.
        pos = std::min(pos, int64_t(piece.start) - 1);
    }
}
