// Building a pane's selection from the mouse: the click chooses the unit
// (character, word, sentence, line, paragraph) and its anchor, drags move
// the free end while the clicked unit stays selected, and the release tidies
// the selection or, for a click that did not drag, acts on what was clicked.
#pragma once

#include "scroll/HitTesting.h"

#include <QPointF>

#include <cstdint>

class QObject;
struct KorvelDoc;
struct Pane;

// Kinds of click, chosen by the view.
enum SelectionType : int32_t {
    kSelectNone = 0,
    kSelectDoubleClick = 3,
    kSelectShiftClick = 4,
    kSelectFocusingClick = 5,
    kSelectPlainClick = 7,
    kSelectSentenceClick = 8,
    // A click while the mouse rests on a cell of a table's first row.
    kSelectColumnClick = 9,
    // A click on a column border of a table in a document that is not locked.
    kSelectColumnEdgeClick = 10,
};

// Granularities of a selection.
enum SelectionGranularity : int32_t {
    kGranularityCharacter = 0,
    kGranularityColumns = 1,
    kGranularityLine = 2,
    kGranularityParagraph = 3,
    kGranularitySentence = 4,
    kGranularityWord = 5,
};

// What a mouse selection remembers from its click to its release.
struct SelectionTracking {
    Locator live;
    Locator click;
    int32_t lastTracked = -1;
    int32_t anchor = 0;
    int32_t anchorStart = 0;
    int32_t anchorLimit = 0;
    int32_t startBefore = 0;
    int32_t limitBefore = 0;
    QPointF clickPoint;
    bool locatedOnce = false;
    int32_t granularity = 0;
    int32_t type = 0;
    uint32_t modifiers = 0;
    // The pane's selection as the click found it, put back after a
    // focusing click that did not drag.
    int32_t savedStart = 0;
    int32_t savedLimit = 0;
    int32_t savedGranularity = 0;
    uint8_t savedLineEnd = 0;
    // For a column selection, the table's range; `anchor` is then the
    // column the selection grows from.
    int32_t tableStart = 0;
    int32_t tableLimit = 0;
};

// Starts a mouse selection at view point p in the current pane; false when
// the point locates no cp (nothing is tracked then).
bool StartTextSelection(KorvelDoc* doc, SelectionTracking* tracking, QPointF p, int32_t type,
                        uint32_t modifiers);
// Follows the mouse to view point p.
void ContinueTextSelectionTracking(KorvelDoc* doc, SelectionTracking* tracking, QPointF p);
// Ends the mouse selection: widens it over whole bookmarks and tags and
// keeps it to visible text; a click that did not drag gives back the
// selection a focusing click found and acts on what it hit (follows a link
// or a bookmark reference, selects a divider, picture or tag); a sentence
// click beside a line in a table or list takes the whole table or list.
void EndTextSelection(KorvelDoc* doc, SelectionTracking* tracking);
