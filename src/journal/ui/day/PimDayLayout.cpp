#include "day/PimDayLayout.h"

#include "JournalState.h"
#include "fields/MKDisclosureCell.h"
#include "MKTextHelpers.h"
#include "PimDateEntry.h"
#include "PimPrefController.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kWeatherColumnWidth = 56.0;
// On screen a single-line field shows no more characters than this length
// (and a wrapping one no more than kMostShownHeight of its lines).
constexpr qsizetype kMostShownLineLength = 4096;
// The start of a long value measured first; it grows fourfold until its
// lines fill the most a field shows.
constexpr qsizetype kFirstMeasuredLength = 16384;

// The first `length` characters of `text`, a surrogate pair kept whole.
QString startOf(const QString& text, qsizetype length) {
    if (length < text.size() && text[length - 1].isHighSurrogate())
        --length;
    return text.left(length);
}

// The start of `value` that a field shows on screen: all of a value short
// enough, else enough of it to fill the field's most (wrapping in `width`)
// or its one line. Laying out and drawing a long value costs its length.
QString shownStart(const QString& value, bool wraps, const QFont& font, double width) {
    if (!wraps)
        return value.size() > kMostShownLineLength ? startOf(value, kMostShownLineLength) : value;
    for (qsizetype length = kFirstMeasuredLength; length < value.size(); length *= 4) {
        QString start = startOf(value, length);
        if (StringHeightInWidth(start, font, width) > kMostShownHeight)
            return start;
    }
    return value;
}
// A printed picture column is never narrower than an inch.
constexpr double kLeastPrintedPicture = 72.0;

QList<PimTextRange> occurrences(const QString& text, const std::optional<QString>& find,
                                bool ignoreCase) {
    QList<PimTextRange> found;
    if (!find || find->isEmpty())
        return found;
    const PimTextMatcher matcher(*find, ignoreCase);
    for (std::optional<PimTextRange> at = matcher.match(text); at;
         at = matcher.match(text, qsizetype(at->location) + std::max(at->length, 1)))
        found.append(*at);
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
    // The widths of the row's placed cells `placed` on paper: the row's
    // width shared by the cells' percentages, none narrower than its label
    // or its date where the row has room for that.
    std::vector<double> printedWidths(const std::vector<size_t>& placed) const;
    // The least width a cell takes on paper: its label's, and the date's for Date.
    double leastWidth(int field) const;
    // On paper, the width the shown row needing the most takes to print
    // every label and the date whole.
    double widestRowNeed() const;
    PimFieldSlot makeSlot(int field, const QRectF& rect) const;

    const PimDateEntry& m_entry;
    const PimDayLayoutParams& m_params;
    PimDayLayout m_layout;
    double m_rightEdge = 0;
};

PimDayLayout DayLayouter::run() {
    m_rightEdge = m_params.width;
    // A printed day without a picture gives its fields the column's width:
    // an empty column would print nothing.
    if (shows(kSlotPictureColumn) && (!m_params.printing || m_entry.imagePath())) {
        double w = PictureColumnWidth(m_params.width, m_params.printing);
        // On paper the picture gives way, down to an inch, to the room the
        // rows need to print their labels and the date whole.
        if (m_params.printing) {
            const double weather = shows(kSlotWeatherColumn) ? kWeatherColumnWidth : 0;
            const double room = m_params.width - weather - widestRowNeed();
            w = std::max(std::min(w, std::floor(room)), std::min(w, kLeastPrintedPicture));
        }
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
        if (shows(grid[at].field)) {
            at = layoutRow(at, y);
            continue;
        }
        const int32_t row = grid[at].row;
        for (; at < grid.size() && grid[at].row == row; ++at)
            hiddenValue = hiddenValue || holdsValue(grid[at].field);
    }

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
    const double n = double(end - at);
    const bool dropPicture = shows(kSlotPictureColumn);
    const double top = y + m_params.labelHeight + 1;
    double rowHeight = m_params.lineHeight + 2 * kCellInset;

    if (m_layout.focusField == kNoFocusField && grid[at].field != kFieldDate)
        m_layout.focusField = grid[at].field;

    std::vector<size_t> placed;
    for (size_t i = at; i < end; ++i) {
        if (grid[i].field != kFieldPicture || !dropPicture)
            placed.push_back(i);
    }
    const std::vector<double> printed =
        m_params.printing ? printedWidths(placed) : std::vector<double>();
    // On screen the Flags pull-down's room comes off the row before the
    // shares are taken, and goes to the Flags field.
    double pullDown = 0;
    if (!m_params.printing) {
        for (const size_t i : placed) {
            if (grid[i].field == kFieldFlags && i + 1 != end)
                pullDown = kFlagsPullDownRoom;
        }
    }

    double x = 1;
    for (size_t p = 0; p < placed.size(); ++p) {
        const size_t i = placed[p];
        const int field = grid[i].field;
        double width = 0;
        if (m_params.printing)
            width = p + 1 == placed.size() ? m_rightEdge - 1 - x : std::floor(printed[p]);
        else
            width = i + 1 == end
                        ? m_rightEdge - 1 - x
                        : std::floor(grid[i].width * (m_rightEdge - 1 - n - pullDown) / 100.0) +
                              (field == kFieldFlags ? pullDown : 0);
        PimFieldSlot slot = makeSlot(field, QRectF(x, top, width, 0));
        if (slot.wraps) {
            double height = StringHeightInWidth(slot.text, m_params.font, width - 2 * kCellInset);
            if (slot.cut)
                height = std::min(height, kMostShownHeight);
            height += 2 * kCellInset;
            slot.height = height;
            // On paper every cell wraps, and the tallest sets the row's height.
            rowHeight = m_params.printing ? std::max(rowHeight, height) : height;
        }
        m_layout.slots[size_t(field)] = std::move(slot);
        x += width + 1;
    }
    // On paper the rows begin on whole points, where a page may end between them.
    if (m_params.printing)
        rowHeight = std::ceil(top + rowHeight) - top;
    for (const size_t i : placed)
        m_layout.slots[size_t(grid[i].field)]->rect.setHeight(rowHeight);
    y = top + rowHeight;
    return end;
}

double DayLayouter::leastWidth(int field) const {
    const double label = m_params.labelWidth ? std::ceil(m_params.labelWidth(field)) : 0;
    return field == kFieldDate ? std::max(label, std::ceil(m_params.dateWidth)) : label;
}

double DayLayouter::widestRowNeed() const {
    const std::span<const PimGridCell> grid = m_params.grid;
    double widest = 0;
    for (size_t at = 0; at < grid.size();) {
        const int32_t row = grid[at].row;
        const bool shown = shows(grid[at].field);
        // x starts at 1, and a point follows every cell.
        double need = 1;
        for (; at < grid.size() && grid[at].row == row; ++at) {
            if (grid[at].field != kFieldPicture)
                need += leastWidth(grid[at].field) + 1;
        }
        if (shown)
            widest = std::max(widest, need);
    }
    return widest;
}

std::vector<double> DayLayouter::printedWidths(const std::vector<size_t>& placed) const {
    const std::span<const PimGridCell> grid = m_params.grid;
    const size_t count = placed.size();
    const double total = m_rightEdge - 1 - double(count);
    std::vector<double> share(count);
    std::vector<double> whole(count);
    std::vector<double> date(count);
    for (size_t p = 0; p < count; ++p) {
        const int field = grid[placed[p]].field;
        share[p] = std::max(1.0, double(grid[placed[p]].width));
        date[p] = field == kFieldDate ? std::ceil(m_params.dateWidth) : 0;
        whole[p] = leastWidth(field);
    }
    // Every label and the date whole; else the date whole, the labels cut;
    // else (a page too narrow even for the date) the plain shares.
    for (const std::vector<double>* least : {&whole, &date}) {
        double needed = 0;
        for (const double w : *least)
            needed += w;
        if (needed > total)
            continue;
        // A cell whose share is narrower than it needs gets what it needs;
        // the others share what is left, until no share is too narrow.
        std::vector<double> widths(count, 0);
        std::vector<bool> fixed(count, false);
        for (bool changed = true; changed;) {
            changed = false;
            double left = total;
            double shares = 0;
            for (size_t p = 0; p < count; ++p) {
                if (fixed[p])
                    left -= (*least)[p];
                else
                    shares += share[p];
            }
            for (size_t p = 0; p < count; ++p) {
                if (fixed[p])
                    continue;
                widths[p] = left * share[p] / shares;
                if (widths[p] < (*least)[p]) {
                    fixed[p] = true;
                    widths[p] = (*least)[p];
                    changed = true;
                }
            }
        }
        return widths;
    }
    double shares = 0;
    for (const double s : share)
        shares += s;
    std::vector<double> widths(count);
    for (size_t p = 0; p < count; ++p)
        widths[p] = total * share[p] / shares;
    return widths;
}

PimFieldSlot DayLayouter::makeSlot(int field, const QRectF& rect) const {
    PimFieldSlot slot;
    slot.rect = rect;
    slot.centred = g_fieldInfo[size_t(field)].centred;
    slot.editable = IsFieldEditable(field, m_params.haveMovieDatabase, m_params.haveBookDatabase);
    if (field == kFieldDate)
        return slot;
    // On paper no text is cut: every field wraps inside its cell.
    slot.wraps = m_params.printing || WrapsField(field, m_params.compact);
    slot.text = m_entry.fieldValue(field).value_or(QString());
    if (!m_params.printing) {
        QString shown =
            shownStart(slot.text, slot.wraps, m_params.font, rect.width() - 2 * kCellInset);
        slot.cut = shown.size() < slot.text.size();
        slot.text = std::move(shown);
    }
    slot.highlights = occurrences(slot.text, m_params.findText, m_params.ignoreCase);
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
    params.font = DayTextFont(printing);
    params.grid = prefs.gridArray();
    params.ignoreCase = prefs.ignoreCase();
    params.haveMovieDatabase = g_haveMovieDatabase;
    params.haveBookDatabase = g_haveBookDatabase;
    return params;
}

QFont DayTextFont(bool printing) {
    const PimPrefController& prefs = PimPrefController::sharedInstance();
    if (!printing)
        return prefs.font();
    QFont font = prefs.printFont();
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

PimDayLayout LayoutDayFields(const PimDateEntry& entry, const PimDayLayoutParams& params) {
    return DayLayouter(entry, params).run();
}

double PictureColumnWidth(double width, bool printing) {
    const float least = printing ? 150.0f : 200.0f;
    const float share = printing ? 0.25f : 0.33f;
    return double(std::max(least, std::min(std::floor(float(width) * share), 3 * least)));
}

QRectF PopupRectForField(const QRectF& rect) {
    QRectF popup(0, 0, 12, 15);
    CenterRectangle(popup, rect);
    popup.moveLeft(rect.x() + rect.width() - 3 - 12);
    return popup;
}

bool WrapsField(int field, bool compact) {
    return field == kFieldEvents || field == kFieldGifts || (field == kFieldBooks && !compact);
}

bool IsFieldEditable(int field, bool haveMovieDatabase, bool haveBookDatabase) {
    if (field < 0 || field >= kJournalFieldCount)
        return false;
    if (field == kFieldMovies || field == kFieldVideos)
        return !haveMovieDatabase;
    if (field == kFieldBooks)
        return !haveBookDatabase;
    return g_fieldInfo[size_t(field)].kind == FieldKind::PlainText;
}

QRectF LabelRectForField(const QRectF& rect, double labelHeight) {
    return QRectF(rect.x() + 3, rect.y() - 1 - labelHeight, rect.width() - 6, labelHeight + 1);
}
