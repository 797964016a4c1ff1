// The text is read through a pointer into the current text piece, fetched
// again only when a read leaves it, so comparing a pattern costs no lookup
// per unit. Matches never span two visible pieces: what lies between them
// (a hidden stretch, a knot) is not text the reader sees side by side.
#include "find/TextFind.h"

#include "find/WholeTextSearch.h"
#include "text/Bookmarks.h"
#include "document/FindState.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "MKArrayCP.h"
#include "MKCaseFolding.h"
#include "document/Pane.h"
#include "text/TextStore.h"
#include "text/WordBoundaries.h"
#include "find/FindCancelled.h"

#include <algorithm>
#include <utility>

namespace {

using Hit = std::pair<uint32_t, uint32_t>;

// The documents searched are the guide, written in English: its letters are
// folded by English rules whatever the person's locale, so that "index"
// finds "Index" under Turkish too, where I pairs with the dotless ı.
constexpr MKCaseRules kGuideCaseRules = MKCaseRules::Common;

// Reads the unit at cp, from the current text piece when it holds cp.
inline char16_t documentUnit(TextScan* scan, uint32_t cp) {
    // The subtraction is unsigned, so a cp below pieceStart wraps to a huge value and fails the
    // same test. For example, with a piece of [100, 150), cp 90 gives 90 - 100, which wraps, and
    // the piece is fetched again.
    if (!scan->textPtr || cp - scan->pieceStart >= scan->pieceLimit - scan->pieceStart) {
        // Past the document end the unit reads as 0, and the cached piece is left as it was.
        if (cp >= uint32_t(scan->doc->totalLength)) {
            return 0;
        }
        uint32_t start = cp;
        uint32_t limit = cp + 1;
        const char16_t* at = DocumentTextPtrBackward(scan->doc, cp, &start);
        DocumentTextPtr(scan->doc, cp, &limit);
        // The piece pointer is moved back by cp - start so that textPtr addresses pieceStart,
        // which is what the read below expects.
        scan->textPtr = at - (cp - start);
        scan->pieceStart = start;
        // The max keeps cp inside [pieceStart, pieceLimit) even when the forward fetch reports a
        // limit that is not past cp.
        scan->pieceLimit = std::max(limit, cp + 1);
    }
    scan->cachedCp = cp;
    scan->cachedUnit = scan->textPtr[cp - scan->pieceStart];
    return scan->cachedUnit;
}

bool cancelled(const TextScan& scan) {
    return FindCancelled(scan.cancelFlag);
}

// The first match in [start, limit), candidates tried from the start. A
// match that is not a whole word when one is asked for is passed over whole.
template <typename Unit, typename IsWord>
std::optional<Hit> matchForward(const TextScan& scan, uint32_t start, uint32_t limit, Unit unit,
                                IsWord isWord) {
    // The `limit < start` test comes first, so `limit - start` cannot wrap when the range is
    // reversed.
    const uint32_t n = scan.patternLength;
    if (n == 0 || limit < start || limit - start < n) {
        return std::nullopt;
    }
    const char16_t first = scan.pattern[0];
    uint32_t candidate = start;
    // The last candidate is limit - n, so that the whole pattern fits. For example, start 10,
    // limit 20 and n 3 try the candidates 10 to 17.
    while (candidate <= limit - n) {
        // The first unit is tested on its own, so most candidates are dismissed with a single
        // compare.
        if (!AreCharactersEqual(first, unit(candidate), scan.options)) {
            ++candidate;
            continue;
        }
        uint32_t k = 1;
        while (k < n && AreCharactersEqual(scan.pattern[k], unit(candidate + k), scan.options)) {
            ++k;
        }
        if (k < n) {
            ++candidate;
            continue;
        }
        // A match that fails the word test is skipped in full: candidates that begin inside it are
        // never tried.
        if ((scan.options & kFindWholeWord) && !isWord(candidate, candidate + n)) {
            candidate += n;
            continue;
        }
        return Hit{candidate, candidate + n};
    }
    return std::nullopt;
}

// The last match in [start, limit): candidates are end units tried from the
// limit down.
template <typename Unit, typename IsWord>
std::optional<Hit> matchBackward(const TextScan& scan, uint32_t start, uint32_t limit, Unit unit,
                                 IsWord isWord) {
    const uint32_t n = scan.patternLength;
    if (n == 0 || limit < start || limit - start < n) {
        return std::nullopt;
    }
    const char16_t last = scan.pattern[n - 1];
    // lowest is the smallest end unit at which the pattern still fits. The loop stops on reaching
    // it, through explicit breaks rather than the while test, because candidate is unsigned. With
    // start 0 and n 1, decrementing from 0 would wrap to UINT32_MAX and the loop would run on.
    const uint32_t lowest = start + n - 1;
    uint32_t candidate = limit - 1;
    while (candidate >= lowest) {
        if (!AreCharactersEqual(last, unit(candidate), scan.options)) {
            if (candidate == lowest) {
                break;
            }
            --candidate;
            continue;
        }
        // The candidate is the match's last unit. For example, candidate 9 with n 3 gives the hit
        // [7, 10).
        const uint32_t first = candidate + 1 - n;
        uint32_t k = 1;
        // The pattern is compared from its second-to-last unit leftward, against the text going
        // left from the candidate.
        while (k < n &&
               AreCharactersEqual(scan.pattern[n - 1 - k], unit(candidate - k), scan.options)) {
            ++k;
        }
        if (k == n) {
            if (!(scan.options & kFindWholeWord) || isWord(first, candidate + 1)) {
                return Hit{first, candidate + 1};
            }
            // After a rejected whole-word match, the next end unit tried is the match's first
            // unit. For a one-unit pattern that would be the same candidate again, so it steps
            // down by one instead.
            if (first == candidate) {
                if (candidate == lowest) {
                    break;
                }
                --candidate;
            } else {
                candidate = first;
            }
            continue;
        }
        if (candidate == lowest) {
            break;
        }
        --candidate;
    }
    return std::nullopt;
}

// A variable is searched in the text it shows; any hit there is the whole
// variable.
std::optional<Hit> matchInVariable(const TextScan& scan, const KnotRecord& knot, Pane* pane,
                                   bool forward) {
    VariableText text{};
    GetVariableUstring(knot, pane, &text);
    // The variable's text holds its length in unit 0, followed by its units.
    char16_t* units = text.data() + 1;
    const uint32_t length = text[0];
    const auto unit = [units](uint32_t i) { return units[i]; };
    // The word test runs over the variable's own units, bounded by 0 and length, not over the
    // document.
    const auto isWord = [units, length](uint32_t from, uint32_t to) {
        return StartOfWord(int32_t(from), 0, int32_t(length), StringFetcher, units) ==
                   int32_t(from) &&
               EndOfWord(int32_t(from), 0, int32_t(length), StringFetcher, false, units) ==
                   int32_t(to);
    };
    const std::optional<Hit> hit = forward ? matchForward(scan, 0, length, unit, isWord)
                                           : matchBackward(scan, 0, length, unit, isWord);
    if (!hit) {
        return std::nullopt;
    }
    // The position inside the shown text is dropped. The hit answered is the variable knot's whole
    // document range.
    return Hit{knot.range.start, knot.range.limit};
}

} // namespace

void SetupTextScan(KorvelDoc* doc, const QString& text, uint32_t options, TextScan* scan) {
    *scan = TextScan{};
    scan->doc = doc;
    scan->options = options;
    // The pattern is folded once here, which is why AreCharactersEqual folds only the text unit.
    const QString pattern = (options & kFindIgnoreCase) ? FoldedCase(text, kGuideCaseRules) : text;
    qsizetype length = std::min<qsizetype>(pattern.size(), kMaxFindTextUnits);
    // For example, a 300-unit text whose 255th unit is a high surrogate is cut to 254 units.
    if (length < pattern.size() && length > 0 && pattern.at(length - 1).isHighSurrogate()) {
        --length;
    }
    std::copy_n(reinterpret_cast<const char16_t*>(pattern.utf16()), length, scan->pattern.begin());
    scan->patternLength = uint32_t(length);
}

bool AreCharactersEqual(char16_t patternUnit, char16_t textUnit, uint32_t options) {
    if (patternUnit == textUnit) {
        return true;
    }
    // Only the text unit is folded. A pattern unit that was not folded by SetupTextScan therefore
    // never matches text that differs from it in case.
    return (options & kFindIgnoreCase) && FoldedCaseUnit(textUnit, kGuideCaseRules) == patternUnit;
}

std::optional<DocRange> FindTextInRange(TextScan* scan, DocRange range, Pane* pane, bool forward) {
    KorvelDoc* doc = scan->doc;
    // The hit is cleared first, so a search that fails or returns early leaves foundStart equal to
    // foundLimit.
    scan->foundStart = scan->foundLimit = 0;
    if (!doc || !pane || range.limit <= range.start || scan->patternLength == 0) {
        return std::nullopt;
    }
    // The range is tied to the scan's document, whatever document it named before.
    range.doc = doc;
    if (forward) {
        // A link that began before the range is passed over whole; its
        // shown text would otherwise come as plain pieces.
        KnotRecord link;
        FetchKnot(doc, range.start, &link, kLinkKnot);
        // For example, with a link at [40, 60) and a range starting at 50, the search starts at
        // 60. The start is capped at range.limit, and the test that follows then answers nothing.
        if (KnotFound(link) && link.range.start < range.start)
            range.start = std::min(link.range.limit, range.limit);
        if (range.limit <= range.start)
            return std::nullopt;
    }
    DocRange paneRange;
    // The pane range bounds the word-start test below.
    GetPaneRange(doc, pane, &paneRange);
    const auto unit = [scan](uint32_t cp) { return documentUnit(scan, cp); };
    // A hit is a whole word when a word starts exactly at its first unit and the word that starts
    // there ends exactly at its limit.
    const auto isWord = [doc, pane, &paneRange](uint32_t from, uint32_t to) {
        return StartOfWord(int32_t(from), int32_t(paneRange.start), int32_t(paneRange.limit),
                           FetchWordChar, doc) == int32_t(from) &&
               WordLimit(doc, pane, from, false) == to;
    };
    std::optional<Hit> found;
    // The callback answers false when the search is cancelled or once `found` holds a hit. It is
    // given the pieces of visible text and the knot that each one belongs to.
    const auto examine = [&](const DocRange& piece, Pane*, const KnotRecord* knot) {
        if (cancelled(*scan)) {
            return false;
        }
        DocRange span = piece;
        if (knot) {
            if (knot->entry.type == kVariableKnot) {
                found = matchInVariable(*scan, *knot, pane, forward);
                return !found;
            }
            // Knots other than variables and links are not searched. Neither is a link whose start
            // lies before this piece or that has fewer than two markers.
            if (knot->entry.type != kLinkKnot || knot->range.start < piece.start ||
                knot->markerCount < 2) {
                return true;
            }
            // Only the link's shown text is searched: from one past its second marker to its
            // limit.
            span.start = knot->markers[1] + 1;
            span.limit = knot->range.limit;
        }
        // The span is clipped to the range. A span that falls outside it ends up shorter than the
        // pattern, and the match functions reject it.
        span.start = std::max(span.start, range.start);
        span.limit = std::min(span.limit, range.limit);
        found = forward ? matchForward(*scan, span.start, span.limit, unit, isWord)
                        : matchBackward(*scan, span.start, span.limit, unit, isWord);
        return !found;
    };
    if (forward) {
        FetchVisibleText(range, pane, examine);
    } else {
        FetchVisibleTextBackward(range, examine);
    }
    if (!found) {
        return std::nullopt;
    }
    // The hit is also kept in the scan, as the header promises.
    scan->foundStart = found->first;
    scan->foundLimit = found->second;
    return DocRange{doc, found->first, found->second};
}

namespace {

bool isObjectCode(const QString& text) {
    // These four units are what TranslateCodes writes for a lone object code. A forward find for
    // one of them answers nothing.
    return text.size() == 1 && text.at(0).unicode() >= 0x0001 && text.at(0).unicode() <= 0x0004;
}

} // namespace

std::optional<DocRange> FindText(KorvelDoc* doc, bool fromStart, bool forward) {
    if (!doc || doc->paneCount == 0) {
        return std::nullopt;
    }
    const FindState& state = CurrentFindState();
    if (forward && isObjectCode(state.findString)) {
        return std::nullopt;
    }
    // The start-over bit is taken from the current search, not from the stored options: it is set
    // only for a forward search from the start.
    const uint32_t options = (state.findOptions & ~uint32_t(kFindStartOver)) |
                             (forward && fromStart ? uint32_t(kFindStartOver) : 0u);
    TextScan scan;
    SetupTextScan(doc, state.findString, options, &scan);
    // This is made before the pane range is fetched, so that for a help document the range covers
    // the whole text. The old setting comes back when the function returns.
    const WholeTextWhileSearching whole(doc);
    Pane* pane = CurrentPane(doc);
    DocRange paneRange;
    GetPaneRange(doc, pane, &paneRange);
    const bool wrap = (options & kFindWrapAround) != 0;
    if (forward) {
        DocRange range;
        GetScanRange(doc, fromStart, 0, &range);
        range.start = std::clamp(range.start, paneRange.start, paneRange.limit);
        // The pane's last cp is left out. For example, a pane of [0, 500) is searched up to 499.
        range.limit = paneRange.limit > 0 ? paneRange.limit - 1 : 0;
        if (auto hit = FindTextInRange(&scan, range, pane, true)) {
            return hit;
        }
        // The wrapped search covers only the part of the pane before where the first search began.
        if (wrap && range.start > paneRange.start) {
            return FindTextInRange(&scan, DocRange{doc, paneRange.start, range.start}, pane, true);
        }
        return std::nullopt;
    }
    DocRange range = paneRange;
    // With an object selected, the whole pane range is searched backward. Otherwise the search
    // ends at the selection start, where a negative start counts as 0.
    if (IsNone(pane->selectedObject)) {
        range.limit =
            std::clamp(uint32_t(std::max(pane->selStart, 0)), paneRange.start, paneRange.limit);
    }
    if (auto hit = FindTextInRange(&scan, range, pane, false)) {
        return hit;
    }
    // The wrapped backward search covers what lies after the first search's limit, up to the
    // pane's limit.
    if (wrap && range.limit < paneRange.limit) {
        return FindTextInRange(&scan, DocRange{doc, range.limit, paneRange.limit}, pane, false);
    }
    return std::nullopt;
}

void InvalidateFindResults(KorvelDoc* doc) {
    MKArrayCP* marks = doc ? doc->findMarks.get() : nullptr;
    if (!marks) {
        return;
    }
    // The count is unsigned, and `i-- > 0` walks from the last entry to the first without
    // wrapping; an empty list runs no step.
    for (uint64_t i = marks->count(); i-- > 0;) {
        uint32_t length = 0;
        const int32_t start = marks->cpGetEntry(&length, i);
        // Each entry gives a start and a length, and that range is redrawn.
        InvalText(DocRange{doc, uint32_t(start), uint32_t(start) + length}, false);
    }
    marks->deleteAllEntries();
    // Once emptied, the list's highest cp is set to the current document length.
    marks->setMaxCp(doc->totalLength);
}
