// The engine's document record: text store, panes, knot, run, property,
// style and picture tables, document properties and flags, made by
// NewKorvelDoc and released by DestroyDocument. Engine functions take the
// record (or a DocRange into it); they own nothing of it.
#pragma once

#include "EngineTypes.h"
#include "text/Knots.h"
#include "MKArray.h"
#include "MKArrayCP.h"
#include "MKArrayString.h"
#include "document/Pane.h"
#include "document/PictureEntry.h"
#include "properties/PropertyRecord.h"

#include <cstdint>
#include <memory>
#include <vector>

class QObject;

enum KorvelDocKind : int32_t {
    kClipboardDoc = 0,
    kHelpDoc = 1,
    kExtractDoc = 2,
    kPrefDoc = 3,
    kViewDoc = 4,
};

// Units in a text block unless the text put into one is larger.
inline constexpr uint32_t kTextBlockUnits = 4096;

template <typename Body> struct PropsCache {
    Body body;
    uint32_t index;
};

struct KorvelDoc {
    int32_t totalLength = 0;
    int32_t userLength = 0;
    std::unique_ptr<MKArrayCP> pieces; // payload: address of the piece's first unit
    // Text blocks, oldest first; they never move, so pieces point into them.
    std::vector<std::unique_ptr<char16_t[]>> blocks;
    uint32_t lastBlockCapacity = 0;
    uint32_t lastBlockFree = 0;
    QObject* window = nullptr; // not owned
    Pane* overridePane = nullptr;
    uint32_t currentPaneIndex = 0;
    uint32_t paneCount = 0;
    Pane panes[kMaxPanes];
    uint32_t drawSuspended = 0;
    int32_t keyScrollDirection = 0;
    uint8_t displayTrashed = 0;
    uint8_t hideSelectionAtBreaks = 0;
    std::unique_ptr<MKArrayCP> knots; // KnotEntry payloads
    std::unique_ptr<MKArrayString> bookmarkGuids;
    std::vector<PictureEntry> pictures;
    uint32_t usedVariableTypes = 0;
    std::unique_ptr<MKArrayCP> bookmarkStarts;
    std::unique_ptr<MKArrayCP> chapterStarts;
    std::unique_ptr<MKArrayCP> listStarts;
    std::unique_ptr<MKArrayCP> tableStarts;
    std::unique_ptr<MKArrayString> styles; // StyleEntry payloads, named
    std::unique_ptr<MKArray> styleList;    // u32 entries
    std::unique_ptr<MKArrayCP> charRuns;   // u32 property indexes
    std::unique_ptr<MKArrayCP> paraRuns;   // u32 property indexes
    std::unique_ptr<MKArray> properties;   // PropertyRecord entries
    PropsCache<CharBody> charPropsCache{};
    PropsCache<ParaBody> paraPropsCache{};
    int32_t kind = 0;
    uint8_t dirty = 0;
    uint8_t active = 0;
    uint8_t fieldMode = 0;
    uint8_t noStyleCopy = 0;
    uint8_t noPropertyCopy = 0;
    uint8_t keepParaCacheOnEdit = 0;
    uint8_t moleculeFlag = 0;
    uint8_t noExpand = 0;
    uint8_t noSelectionDisplay = 0;
    uint8_t unknownKnotRead = 0;
    uint8_t sizeLimitHit = 0;
    uint8_t textChanged = 0;
    uint8_t wholeTextPanes = 0;
    uint8_t hideInactiveSelection = 0;
    uint8_t locked = 0;
    uint8_t embeddedPictures = 0;
    uint8_t noKnotCaches = 0;
    uint64_t owner = 0;
    int32_t clipContent = 0;
    std::unique_ptr<MKArrayCP> findMarks;
    std::unique_ptr<MKArrayCP> markRanges;
    std::unique_ptr<MKArrayCP> listNumberCache;
    DocBody docProps{};
    uint32_t paperWidth = 0;
    uint32_t paperHeight = 0;
    int32_t docDate = 0;
    uint32_t docTime = 0;
    uint32_t normalListProps = kNone;
    uint32_t normalTableProps = kNone;
    uint32_t normalChapterProps = kNone;
    std::unique_ptr<uint8_t[]> selectionTracking;
    uint8_t tableCellsShown = 0;
    uint8_t selectionStarted = 0;
    std::unique_ptr<KnotRecord> tableCache;
    std::unique_ptr<KnotRecord> rowCache;
};

struct DocumentDestroyer {
    void operator()(KorvelDoc* doc) const;
};
using KorvelDocPtr = std::unique_ptr<KorvelDoc, DocumentDestroyer>;

// A new document of the kind with its skeleton text (a chapter knot of eight
// markers and seven empty parts, then one empty paragraph of main text and
// the final paragraph mark), the Normal style and the default records; null
// when anything fails, with what was made released.
KorvelDocPtr NewKorvelDoc(int32_t kind);
// Releases everything the record owns and the record; null does nothing.
void DestroyDocument(KorvelDoc* doc);

// The preference document, source of built-in style definitions and of the
// default list record; made by the journal's start-up, null before.
extern KorvelDoc* g_prefDoc;

// The text unit at cp (cp clamped to the text); for scans that read a unit or two.
char16_t UnitAt(const KorvelDoc* doc, uint32_t cp);

namespace detail {
// For tests: the creation step of NewKorvelDoc at which the next creation
// fails, as if an allocation had failed there; 0 for none. It is consumed
// by that creation.
void FailNextDocumentCreationAtStep(int step);
} // namespace detail
