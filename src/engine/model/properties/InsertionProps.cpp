/*
 * Chooses the character position whose character properties become a pane's insertion properties
 * when the selection is a bare caret. It normally probes the character before the caret, or the
 * caret itself at the first visible position of its paragraph. Within the pane's range, it steps
 * out of note knots and may step past a styled variable or link knot. Link-styled text and the
 * last position in field mode yield the group's default properties instead.
 */
#include "properties/InsertionProps.h"

#include "text/EditPieces.h"
#include "text/Knots.h"
#include "document/KorvelDoc.h"
#include "properties/Properties.h"
#include "properties/Styles.h"

#include <algorithm>

namespace {

// True when the character at `cp` carries any character style other than 0.
bool carriesCharStyle(KorvelDoc* doc, uint32_t cp) {
    PropertyRecord record;
    FetchCharProps(doc, cp, nullptr, &record);
    return record.body.chr.style != 0;
}

// Style 0 never counts, even though its entry is looked up.
bool isLinkStyle(KorvelDoc* doc, uint32_t cp) {
    PropertyRecord record;
    FetchCharProps(doc, cp, nullptr, &record);
    const uint32_t style = record.body.chr.style;
    const StyleEntry entry = StyleEntryAt(doc, style);
    return style != 0 && entry.kind == kCharGroup && entry.id == kLinkStyleId;
}

} // namespace

void SetInsertionPropsFromText(KorvelDoc* doc, Pane* pane) {
    // A range selection leaves the insertion properties untouched.
    if (pane->selStart != pane->selLimit)
        return;
    const auto caret = static_cast<uint32_t>(pane->selStart);
    DocRange para;
    FetchParaProps(doc, pane, caret, &para, nullptr);
    DocRange range;
    GetPaneRange(doc, pane, &range);
    const bool mainText = pane->paneType <= kMainPane;
    int64_t probe =
        caret == FirstVisibleCpInPara(doc, pane, para.start) ? int64_t(caret) : int64_t(caret) - 1;
    uint32_t lower = range.start;
    if (mainText) {
        // In main text, `lower` moves forward past each knot that starts where the previous one
        // ended, and stops when KnotLimitCp gives none or no later limit.
        for (uint32_t next = KnotLimitCp(doc, lower); !IsNone(next) && next > lower;
             next = KnotLimitCp(doc, lower))
            lower = next;
    }
    const int64_t upper = int64_t(range.limit) - 1;
    if (probe > lower && probe <= range.limit) {
        while (probe < upper) {
            const auto at = static_cast<uint32_t>(probe);
            DocRange note;
            if (mainText && CpIsWithinKnot(doc, at, kNoteKnot, &note)) {
                // Inside a note, the probe moves to the note's limit or, just after its start, to
                // its start, then to the nearest visible position. If that position is the same
                // one, the loop stops so it cannot spin.
                const uint32_t out = at > note.start + 1 ? note.limit : note.start;
                const uint32_t visible = VisibleCpCore(doc, pane, out, out > at, false);
                if (visible == at)
                    break;
                probe = visible;
                continue;
            }
            if ((CpIsWithinKnot(doc, at, kVariableKnot, nullptr) ||
                 CpIsWithinKnot(doc, at, kLinkKnot, nullptr)) &&
                carriesCharStyle(doc, at)) {
                // A styled variable or link ending just before `upper` pushes the probe onto
                // `upper`.
                if (probe + 1 == upper)
                    ++probe;
                break;
            }
            break;
        }
    }
    const auto cp =
        static_cast<uint32_t>(std::clamp<int64_t>(probe, lower, std::max<int64_t>(lower, upper)));
    // In field mode the last user position, and any link-styled character, give the character
    // group's default properties instead of copying them.
    if ((doc->fieldMode && int64_t(cp) == int64_t(doc->userLength) - 1) || isLinkStyle(doc, cp)) {
        PropertyRecord normal{};
        SetDefaultProperties(doc, kCharGroup, &normal);
        pane->insertionProps = normal.body.chr;
        return;
    }
    PropertyRecord record;
    FetchCharProps(doc, cp, nullptr, &record);
    pane->insertionProps = record.body.chr;
}
