// The selection of a document's current pane: setting it (clamped to the
// pane's visible text), showing and hiding the caret or highlight, marking
// the lines of a changed range for redrawing, and scrolling the selection
// into view. Mouse and keyboard selection and find build on these.
#pragma once

#include <cstdint>

struct DocRange;
struct KorvelDoc;
struct Pane;

// Posted by ShowSelection with the pane's view as object: the view flashes
// its selection.
inline constexpr const char* kFlashNotification = "krv.flash";

// The moving end of a selection no key has extended yet.
inline constexpr uint8_t kMovingEndUndecided = 23;

// Selects [start, limit) in the current pane (clamped to its visible text;
// the final paragraph mark stays out in field mode), widened to a whole list
// knot when it covers one but for a marker. With scroll the start is brought
// into view and a caret shows at once; otherwise the selection is redrawn.
// Whether the pane's selection is an object; whether it is a caret.
bool HasSelectedObject(const Pane& pane);
bool SelectionIsEmpty(const Pane& pane);
// Whether the current pane's selection is exactly one cp holding a picture
// knot, with no object selected; `pictureIndex` (may be null) gets the
// knot's index into the picture table.
bool IsSelectionPicture(KorvelDoc* doc, uint32_t* pictureIndex);
void SelectCpsCore(KorvelDoc* doc, int32_t start, int32_t limit, bool scroll, bool lineEnd);
// Sets the selection of the current pane without drawing or scrolling: the
// old caret or highlight is turned off, the selection group reset.
void StartSelection(KorvelDoc* doc, int32_t start, int32_t limit);
// A limit that follows hidden text, pulled back to just after the last
// visible cp, never before start.
int32_t VisibleSelectionEnd(KorvelDoc* doc, int32_t limit, int32_t start);
// Whether the pane's selection covers a whole list knot but for a marker;
// out (may be null) gets that knot's range.
bool SelectStreamEdge(KorvelDoc* doc, const Pane& pane, DocRange* out);

// The caret blinks by toggling; a highlight is shown once and stays.
void ToggleSel(KorvelDoc* doc);
void TurnOnSel(KorvelDoc* doc);
void TurnOffSel(KorvelDoc* doc);
// Redraws the selection (hides an empty one).
void InvalidateSel(KorvelDoc* doc);
// Marks the lines of the pane that show [from, to) for redrawing.
void MarkCps(KorvelDoc* doc, Pane* pane, int32_t from, int32_t to);

// Scrolls the selection start into view, first collapsing the selection to
// a caret at its previous start when asked, and with `flash` asks the view
// to flash it. Answers whether the start is in view.
bool ShowSelection(KorvelDoc* doc, bool collapse, bool flash);
