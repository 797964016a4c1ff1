/*
 * Keeps the one clipboard document: a new one is built, given a pane if it lacks one, and its
 * insertion range reported before it replaces the old, so any failure leaves the previous document
 * installed.
 */
#include "export/ClipboardDocument.h"

#include "text/Knots.h"
#include "text/RangeOps.h"

KorvelDocPtr g_clipboardDoc;

namespace {

bool s_failNext = false;

} // namespace

bool NewGlobalClipDocument(KorvelDoc* source, DocRange* range) {
    // The test flag fails one call only, then clears itself.
    if (s_failNext) {
        s_failNext = false;
        return false;
    }
    KorvelDocPtr doc =
        source ? NewDocWithRangeCopy({source, 0, 0}, kClipboardDoc) : NewKorvelDoc(kClipboardDoc);
    if (!doc)
        return false;
    // Zero marks that nothing has been copied in yet.
    doc->clipContent = 0;
    if (doc->paneCount == 0 && !SetupPane(doc.get(), nullptr, kMainPane, kNone))
        return false;
    if (range)
        *range = {doc.get(), KnotLimitCp(doc.get(), 0), uint32_t(doc->userLength - 1)};
    g_clipboardDoc = std::move(doc);
    return true;
}

void ResetClipboardDocument() {
    g_clipboardDoc.reset();
}

void detail::FailNextGlobalClipDocument() {
    s_failNext = true;
}
