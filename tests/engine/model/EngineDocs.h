// Documents for the engine tests: a new document whose main text (after
// the chapter knot of the skeleton) is replaced by a given text with knot
// markers at given cps, so tests can build links, notes and tables before
// the engine can edit text itself.
#pragma once

#include "document/KorvelDoc.h"

#include <QString>

#include <vector>

struct TestMarker {
    uint32_t cp; // in the whole text
    uint32_t type;
    uint32_t kink;
};

// The cp where the main text starts in every test document.
inline constexpr uint32_t kMainStart = 14;

// A new document of `kind` whose text is the skeleton's chapter knot, then
// `mainText` (which must end with its paragraph mark), then the final
// paragraph mark. `markers` add knot entries beside the chapter's.
KorvelDocPtr MakeDocument(const QString& mainText, const std::vector<TestMarker>& markers = {},
                          int32_t kind = kPrefDoc);
// The document's whole text.
QString DocumentText(KorvelDoc* doc);
