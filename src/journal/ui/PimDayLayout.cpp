/*
 * Works out where a day's fields go. A picture column and a weather column are carved from the
 * right edge, then the grid's rows are stacked top to bottom below their label bands, each row's
 * cells sharing the width that is left. Each field slot carries its text, find highlights, acronym
 * marks, wrapping and editability. The layout also records the total height and the field to
 * focus. CurrentDayLayoutParams gathers these inputs from the preferences and shared state.
 */
#include "PimDayLayout.h"

#include "JournalState.h"
#include "MKDisclosureCell.h"
#include "MKTextHelpers.h"
#include "PimDateEntry.h"
#include "PimPrefController.h"

#include <cmath>

namespace {

constexpr double kWeatherColumnWidth = 56.0;

QList<PimTextRange> occurrences(const QString& text, const std::optional<QString>& find,
                                bool ignoreCase) {
    QList<PimTextRange> found;
    if (!find || find->isEmpty())
        return found;
    const PimTextMatcher matcher(*find, ignoreCase);
    // Search resumes after each match, so matches never overlap: "aa" in "aaaa" is found at 0 and
    // 2.
    for (qsizetype at = matcher.indexIn(text); at >= 0; at = matcher.indexIn(text, at + find->size()))
        found.append({int32_t(at), int32_t(find->size())});
    return found;
}

// A slot with nothing but its rectangle: a column or the disclosure triangle.
PimFieldSlot slotAt(const QRectF& rect) {
    PimFieldSlot slot;
    slot.rect = rect;
    return slot;
}

bool hasValue(const PimDateEntry& entry, int field) {
    const std::optional<QString> value = entry.fieldValue(field);
    return value && !value->isEmpty();
}

class DayLayouter {
public:
    DayLayouter(const PimDateEntry& entry, const PimDayLayoutParams& params)
        : m_entry(entry), m_params(params) {}

    PimDayLayout run();

private:
    bool shows(int field) const { return m_params.showAllFields || m_params.showField(field); }
    // Whether a hidden field gives the day something to disclose. Every day
    // has a date, so Date never counts.
    bool holdsValue(int field) const { return field != kFieldDate && hasValue(m_entry, field); }
    // Lays out the row starting at grid position `at`; answers the next row's position.
    size_t layoutRow(size_t at, double& y);
    PimFieldSlot makeSlot(int field, const QRectF& rect) const;

    const PimDateEntry& m_entry;
    const PimDayLayoutParams& m_params;
    PimDayLayout m_layout;
    double m_rightEdge = 0;
};

PimDayLayout DayLayouter::run() {
    m_rightEdge = m_params.width;
    // The picture column takes the outermost right edge and the weather column sits just left of
    // it; m_rightEdge then bounds every row.
    if (shows(kSlotPictureColumn)) {
        const double w = PictureColumnWidth(m_params.width, m_params.printing);
        m_layout.slots[kSlotPictureColumn] = slotAt(QRectF(m_rightEdge - w, 0, w, 0));
        m_rightEdge -= w;
    }
    if (shows(kSlotWeatherColumn)) {
        m_layout.slots[kSlotWeatherColumn] =
            slotAt(QRectF(m_rightEdge - kWeatherColumnWidth, 0, kWeatherColumnWidth, 0));
        m_rightEdge -= kWeatherColumnWidth;
    }

    const std::span<const PimGridCell> grid = m_params.grid;
    double y = 0;
    bool hiddenValue = false;
    for (size_t at = 0; at < grid.size();) {
        // A row is shown or hidden by its first cell's field; hidden rows are skipped whole,
        // noting only whether they hold a value.
        if (shows(grid[at].field)) {
            at = layoutRow(at, y);
            continue;
        }
        const int32_t row = grid[at].row;
        for (; at < grid.size() && grid[at].row == row; ++at)
            hiddenValue = hiddenValue || holdsValue(grid[at].field);
    }

    // The triangle's right side sits 2 points left of m_rightEdge, it is centred in the label
    // band, and its rectangle is shrunk by half a point on each side.
    if (!m_params.printing && (hiddenValue || m_params.showAllFields)) {
        const QSizeF size = MKDisclosureCell::bestSize();
        const QRectF r(m_rightEdge - 1 - size.width() - 1,
                       std::floor((m_params.labelHeight - size.height()) / 2), size.width(),
                       size.height());
        m_layout.slots[kSlotDisclosure] = slotAt(r.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    for (const int column : {kSlotPictureColumn, kSlotWeatherColumn}) {
        if (m_layout.slots[column])
            m_layout.slots[column]->rect.setHeight(y + 1);
    }
    m_layout.height = y + 2;
    // When no shown row starts with a field other than Date, focus falls back to Date.
    if (m_layout.focusField == kNoFocusField)
        m_layout.focusField = kFieldDate;
    return m_layout;
}

size_t DayLayouter::layoutRow(size_t at, double& y) {
    const std::span<const PimGridCell> grid = m_params.grid;
    const int32_t row = grid[at].row;
    size_t end = at;
    while (end < grid.size() && grid[end].row == row)
        ++end;
    // The cell count n is taken from the width first, for the one-point gaps between cells.
    // Example: m_rightEdge 600 and percentages 30, 30, 40 leave 596; the first two cells get width
    // 178 at x 1 and at x 180, and the last takes the rest, 240 at x 359.
    const double n = double(end - at);
    const bool dropPicture = shows(kSlotPictureColumn);
    const double top = y + m_params.labelHeight + 1;
    double rowHeight = m_params.lineHeight + 2 * kCellInset;

    if (m_layout.focusField == kNoFocusField && grid[at].field != kFieldDate)
        m_layout.focusField = grid[at].field;

    double x = 1;
    for (size_t i = at; i < end; ++i) {
        const int field = grid[i].field;
        // While the picture column shows, the picture cell takes no width and gets no slot.
        if (field == kFieldPicture && dropPicture)
            continue;
        const double width = i + 1 == end
                                 ? m_rightEdge - 1 - x
                                 : std::floor(grid[i].width * (m_rightEdge - 1 - n) / 100.0);
        PimFieldSlot slot = makeSlot(field, QRectF(x, top, width, 0));
        if (slot.wraps) {
            // A wrapping cell's row height is its text's height in the cell width less insets;
            // later cells in the row and y take it too.
            rowHeight = StringHeightInWidth(slot.text, m_params.font, width - 2 * kCellInset) +
                        2 * kCellInset;
            slot.height = rowHeight;
        }
        slot.rect.setHeight(rowHeight);
        m_layout.slots[size_t(field)] = std::move(slot);
        x += width + 1;
    }
    y = top + rowHeight;
    return end;
}

PimFieldSlot DayLayouter::makeSlot(int field, const QRectF& rect) const {
    PimFieldSlot slot;
    slot.rect = rect;
    slot.centred = g_fieldInfo[size_t(field)].centred;
    slot.editable = IsFieldEditable(field, m_params.haveMovieDatabase, m_params.haveBookDatabase);
    // A Date slot carries only its rectangle, centring and editability.
    if (field == kFieldDate)
        return slot;
    slot.text = m_entry.fieldValue(field).value_or(QString());
    slot.highlights = occurrences(slot.text, m_params.findText, m_params.ignoreCase);
    slot.wraps = WrapsField(field, m_params.compact);
    if (m_params.showAcronyms && g_fieldInfo[size_t(field)].acronyms)
        slot.acronyms = AcronymMarks(slot.text);
    return slot;
}

} // namespace

PimDayLayoutParams CurrentDayLayoutParams(double width, bool printing, bool showAllFields) {
    const PimPrefController& prefs = PimPrefController::sharedInstance();
    PimDayLayoutParams params;
    params.width = width;
    params.printing = printing;
    params.showAllFields = showAllFields;
    params.compact = g_compactLayout;
    params.showAcronyms = prefs.showAcronyms();
    params.labelHeight = printing ? g_printLabelHeight : g_smallLineHeight;
    params.lineHeight = printing ? g_printLineHeight : g_lineHeight;
    params.font = printing ? prefs.printFont() : prefs.font();
    params.grid = prefs.gridArray();
    params.ignoreCase = prefs.ignoreCase();
    params.haveMovieDatabase = g_haveMovieDatabase;
    params.haveBookDatabase = g_haveBookDatabase;
    return params;
}

PimDayLayout LayoutDayFields(const PimDateEntry& entry, const PimDayLayoutParams& params) {
    return DayLayouter(entry, params).run();
}

// Example: width 900 on screen gives floor(297) = 297; width 3000 gives 990, capped at 600; width
// 400 gives 132, raised to 200.
double PictureColumnWidth(double width, bool printing) {
    const float least = printing ? 150.0f : 200.0f;
    const float share = printing ? 0.25f : 0.33f;
    return double(std::max(least, std::min(std::floor(float(width) * share), 3 * least)));
}

QRectF PopupRectForField(const QRectF& rect) {
    QRectF popup(0, 0, 12, 15);
    CenterRectangle(popup, rect);
    // Moved so its right side lies 3 points inside the field's right edge.
    popup.moveLeft(rect.x() + rect.width() - 3 - 12);
    return popup;
}

bool WrapsField(int field, bool compact) {
    return field == kFieldEvents || field == kFieldGifts || (field == kFieldBooks && !compact);
}

bool IsFieldEditable(int field, bool haveMovieDatabase, bool haveBookDatabase) {
    // Indexes outside the journal fields are never editable; movie, video and book fields are
    // editable only without their database.
    if (field < 0 || field >= kJournalFieldCount)
        return false;
    if (field == kFieldMovies || field == kFieldVideos)
        return !haveMovieDatabase;
    if (field == kFieldBooks)
        return !haveBookDatabase;
    return g_fieldInfo[size_t(field)].kind == FieldKind::PlainText;
}

QRectF LabelRectForField(const QRectF& rect, double labelHeight) {
    // Example: a field at y 40 with label height 12 gets a label from y 27, 13 high, ending at the
    // field's top and inset 3 on each side.
    return QRectF(rect.x() + 3, rect.y() - 1 - labelHeight, rect.width() - 6, labelHeight + 1);
}
