// The container of the day modes: one day view per shown day, stacked from
// top to bottom, the views before the first shown one stacked upwards out of
// sight. It counts the day views that fit, and cuts the shown days into
// printed pages without splitting a day that fits on a page.
#pragma once

#include "PimBaseContainerView.h"

#include <QRectF>

#include <cstdint>

class PimDayView;

// Pages to print: the first page's number and how many there are.
struct PimPageRange {
    int first = 1;
    int count = 0;
};

class PimDayContainerView : public PimBaseContainerView {
    Q_OBJECT
public:
    explicit PimDayContainerView(QWidget* parent = nullptr);

    // Vertical: the shown days, and how many fit from the current position.
    // Horizontal: the date scroller's positions for the view mode, with one
    // visible.
    void getBounds(PimScrollState& vertical, PimScrollState& horizontal) override;
    void scrollTo(PimScrollState& vertical, PimScrollState& horizontal) override;
    PimBaseEntryView* createEntryView() override;

    // The first day view showing `dayIndex`, or null.
    PimDayView* dayViewForDayIndex(int32_t dayIndex) const;
    // Stacks the day views from the vertical position `first`.
    void setEntryPositions(uint64_t first);

    // Lays every day out at the page width of `layout` and `scale` and
    // answers the pages they make: each page takes whole days while they fit,
    // and at least one, so a day taller than a page is cut.
    PimPageRange knowsPageRange(const QPageLayout& layout, double scale);
    // The part of the container printed on page `page` (1-based); empty
    // height beyond the last page.
    QRectF rectForPage(int page) const;

private:
    // The day views' index ranges of the pages, from their heights.
    QList<std::pair<qsizetype, qsizetype>> pages() const;
    double viewHeight(qsizetype index) const;

    uint64_t m_firstPosition = 0;
};
