// One layout pass of a day view as plain geometry: which fields of a day are
// shown, in which rows of the day-view grid, at which rectangles, with which
// text and find highlights, and how tall the day becomes. Each row is a band
// for the field names, one point, and a band of cells; the picture and
// weather columns run down the right edge.
#pragma once

#include "PimDayGrid.h"
#include "PimFields.h"
#include "PimViewModes.h"
#include "day/PimAcronyms.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class PimDateEntry;

// The focus field of a day view before any field was chosen.
inline constexpr int32_t kNoFocusField = 34;

// The text of a cell sits this far inside its rectangle on every side, so a
// row is this much taller than its text twice over.
inline constexpr double kCellInset = 3.0;

// On screen a field shows the first lines of its text: the list scrolls in
// whole days, so no list shows more of a day than this height of a field's
// text, while it is edited as well.
inline constexpr double kMostShownHeight = 8192.0;

// Where a cell's text goes: the cell less kCellInset on every side.
inline QRectF CellTextRect(const QRectF& cell) {
    return cell.adjusted(kCellInset, kCellInset, -kCellInset, -kCellInset);
}

// One shown field, column or the disclosure triangle of a day view.
struct PimFieldSlot {
    QRectF rect;                    // in the day view, y downwards
    QString text;                   // the value shown; empty for Date and the special slots
    bool cut = false;               // `text` is only the start of a value too long to show
    QList<PimTextRange> highlights; // occurrences of the find text in `text`
    QList<PimAcronymMark> acronyms; // known acronyms in `text`, drawn in colour
    bool wraps = false;             // wraps at words and grows to its text
    bool centred = false;
    bool editable = false;
    std::optional<double> height; // the measured height of a wrapping field
};

// What a layout pass takes besides the day's entry.
struct PimDayLayoutParams {
    double width = 0;           // the view's width
    bool printing = false;      // laid out for paper: print font, print metrics
    bool showAllFields = false; // the disclosure is open: every row is shown
    bool compact = false;       // the compact layout (Books does not wrap)
    bool showAcronyms = false;  // fields that may hold acronyms mark them
    double labelHeight = 0;
    double lineHeight = 0;
    QFont font; // the font of the field values
    std::span<const PimGridCell> grid;
    // The window's filter for this day: a field 0-23, or the picture or
    // weather column slot.
    std::function<bool(int)> showField;
    std::optional<QString> findText; // highlighted where it occurs
    bool ignoreCase = true;
    bool haveMovieDatabase = false; // Movies and Videos come from the catalogue
    bool haveBookDatabase = false;  // Books comes from the catalogue
    // On paper, what a field's cell needs so that nothing of it is cut: the
    // width of its label, and of the date line for Date. Rows give every
    // cell that much where they can; the cells' text wraps.
    std::function<double(int)> labelWidth;
    double dateWidth = 0;
};

struct PimDayLayout {
    std::array<std::optional<PimFieldSlot>, kFieldSlotCount> slots;
    double height = 0; // the view's height
    int32_t focusField = kNoFocusField;
};

// The layout parameters of the running program: metrics, fonts, grid and
// catalogue state from the settings store and the journal state.
// The font of the fields' text on screen, or on paper. On paper Latin text
// is set without ligatures, so that the words of a printed PDF are found and
// copied as typed ("coffee", not a ligature glyph); scripts that need
// shaping are shaped all the same.
QFont DayTextFont(bool printing);
PimDayLayoutParams CurrentDayLayoutParams(double width, bool printing, bool showAllFields);

// Lays the entry's day out.
PimDayLayout LayoutDayFields(const PimDateEntry& entry, const PimDayLayoutParams& params);

// Width of the picture column in a view `width` wide: a quarter of the width
// between 150 and 450 points on paper, a third between 200 and 600 on screen.
// On paper only a day with a picture has the column.
double PictureColumnWidth(double width, bool printing);
// The Flags pull-down's 12 by 15 rectangle, 3 points inside the right edge
// of the Flags field's rectangle and centred vertically.
QRectF PopupRectForField(const QRectF& rect);
// What the pull-down takes of the Flags field on screen: itself, the 3
// points right of it and the 3 between it and the text. The field is this
// much wider than its share of the row, so its text has the room of any
// other field of that share.
inline constexpr double kFlagsPullDownRoom = 18.0;
// Whether the field wraps at words and grows with its text: Events, Gifts
// and, outside the compact layout, Books.
bool WrapsField(int field, bool compact);
// Whether the user may edit the field: text fields, and the catalogue fields
// while their catalogue was not read; never the special fields.
bool IsFieldEditable(int field, bool haveMovieDatabase, bool haveBookDatabase);
// The label rectangle over a field: the label band above its cells.
QRectF LabelRectForField(const QRectF& rect, double labelHeight);
