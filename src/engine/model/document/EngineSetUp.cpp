/*
 * Makes the engine's start-up state: live ranges cleared, the preference document owned by
 * s_prefDoc with g_prefDoc pointing into it, the clipboard document, a main pane when the
 * preference document has none, then the vocabulary. ResetEngineSetUp undoes these steps and also
 * clears the resource folder.
 */
#include "document/EngineSetUp.h"

#include "export/ClipboardDocument.h"
#include "document/DocumentVocabulary.h"
#include "properties/FontNames.h"
#include "document/KorvelDoc.h"
#include "text/LiveRanges.h"
#include "reading/NativeReader.h"

namespace {

// The preference document lives for the whole run; g_prefDoc points into it.
KorvelDocPtr s_prefDoc;

} // namespace

bool SetUpEngine() {
    ResetLiveRanges();
    s_prefDoc = NewKorvelDoc(kPrefDoc);
    g_prefDoc = s_prefDoc.get();
    if (!g_prefDoc || !NewGlobalClipDocument(nullptr, nullptr))
        return false;
    if (g_prefDoc->paneCount == 0)
        SetupPane(g_prefDoc, nullptr, kMainPane, kNone);
    RegisterDocumentVocabulary();
    return true;
}

void ResetEngineSetUp() {
    ResetDocumentVocabulary();
    ResetFontNames();
    ResetClipboardDocument();
    SetEngineResourceFolder(QString());
    g_prefDoc = nullptr;
    s_prefDoc.reset();
    ResetLiveRanges();
}
