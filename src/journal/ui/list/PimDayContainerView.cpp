/*
 * Keeps a stack of day views for the day modes, moves them as the list scrolls, and paginates
 * every shown day for printing. getBounds prepares views from the scroll position down to the
 * first day that does not fit, plus the day just above. setEntryPositions then stacks them and
 * records the band of the missing-day mark in m_mark, which paintEvent draws. For paper,
 * knowsPageRange must run first: it lays each shown day out in the one hidden print view and
 * records heights and break points in m_printedDays. pages, rectForPage and the printing branch of
 * paintEvent all read that data.
 */
#include "list/PimDayContainerView.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "JournalState.h"
#include "Kolor.h"
#include "PimViewModes.h"
#include "day/PimDayView.h"
#include "list/PimBaseEntryView.h"
#include "list/PimDayListSource.h"

#include <QPageLayout>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The band that marks where a current day without an entry would stand, and
// its line.
constexpr int kMarkHeight = 8;
constexpr int kMarkLine = 3;

// The date scroller's number of positions in the view mode.
uint64_t horizontalPositions(int32_t mode) {
    // Uses the first and last entries of the journal's date list, so an empty journal gives no
    // positions at all.
    const DateEntryList& entries = dateEntries();
    if (entries.isEmpty())
        return 0;
    const int32_t first = entries.at(0).dayIndex();
    const int32_t last = entries.at(entries.count() - 1).dayIndex();
    switch (mode) {
    case kViewMonth:
    case kViewAllMonths:
        // Both month modes scroll by month across the journal's span.
        return uint64_t(MonthsBetweenDays(first, last));
    case kViewYear:
    case kViewMonthEveryYear:
        // Years counted inclusively: entries from 2019 to 2021 give 2021 - 2019 + 1 = 3 positions.
        return uint64_t(YearOfDayIndex(last) - YearOfDayIndex(first) + 1);
    case kViewSameDay:
        return 366;
    case kViewWeekday:
        return 7;
    default:
        return 0;
    }
}

} // namespace

PimDayContainerView::PimDayContainerView(QWidget* parent) : PimBaseContainerView(parent) {}

PimBaseEntryView* PimDayContainerView::createEntryView() {
    return new PimDayView;
}

// Searches only the views currently in use, so a day that is scrolled out and released is not
// found.
PimDayView* PimDayContainerView::dayViewForDayIndex(int32_t dayIndex) const {
    for (const auto& [position, view] : entryViews()) {
        if (view->dayIndex() == dayIndex)
            return static_cast<PimDayView*>(view);
    }
    return nullptr;
}

void PimDayContainerView::getBounds(PimScrollState& vertical, PimScrollState& horizontal) {
    // The vertical range is the count of shown days, one position per day.
    const uint64_t count = entryCount();
    vertical.maxPosition = count;
    vertical.visibleEntries = 0;
    horizontal.visibleEntries = 1;
    horizontal.maxPosition = horizontalPositions(g_viewMode);

    // Only the days from the position down to the first that does not fit
    // are measured: positions count whole days, so the days beyond do not
    // change what the list shows or how far it scrolls.
    const QRectF area(rect());
    // Clamped so that a position past the end prepares nothing and the loop does not run.
    const uint64_t first = std::min(vertical.currentPosition, count);
    // The day just above the first stays prepared so it can sit out of sight above the top; at
    // position 0 there is none.
    const uint64_t above = first > 0 ? first - 1 : 0;
    const std::optional<uint64_t> mark = markPlace();
    // Frees only the views before `above` now; those past the last fitting day are freed below,
    // once that day is known.
    releaseViewsOutside(above, UINT64_MAX);
    uint64_t last = first;
    double y = area.top();
    for (uint64_t i = first; i < count; ++i) {
        const PimBaseEntryView* view = prepareView(i, area.width());
        if (!view)
            break;
        // The day that overflows is still kept as `last`, so a partly visible day at the bottom
        // keeps its view but is not counted as visible.
        last = i;
        // The mark's band sits before day `mark`, so it adds its height there. Example: area 300
        // tall, days 120 each, no mark: y goes 120, 240 (2 visible), then 360 > 300 stops with the
        // third day kept.
        y += view->height() + (mark == i ? kMarkHeight : 0);
        if (y > area.bottom())
            break;
        ++vertical.visibleEntries;
    }
    releaseViewsOutside(above, last);
    if (first > 0)
        prepareView(above, area.width());
    parkSpareViews();
    setNeedsEntryLayout(false);
}

void PimDayContainerView::scrollTo(PimScrollState& vertical, PimScrollState& horizontal) {
    getBounds(vertical, horizontal);
    // Bounds come first so the views to be stacked exist and are laid out at the current width.
    setEntryPositions(vertical.currentPosition);
}

std::optional<uint64_t> PimDayContainerView::markPlace() const {
    const PimDayListSource* controller = windowController();
    // Null while printing, so the mark never reaches paper; also null without a controller.
    return controller && !printing() ? controller->placeOfMissingDay() : std::nullopt;
}

void PimDayContainerView::setEntryPositions(uint64_t first) {
    const std::optional<uint64_t> place = markPlace();
    // Kept to learn whether the band moved, since the band is painted by this container and not by
    // a day view.
    const std::optional<QRectF> oldMark = m_mark;
    m_mark.reset();
    const auto markHere = [&](int& y) {
        m_mark = QRectF(0, y, width(), kMarkHeight);
        y += kMarkHeight;
    };
    int y = 0;
    for (const auto& [position, view] : entryViews()) {
        // The day just above the first shown one sits exactly its own height above the top edge.
        if (position + 1 == first) {
            view->move(0, -view->height());
        } else if (position < first) {
            // A day that holds the keyboard, far above: out of sight.
            view->move(0, -view->height() - height());
        } else {
            // The band goes before the day it precedes and pushes that day down by its height.
            if (place == position)
                markHere(y);
            view->move(0, y);
            view->update();
            y += view->height();
        }
    }
    // A place equal to the day count means after the last day. It is drawn only when that spot is
    // scrolled into view and still within the container's height.
    if (place && *place >= first && *place == entryCount() && y < height())
        markHere(y);
    // Repaints only when the band appears, disappears or moves.
    if (m_mark != oldMark)
        update();
}

const PimDayView* PimDayContainerView::printedDayView(qsizetype index) {
    if (index < 0 || index >= m_printedDays.size())
        return nullptr;
    // Every printed day shares the one view, so the returned pointer describes only the day from
    // the latest call.
    PimDayView& view = printView();
    // Zero height: layoutEntry sets the height from the page width.
    view.resize(int(pageSize().width()), 0);
    view.setDayIndex(m_printedDays[index].day);
    view.layoutEntry();
    return &view;
}

PimDayView& PimDayContainerView::printView() {
    if (!m_printView) {
        m_printView = new PimDayView(this);
        m_printView->hide();
    }
    // Reset on every call so nothing of the previously printed day carries over.
    m_printView->reset();
    m_printView->setWindowController(windowController());
    return *m_printView;
}

QList<std::pair<int, int>> PimDayContainerView::pages() const {
    QList<std::pair<int, int>> result;
    if (m_printedDays.isEmpty())
        return result;
    // At least 1, so each pass of the cutting loop below moves `top` forward.
    const int pageHeight = std::max(1, int(pageSize().height()));
    int top = 0;
    for (const PimPrintedDay& day : m_printedDays) {
        const int bottom = day.y + day.height;
        // A day that ends within the current page adds nothing; the page grows to take it.
        if (bottom - top <= pageHeight)
            continue;
        // As a word processor fills its pages: a day that does not fit goes
        // on over the next page after its last row or line of text that
        // fits. Its first row (the date and the fields beside it) stays
        // whole unless it is taller than a page, so a day starts on a new
        // page only when its first row does not fit on this one.
        const int firstRow = day.breaks.isEmpty() ? day.height : day.breaks.first();
        QList<int> breaks = day.breaks;
        for (const int at : day.lineBreaks) {
            // Line breaks inside the first row are used only when that row alone is taller than a
            // page; otherwise the first row stays whole.
            if (at > firstRow || firstRow > pageHeight)
                breaks.append(at);
        }
        // Sorted so the loop below ends on the last break that still fits.
        std::sort(breaks.begin(), breaks.end());
        // Starts a new page at the day's top when its first row would cross the page's bottom,
        // unless the day already starts the page.
        if (day.y > top && day.y + firstRow > top + pageHeight) {
            result.append({top, day.y});
            top = day.y;
        }
        while (bottom - top > pageHeight) {
            // Falls back to a hard cut at the page height when no break fits. Example: page 1000,
            // day at y 900 with height 400 and breaks 50 and 200: 950 fits, 1100 does not, so the
            // page is [0, 950] and the rest [950, 1300] follows.
            int end = top + pageHeight;
            for (const int at : breaks) {
                if (day.y + at > top && day.y + at <= top + pageHeight)
                    end = day.y + at;
            }
            result.append({top, end});
            top = end;
        }
    }
    // The last page runs from the final cut to the bottom of the last day.
    result.append({top, m_printedDays.last().y + m_printedDays.last().height});
    return result;
}

PimPageRange PimDayContainerView::knowsPageRange(const QPageLayout& layout, double scale) {
    setPageSize(layout, scale);
    // Lays the container out at the new page size before the days are measured.
    layoutContainer();
    m_printedDays.clear();
    int y = 0;
    for (uint64_t position = 0; position < entryCount(); ++position) {
        PimDayView& day = printView();
        day.resize(int(pageSize().width()), 0);
        day.setDayIndex(dayAtPosition(position));
        day.layoutEntry();
        auto [rows, lines] = day.pageBreaks();
        m_printedDays.append({day.dayIndex(), y, day.height(), std::move(rows), std::move(lines)});
        y += day.height();
    }
    if (m_printedDays.isEmpty())
        return {1, 0};
    // The container takes the size of the whole printed stack so every page's rectangle lies
    // inside it.
    setGeometry(0, 0, int(pageSize().width()), y);
    return {1, int(pages().size())};
}

QRectF PimDayContainerView::rectForPage(int page) const {
    const QList<std::pair<int, int>> spans = pages();
    if (page >= 1 && page <= spans.size()) {
        const auto [top, bottom] = spans[page - 1];
        return QRectF(0, top, pageSize().width(), bottom - top);
    }
    // A page outside the range gets a zero-height rectangle at the bottom of the last page.
    return QRectF(0, spans.isEmpty() ? 0 : spans.last().second, pageSize().width(), 0);
}

void PimDayContainerView::paintEvent(QPaintEvent* event) {
    if (!printing()) {
        PimBaseContainerView::paintEvent(event);
        if (m_mark) {
            // The date scroller's mark of the current day, across the list.
            QPainter painter(this);
            // A 3-pixel line centred in the 8-pixel band.
            const QRectF line(m_mark->x(), m_mark->center().y() - kMarkLine / 2.0, m_mark->width(),
                              kMarkLine);
            painter.fillRect(line, AccentColor(false, MakeKolor(255, 0, 0)).value_or(Qt::red));
        }
        return;
    }
    const QRect area = event->rect();
    // Finds the first printed day whose bottom lies below the dirty area's top. This relies on
    // m_printedDays growing downward, as knowsPageRange builds it.
    const auto from = std::upper_bound(
        m_printedDays.begin(), m_printedDays.end(), area.top(),
        [](int top, const PimPrintedDay& printed) { return top < printed.y + printed.height; });
    QPainter painter(this);
    PimDayView::DrawState state;
    state.printing = true;
    for (auto it = from; it != m_printedDays.end() && it->y <= area.bottom(); ++it) {
        const PimDayView* view = printedDayView(it - m_printedDays.begin());
        const QRect day(0, it->y, width(), it->height);
        painter.save();
        painter.translate(0, it->y);
        painter.setClipRect(QRect(0, 0, day.width(), day.height()));
        // Each day draws in its own coordinates, clipped to its box, and gets only the part of the
        // dirty area that falls on it.
        view->drawDay(painter, QRectF(area.intersected(day).translated(0, -it->y)), state);
        painter.restore();
    }
}
