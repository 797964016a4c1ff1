/*
 * Edits a document's run tables and grows ranges to word, paragraph, story, table or list bounds.
 * The run tables are MKArrayCP arrays that map run-start cps to property indices, one array for
 * characters and one for paragraphs. ApplyPropsToRange walks the visible pieces from NextEditRange
 * and makes each piece one run: SplitRuns places boundaries at both ends, then the runs between
 * them are deleted. The working range is registered as a live range during the loop, and the
 * changed text is invalidated and added to any open display deferral. NewDocWithRangeCopy makes a
 * document, copies styles and default records unless it is an extract document, then copies the
 * text with ReplaceRangeCore.
 */
#include "text/RangeOps.h"

#include "text/EditPieces.h"
#include "text/Knots.h"
#include "text/LiveRanges.h"
#include "document/Pane.h"
#include "properties/Properties.h"
#include "text/Replace.h"
#include "properties/Styles.h"
#include "text/WordBoundaries.h"

#include <algorithm>

namespace {

uint32_t runValueAt(const MKArrayCP& runs, uint32_t cp) {
    uint32_t value = 0;
    runs.getEntry(&value, SafeIndexOfCp(runs, cp, false));
    return value;
}

bool startsRun(const MKArrayCP& runs, uint64_t index, uint32_t cp) {
    return index < runs.count() && static_cast<uint32_t>(runs.cpAtIndex(index)) == cp;
}

DocRange paragraphAt(KorvelDoc* doc, uint32_t cp) {
    DocRange para{doc, cp, cp};
    FetchParaProps(doc, nullptr, cp, &para, nullptr);
    return para;
}

// A paragraph that ends at a knot's marker (the last one of a table cell)
// keeps its record on that marker, which no visible piece holds; the piece
// takes the marker along so that the paragraph's record changes with it.
void takeClosingMarker(DocRange* piece, const DocRange& whole) {
    const uint32_t marker = piece->limit;
    // Only a kMarker1 unit inside whole is taken, and only when its paragraph ends right after it.
    if (marker >= whole.limit || UnitAt(piece->doc, marker) != kMarker1)
        return;
    if (paragraphAt(piece->doc, marker).limit == marker + 1)
        piece->limit = marker + 1;
}

} // namespace

uint32_t SplitRuns(const DocRange& range, DocRange* out, bool paragraphs, uint32_t* limitIndex,
                   uint32_t index) {
    KorvelDoc* doc = range.doc;
    if (out)
        *out = range;
    MKArrayCP& runs = paragraphs ? *doc->paraRuns : *doc->charRuns;
    // The limit is split first, so the start's index found afterwards is still correct. A limit at
    // or past the table's max cp gets no boundary.
    uint64_t atLimit = FirstIndexAtOrAfter(runs, range.limit);
    if (static_cast<int64_t>(range.limit) < runs.maxCp() &&
        !startsRun(runs, atLimit, range.limit)) {
        // The new limit boundary keeps the value of the run that held it, so text after the range
        // keeps its properties.
        const uint32_t value = runValueAt(runs, range.limit);
        if (!runs.insertEntry(&value, atLimit, static_cast<int32_t>(range.limit)))
            return kNone;
    }
    const uint64_t atStart = FirstIndexAtOrAfter(runs, range.start);
    if (!startsRun(runs, atStart, range.start)) {
        // With index kNone the start boundary copies its run's value. Otherwise the start run gets
        // index, whether it is new or already there.
        const uint32_t value = IsNone(index) ? runValueAt(runs, range.start) : index;
        if (!runs.insertEntry(&value, atStart, static_cast<int32_t>(range.start)))
            return kNone;
        // Inserting the start entry shifts the limit boundary up one place; an empty range's limit
        // index is left alone.
        if (range.limit > range.start)
            ++atLimit;
    } else if (!IsNone(index)) {
        runs.replaceEntryAtIndex(atStart, &index);
    }
    // Returns the start boundary's index, and *limitIndex gets the limit's. kNone means an insert
    // failed.
    if (limitIndex)
        *limitIndex = static_cast<uint32_t>(atLimit);
    return static_cast<uint32_t>(atStart);
}

bool ApplyPropsToRange(const DocRange& range, const PropertyRecord& record) {
    KorvelDoc* doc = range.doc;
    if (!doc || (record.group != kCharGroup && record.group != kParaGroup))
        return false;
    const bool paragraphs = record.group == kParaGroup;
    DocRange whole = range;
    if (paragraphs)
        ExpandDocRange(&whole, kExpandToParagraphs);
    // kKeepRunFont changes everything but the font, so the property index is computed run by run
    // with each run's own font.
    const bool keepFont = !paragraphs && record.body.chr.font == kKeepRunFont;
    uint32_t index = kNone;
    if (!keepFont) {
        index = IndexForProperties(doc, record);
        if (IsNone(index))
            return false;
    }
    MKArrayCP& runs = paragraphs ? *doc->paraRuns : *doc->charRuns;
    bool ok = true;
    {
        DocRange work = whole;
        // Registered so that any replacement made during the loop moves work along with the text.
        ScopedLiveRange live(&work, 0);
        for (bool more = true; more && ok;) {
            const uint32_t before = work.start;
            DocRange piece;
            more = NextEditRange(&work, &piece, nullptr, kVisiblePieces, nullptr);
            if (paragraphs)
                takeClosingMarker(&piece, whole);
            // Keeping fonts goes run by run: a piece may span runs of
            // several fonts, and each keeps its own.
            for (uint32_t from = piece.start; ok && from < piece.limit;) {
                DocRange part{doc, from, piece.limit};
                uint32_t partIndex = index;
                if (keepFont) {
                    PropertyRecord withFont = record;
                    PropertyRecord current{};
                    DocRange run;
                    FetchCharProps(doc, from, &run, &current);
                    // part ends at the run's end, but at least one unit past from and at most at
                    // the piece's end, so the loop always advances.
                    part.limit = std::clamp(run.limit, from + 1, piece.limit);
                    withFont.body.chr.font = current.body.chr.font;
                    partIndex = IndexForProperties(doc, withFont);
                }
                uint32_t limitIndex = 0;
                const uint32_t startIndex = IsNone(partIndex) ? kNone
                                                              : SplitRuns(part, nullptr, paragraphs,
                                                                          &limitIndex, partIndex);
                ok = !IsNone(startIndex);
                // Runs strictly between the two boundaries are deleted, leaving one run across
                // part. Example: start index 4 and limit index 7 delete entries 5 and 6.
                if (ok && limitIndex > startIndex + 1)
                    runs.deleteEntries(limitIndex - startIndex - 1, startIndex + 1);
                from = part.limit;
            }
            // An empty piece that did not move work forward ends the loop.
            if (piece.limit <= piece.start && more && work.start == before)
                break;
        }
    }
    InvalText(whole, false);
    if (doc->window && DeferralLevel() > 0)
        AccumulateDefer(whole);
    return ok;
}

void ExpandDocRange(DocRange* range, uint32_t mode) {
    KorvelDoc* doc = range->doc;
    if (!doc || doc->noExpand)
        return;
    const uint32_t start = range->start;
    // last is the final cp inside the range, or start when the range is empty. Example: [5,9)
    // gives 8 and [5,5) gives 5.
    const uint32_t last = std::max(start, range->limit > 0 ? range->limit - 1 : 0);
    switch (mode) {
    case kExpandToWords: {
        Pane* pane = CurrentPane(doc);
        DocRange paneRange;
        GetPaneRange(doc, pane, &paneRange);
        range->start = static_cast<uint32_t>(
            StartOfWord(static_cast<int32_t>(start), static_cast<int32_t>(paneRange.start),
                        static_cast<int32_t>(paneRange.limit), FetchWordChar, doc));
        // Word mode clips the end to the paragraph that holds last, and never ends before start.
        range->limit = std::min(paragraphAt(doc, last).limit, WordLimit(doc, pane, last, false));
        range->limit = std::max(range->limit, range->start);
        return;
    }
    case kExpandToParagraphs: {
        uint32_t limit = range->limit;
        DocRange knot{doc, last, last};
        // When last lies in a list or table-of-contents knot, the expansion stays below that
        // knot's last cp.
        if (CpIsWithinKnot(doc, last, kListKnot, &knot) ||
            CpIsWithinKnot(doc, last, kTocKnot, &knot))
            limit = std::min(limit, knot.limit - 1);
        const DocRange first = paragraphAt(doc, start);
        range->start = std::max(first.start, FirstVisibleCp(doc));
        range->limit = first.limit;
        // A range that ends beyond its first paragraph grows to the end of the paragraph holding
        // limit - 1.
        if (limit > first.limit)
            range->limit = paragraphAt(doc, std::max(start, limit - 1)).limit;
        range->limit = std::max(range->limit, range->start);
        return;
    }
    case kExpandToStory: {
        const MKArrayCP& chapters = *doc->chapterStarts;
        // The range starts at its story's start. It ends at the next story's start, or, when it
        // runs past that, at the end of the story holding last.
        const uint32_t story = SafeIndexOfCp(chapters, start, false);
        range->start = static_cast<uint32_t>(chapters.cpAtIndex(story));
        const auto storyLimit = static_cast<uint32_t>(chapters.cpAtIndex(story + 1));
        range->limit = range->limit > storyLimit ? static_cast<uint32_t>(chapters.cpAtIndex(
                                                       SafeIndexOfCp(chapters, last, false) + 1))
                                                 : storyLimit;
        return;
    }
    case kExpandToTable:
    case kExpandToList: {
        const uint32_t type = mode == kExpandToTable ? kTableKnot : kListKnot;
        DocRange knot{doc, start, start};
        // Each end grows only when it lies in a knot of that type; the two ends may come from
        // different knots.
        if (CpIsWithinKnot(doc, start, type, &knot))
            range->start = knot.start;
        knot = {doc, last, last};
        if (CpIsWithinKnot(doc, last, type, &knot))
            range->limit = knot.limit;
        return;
    }
    default:
        return;
    }
}

KorvelDocPtr NewDocWithRangeCopy(const DocRange& range, int32_t kind) {
    KorvelDoc* source = range.doc;
    if (!source)
        return nullptr;
    KorvelDocPtr doc = NewKorvelDoc(kind);
    if (!doc)
        return nullptr;
    // An extract document only turns off style copying. Other kinds copy the document properties,
    // the table and chapter default records, and the styles.
    if (kind == kExtractDoc) {
        doc->noStyleCopy = 1;
    } else {
        doc->docProps = source->docProps;
        for (const auto& [from, to] :
             {std::pair{source->normalTableProps, doc->normalTableProps},
              std::pair{source->normalChapterProps, doc->normalChapterProps}}) {
            const PropertyRecord* record = PropertiesAt(source, from);
            // A default record is copied only when both documents have that slot, with ownIndex
            // set to the target slot.
            if (record && PropertiesAt(doc.get(), to)) {
                PropertyRecord copy = *record;
                copy.ownIndex = to;
                doc->properties->replaceEntryAtIndex(to, &copy);
            }
        }
        std::unique_ptr<MKArrayString> styles = source->styles->copy();
        if (!styles)
            return nullptr;
        for (uint64_t i = 0; i < styles->count(); ++i) {
            auto* entry = static_cast<StyleEntry*>(styles->entryAtIndex(i));
            if (entry->kind == kDeletedStyle)
                continue;
            // Style property references are re-indexed into the new document's property table; a
            // failure returns null.
            for (uint32_t* slot : {&entry->ownProps, &entry->charProps}) {
                const PropertyRecord* record = PropertiesAt(source, *slot);
                if (!record)
                    continue;
                *slot = IndexForProperties(doc.get(), *record);
                if (IsNone(*slot))
                    return nullptr;
            }
        }
        doc->styles = std::move(styles);
        const StyleEntry normal = StyleEntryAt(doc.get(), 0);
        // The first run of each run table takes the new Normal style's records.
        doc->charRuns->replaceEntryAtIndex(0, &normal.charProps);
        doc->paraRuns->replaceEntryAtIndex(0, &normal.ownProps);
        if (kind == kViewDoc && !RebuildStyleList(doc.get()))
            return nullptr;
    }
    const uint32_t mainStart = KnotLimitCp(doc.get(), 0);
    // The copied text replaces the new document's main text, from knot 0's limit to one before
    // userLength.
    DocRange target{doc.get(), mainStart,
                    std::max(mainStart, static_cast<uint32_t>(doc->userLength) - 1)};
    if (!ReplaceRangeCore(&target, &range, false))
        return nullptr;
    return doc;
}
