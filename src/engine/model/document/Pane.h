// Panes: a view's record inside its document (which story it shows, its
// selection, typing properties, paragraph cache and line cache), and the
// functions that set panes up, pick the current one and give the range a
// pane shows.
#pragma once

#include "EngineTypes.h"
#include "MKArrayCP.h"
#include "properties/PropertyRecord.h"

#include <cstdint>
#include <memory>

class QObject;

// What a pane shows. The types without a name of their own are told apart
// only by what the engine does with them, so they keep their numbers.
enum PaneType : uint32_t {
    // A pane before it is given a type; like the main pane, its selection
    // may reach the pane's last cp and visibility is walked by paragraph.
    kPaneType0 = 0,
    kMainPane = 1,
    kNotesPane = 2,
    // Shows from cp 0; while a line is formatted its story is the chapter
    // that holds the line, so a selection is not held to one chapter.
    kPaneType3 = 3,
    kDefaultPane = 4, // the pane of documents without views
    // Shows from cp 0, like type 3, with no chapter of its own.
    kPaneType6 = 6,
};

struct Pane {
    QObject* view = nullptr; // not owned
    float scale = 0;
    uint32_t paneType = 0;
    uint8_t showHidden = 0;
    uint8_t markersOnly = 0;
    uint8_t showMarks = 0;
    uint8_t showTextBounds = 0;
    uint8_t showParaBounds = 0;
    uint32_t selectedObject = 0;
    uint8_t caretShown = 0;
    uint8_t lineEndAffinity = 0;
    uint8_t movingEnd = 0;
    int32_t selStart = 0;
    int32_t selLimit = 0;
    uint32_t cellSelStart = 0;
    uint32_t cellSelLimit = 0;
    int32_t granularity = 0;
    CharBody insertionProps{};
    int32_t selectionOrigin = 0;
    int32_t paraCacheStart = 0;
    int32_t paraCacheLimit = 0;
    uint32_t storyIndex = 0;
    uint8_t printing = 0;
    uint8_t flashImage = 0;
    uint8_t drawable = 0;
    uint8_t layoutAllShown = 0;
    uint8_t highlightAlways = 0;
    uint8_t layoutAll = 0;
    std::unique_ptr<MKArrayCP> lineCache; // LineCacheEntry payloads
    int32_t topCp = 0;
    float partialOffset = 0;
    float sideMargin = 0;
};

inline constexpr uint32_t kMaxPanes = 2;

// The current pane; null only for a null document. A document without a
// pane gets one, or, when none can be made, the shared failsafe pane.
Pane* CurrentPane(KorvelDoc* doc);
// Adds a pane (at most two), which becomes current; false changes nothing.
bool SetupPane(KorvelDoc* doc, QObject* view, uint32_t paneType, uint32_t storyIndex);
// (Re)initialises a pane record for the document.
bool InitPane(KorvelDoc* doc, Pane* pane, QObject* view, uint32_t paneType, uint32_t storyIndex);
void FreePane(KorvelDoc* doc, uint32_t index);
void FreeAllPanes(KorvelDoc* doc);
// The range a pane shows: its chapter story, or [0, userLength).
void GetPaneRange(KorvelDoc* doc, const Pane* pane, DocRange* out);
// The same range as a value.
DocRange PaneRange(KorvelDoc* doc, const Pane* pane);
// The range a find scans in the current pane.
void GetScanRange(KorvelDoc* doc, bool fromPaneStart, uint32_t unused, DocRange* out);
// The first cp of the current pane where a caret may stand.
uint32_t FirstVisibleCp(KorvelDoc* doc);
// Marks the cached lines of every pane that show the range dirty.
void InvalText(const DocRange& range, bool backToParagraph);
// The index of the last entry of a cp table starting at or before cp (see Pane.cpp).
uint32_t SafeIndexOfCp(const MKArrayCP& table, uint32_t cp, bool pastEndGivesCount);
// The index of the first entry of a cp table at or after cp; the count when none.
uint64_t FirstIndexAtOrAfter(const MKArrayCP& table, uint32_t cp);
// The shared stand-in pane, for tests.
Pane& FailsafePane();
