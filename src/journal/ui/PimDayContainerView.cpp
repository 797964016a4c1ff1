/*
 * Lays out one day view per shown day, places them, and splits them into printed pages. getBounds
 * gives each view the controller and, when a relayout is pending, its width, day and fields, then
 * counts how many fit from the current position. scrollTo follows getBounds with
 * setEntryPositions, which stacks the views around that position. For printing, knowsPageRange
 * lays every day out at the page width and sizes the container to hold them all; pages and
 * rectForPage then cut it by view heights.
 */
#include "PimDayContainerView.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "JournalState.h"
#include "PimBaseEntryView.h"
#include "PimDayListSource.h"
#include "PimDayView.h"
#include "PimViewModes.h"

#include <QPageLayout>

#include <algorithm>

namespace {

// The height of the layout area when printing: every day fits.
constexpr double kPrintingLayoutHeight = 100000000.0;

// The date scroller's number of positions in the view mode.
uint64_t horizontalPositions(int32_t mode) {
    const DateEntryList& entries = dateEntries();
    if (entries.isEmpty())
        return 0;
    const int32_t first = entries.at(0).dayIndex();
    const int32_t last = entries.at(entries.count() - 1).dayIndex();
    switch (mode) {
    case kViewMonth:
    case kViewAllMonths:
        return uint64_t(MonthsBetweenDays(first, last));
    case kViewYear:
    case kViewMonthEveryYear:
        // A span from year Y to year Y+4 gives five positions.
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

PimDayView* PimDayContainerView::dayViewForDayIndex(int32_t dayIndex) const {
    for (PimBaseEntryView* view : entryViews()) {
        if (view->dayIndex() == dayIndex)
            return static_cast<PimDayView*>(view);
    }
    return nullptr;
}

void PimDayContainerView::getBounds(PimScrollState& vertical, PimScrollState& horizontal) {
    const QList<PimBaseEntryView*>& views = entryViews();
    vertical.maxPosition = uint64_t(views.size());
    vertical.visibleEntries = 0;
    horizontal.visibleEntries = 1;
    horizontal.maxPosition = horizontalPositions(g_viewMode);

    const QRectF area =
        printing() ? QRectF(0, 0, pageSize().width(), kPrintingLayoutHeight) : QRectF(rect());
    PimDayListSource* controller = windowController();
    const bool relayout = needsEntryLayout();
    // Each view always gets the controller; its width, day and field layout change only when a
    // relayout is pending.
    const auto layOut = [&](qsizetype index) {
        PimBaseEntryView* view = views[index];
        view->setWindowController(controller);
        if (!relayout)
            return;
        view->resize(int(area.width()), view->height());
        // The day comes from the view's position in the list; without a controller it is day 0.
        view->setDayIndex(controller ? controller->dayAtIndex(uint64_t(index)) : 0);
        view->layoutEntry();
    };

    // Views above the first position are laid out too, because setEntryPositions stacks them
    // upwards by their heights.
    const qsizetype first = qsizetype(std::min<uint64_t>(vertical.currentPosition, views.size()));
    for (qsizetype i = first - 1; i >= 0; --i)
        layOut(i);
    double y = area.top();
    for (qsizetype i = first; i < views.size(); ++i) {
        layOut(i);
        y += views[i]->height();
        // Example: an area from 0 to 500 and views 200 high give bottoms 200, 400 and 600, so two
        // count as visible.
        if (y <= area.bottom())
            ++vertical.visibleEntries;
    }
    setNeedsEntryLayout(false);
}

void PimDayContainerView::scrollTo(PimScrollState& vertical, PimScrollState& horizontal) {
    // Bounds come first, so heights are current before the views are stacked.
    getBounds(vertical, horizontal);
    setEntryPositions(vertical.currentPosition);
}

void PimDayContainerView::setEntryPositions(uint64_t first) {
    const QList<PimBaseEntryView*>& views = entryViews();
    const qsizetype start =
        printing() ? 0 : qsizetype(std::min<uint64_t>(first, uint64_t(views.size())));
    int y = 0;
    for (qsizetype i = start - 1; i >= 0; --i) {
        y -= views[i]->height();
        views[i]->move(0, y);
    }
    y = 0;
    for (qsizetype i = start; i < views.size(); ++i) {
        views[i]->move(0, y);
        views[i]->update();
        y += views[i]->height();
    }
}

double PimDayContainerView::viewHeight(qsizetype index) const {
    return entryViews()[index]->height();
}

QList<std::pair<qsizetype, qsizetype>> PimDayContainerView::pages() const {
    QList<std::pair<qsizetype, qsizetype>> result;
    const qsizetype count = entryViews().size();
    // Example: page height 700 and views 300 high give pages [0,2) and [2,3); a view taller than a
    // page still makes a page alone.
    for (qsizetype first = 0; first < count;) {
        double height = viewHeight(first);
        qsizetype end = first + 1;
        while (end < count && height + viewHeight(end) <= pageSize().height())
            height += viewHeight(end++);
        result.append({first, end});
        first = end;
    }
    return result;
}

PimPageRange PimDayContainerView::knowsPageRange(const QPageLayout& layout, double scale) {
    setPageSize(layout, scale);
    if (entryViews().isEmpty())
        layoutContainer();
    if (entryViews().isEmpty())
        return {1, 0};
    setNeedsEntryLayout(true);
    PimScrollState vertical;
    PimScrollState horizontal;
    scrollTo(vertical, horizontal);
    const PimBaseEntryView* last = entryViews().last();
    // The container spans the page width and reaches down to the last view's bottom edge.
    setGeometry(0, 0, int(pageSize().width()), last->geometry().bottom() + 1);
    return {1, int(pages().size())};
}

QRectF PimDayContainerView::rectForPage(int page) const {
    const QList<std::pair<qsizetype, qsizetype>> spans = pages();
    double y = 0;
    // With the pages above, page 2 gives y 600 and height 300.
    for (qsizetype i = 0; i < spans.size(); ++i) {
        double height = 0;
        for (qsizetype v = spans[i].first; v < spans[i].second; ++v)
            height += viewHeight(v);
        if (i + 1 == page)
            return QRectF(0, y, pageSize().width(), height);
        y += height;
    }
    return QRectF(0, y, pageSize().width(), 0);
}
