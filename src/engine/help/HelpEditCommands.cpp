/*
 * Implements the help window's Copy, Start Speaking and Use Selection for Find on the current
 * pane's selection. SelectionUsable and CanSpeakSelection decide when the commands are offered.
 * SelectionSpeechText builds the spoken text either from the plain selection or, for a block of
 * table cells, by walking the table row by row and cell by cell, through AppendWords.
 * UseSelectionForFind extracts the plain text, limits it, stores it in the current FindState, and
 * answers it caret-coded by CaretCodedText.
 */
#include "HelpEditCommands.h"

#include "document/FindState.h"
#include "KVDocument.h"
#include "KVDraftView.h"
#include "text/KnotTypes.h"
#include "text/Knots.h"
#include "MKSpeechManager.h"
#include "document/Pane.h"
#include "export/PlainTextExtraction.h"
#include "text/RangeOps.h"
#include "layout/Tables.h"

namespace {

// A pane whose selection is a block of table cells.
constexpr int32_t kCellGranularity = 1;

// `paneOut` is written only when the answer is true; a caret (selStart not below selLimit) or a
// missing pane gives false.
bool SelectionUsable(KVDocument& document, const KVDraftView* view, const Pane** paneOut) {
    if (view && view->selectionInProgress())
        return false;
    const Pane* pane = document.currentPane();
    if (!pane || pane->selStart >= pane->selLimit)
        return false;
    *paneOut = pane;
    return true;
}

void AppendWords(DocRange range, QString* text) {
    // Widening comes before extraction, so a selection that starts mid-word is read from the
    // word's start.
    ExpandDocRange(&range, kExpandToWords);
    const QString words = ExtractPlainText(range, false).value_or(QString());
    if (!words.isEmpty())
        *text += words + u' ';
}

QString CellsSpeechText(KorvelDoc* doc, const Pane& pane) {
    QString text;
    KnotRecord table;
    KnotRecord row;
    // This finds the table and the row holding the selection's start; without a table nothing is
    // read.
    if (!FetchTable(doc, pane.selStart, &table, &row, nullptr))
        return text;
    for (;;) {
        for (uint32_t cell = pane.cellSelStart; cell < pane.cellSelLimit; ++cell) {
            DocRange range;
            // A cell that cannot be found ends this row's cells, but the loop still goes on to the
            // next row.
            if (IndexAndRangeForCell(&table, row, -1, int32_t(cell), &range) < 0)
                break;
            // The first cell's range opens with the row's (and the table's)
            // marker; only what the cell shows is read.
            range.start = row.markers[cell] + 1;
            AppendWords(range, &text);
        }
        const uint32_t rowLimit = row.range.limit;
        // The comparison uses 64 bits so that `selLimit - 1` cannot wrap below zero; the walk
        // stops once a row reaches the selection's end or the table's end.
        if (int64_t(rowLimit) >= int64_t(pane.selLimit) - 1 || rowLimit >= table.range.limit)
            break;
        // Stop unless the row fetched at the old row's limit really starts there or later, so the
        // same row is never read twice.
        if (!FetchTable(doc, int32_t(rowLimit), &table, &row, nullptr) ||
            row.range.start < rowLimit)
            break;
    }
    return text;
}

} // namespace

bool CanCopySelection(KVDocument& document, const KVDraftView* view) {
    const Pane* pane = nullptr;
    return SelectionUsable(document, view, &pane);
}

bool CanSpeakSelection(KVDocument& document, const KVDraftView* view) {
    if (view && view->selectionInProgress())
        return false;
    const uint32_t mask = document.selectionMask();
    // Nothing to speak when the mask is zero, when it says empty, or when every picture bit is
    // set.
    return mask != 0 && !(mask & kSelectionEmpty) &&
           (mask & kSelectionPicture) != kSelectionPicture;
}

QString SelectionSpeechText(KVDocument& document) {
    KorvelDoc* doc = document.korvelDoc();
    const Pane* pane = document.currentPane();
    if (!pane)
        return {};
    if (pane->granularity == kCellGranularity)
        return CellsSpeechText(doc, *pane);
    QString text;
    AppendWords(DocRange{doc, uint32_t(pane->selStart), uint32_t(pane->selLimit)}, &text);
    return text;
}

void SpeakSelection(KVDocument& document, const void* owner) {
    MKSpeechManager::sharedInstance().speakString(SelectionSpeechText(document), owner);
}

QString UseSelectionForFind(KVDocument& document, bool wholeWord) {
    const Pane* pane = document.currentPane();
    QString text;
    if (pane && pane->selStart < pane->selLimit) {
        const DocRange range{document.korvelDoc(), uint32_t(pane->selStart),
                             uint32_t(pane->selLimit)};
        text = ExtractPlainText(range, false).value_or(QString());
    }
    // Only whole-word searches are trimmed; other searches keep leading and trailing white space.
    if (wholeWord)
        text = text.trimmed();
    if (text.size() > kMaxFindTextLength) {
        // A pair of surrogates stays whole or goes whole.
        const bool splitsPair = text.at(kMaxFindTextLength - 1).isHighSurrogate();
        text.truncate(kMaxFindTextLength - (splitsPair ? 1 : 0));
    }
    FindState& find = CurrentFindState();
    find.findString = text;
    // A find type of 0 marks that there is no search when the selection gave no text.
    find.findType = text.isEmpty() ? 0 : kFindText;
    find.knotIndex = true;
    return CaretCodedText(text);
}

// "^" is doubled so that a literal caret cannot be read back as the start of a code; for example
// "a\tb^" becomes "a^tb^^".
QString CaretCodedText(const QString& text) {
    QString coded;
    coded.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0x0001:
            coded += u"^g";
            break;
        case 0x0002:
            coded += u"^c";
            break;
        case 0x0003:
            coded += u"^d";
            break;
        case 0x0004:
            coded += u"^>";
            break;
        case u'\t':
            coded += u"^t";
            break;
        case 0x000A:
            coded += u"^p";
            break;
        case 0x000B:
            coded += u"^m";
            break;
        case 0x000C:
            coded += u"^n";
            break;
        case u'^':
            coded += u"^^";
            break;
        case 0x00AD:
            coded += u"^-";
            break;
        case 0x2028:
            coded += u"^l";
            break;
        default:
            // Every other UTF-16 unit, surrogates included, is copied unchanged one by one.
            coded += c;
            break;
        }
    }
    return coded;
}
