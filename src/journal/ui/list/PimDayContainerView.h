// The container of the day modes: a day view for each shown day in and next
// to the visible area, stacked from top to bottom, the day before the first
// shown one just above it out of sight. It counts the days that fit, and for
// paper lays every shown day out as data, cuts the days into printed pages
// without splitting a day that fits on a page, and draws the pages itself.
#pragma once

#include "list/PimBaseContainerView.h"

#include <QList>
#include <QRectF>

#include <cstdint>
#include <optional>

class PimDayView;

// Pages to print: the first page's number and how many there are.
struct PimPageRange {
    int first = 1;
    int count = 0;
};

// A shown day laid out for paper: where it starts, how tall it is, and where
// inside it (between rows, between lines of text) a page may end.
struct PimPrintedDay {
    int32_t day = 0;
    int y = 0;
    int height = 0;
    QList<int> breaks;     // where its rows but the first begin
    QList<int> lineBreaks; // between two lines of a cell's text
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

    // The first day view in use showing `dayIndex`, or null.
    PimDayView* dayViewForDayIndex(int32_t dayIndex) const;
    // Stacks the day views in use from the vertical position `first`, with
    // the mark of a current day without an entry where it would stand.
    void setEntryPositions(uint64_t first);
    // The mark's band in the container, while it is in sight.
    std::optional<QRectF> missingDayMark() const { return m_mark; }

    // Lays every shown day out at the page width of `layout` and `scale`
    // and answers the pages they make: each page takes whole days while they
    // fit; a day that does not fit goes on over the next pages, each page
    // ending after the last of its rows or lines of text that fits there. A
    // day starts a new page only when its first row does not fit.
    PimPageRange knowsPageRange(const QPageLayout& layout, double scale);
    // The part of the container printed on page `page` (1-based); empty
    // height beyond the last page.
    QRectF rectForPage(int page) const;
    // The shown days as the last knowsPageRange laid them out, top to bottom.
    const QList<PimPrintedDay>& printedDays() const { return m_printedDays; }
    // The day view that draws the printed day at `index`, laid out for it.
    const PimDayView* printedDayView(qsizetype index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The pages' top and bottom edges in the container, from the days' heights.
    QList<std::pair<int, int>> pages() const;
    // The one hidden day view that lays out and draws every printed day.
    PimDayView& printView();

    // The display position the mark stands before, from the controller.
    std::optional<uint64_t> markPlace() const;

    QList<PimPrintedDay> m_printedDays;
    PimDayView* m_printView = nullptr;
    std::optional<QRectF> m_mark;
};
