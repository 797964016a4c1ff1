// The journal list: a container of entry views with a vertical scroller at
// the right and the date scroller along the bottom, scrolled in whole
// entries rather than points. Keys and both scrollers move it one entry or
// one page of entries at a time, the wheel as many entries as it turned;
// moving the date scroller in a day mode picks a new current day and shows
// its days.
#pragma once

#include "list/PimScrollState.h"

#include <QRectF>
#include <QWidget>

#include <cstdint>

class PimBaseContainerView;
class PimDayListSource;
class PimDayView;
class PimMonthView;
class QLabel;
class QScrollBar;

class PimScrollView : public QWidget {
    Q_OBJECT
public:
    explicit PimScrollView(QWidget* parent = nullptr);
    ~PimScrollView() override;

    // The controller the list takes its days, filter and find text from.
    PimDayListSource* windowController() const { return m_windowController; }
    void setWindowController(PimDayListSource* controller);

    PimBaseContainerView* containerView() const { return m_container; }
    const PimScrollState& verticalState() const { return m_vertical; }
    const PimScrollState& horizontalState() const { return m_horizontal; }
    QScrollBar* verticalScroller() const { return m_vertical.scroller; }
    QScrollBar* dateScroller() const { return m_horizontal.scroller; }

    // A line shown over the list in place of days, such as the result of a
    // search that matched none; an empty text hides it.
    void setEmptyMessage(const QString& message);
    // The line shown; empty while none is.
    QString emptyMessage() const;

    // Refills the container for the shown days and lays it out from the top.
    void layoutScrollView();
    // Measures the entries (laying each out again with `relayout`), updates
    // both scrollers and places the entries.
    void layoutEntries(bool relayout);
    // Moves the vertical or the horizontal position; see the source file.
    void scrollTo(int64_t position, bool vertical);

    uint64_t scrollLimit(bool vertical) const;
    uint64_t position(bool vertical) const;
    // The last entry that fits; one before the position when none does.
    int64_t lastVisible(bool vertical) const;
    bool showingMonths() const;

    // The container's area: the view less the scroller at the right and the
    // date scroller's band at the bottom.
    QRectF contentRect() const;
    // Scrolls so that `view`, when it is one of the list's day views, is shown.
    void ensureDayVisible(const PimDayView* view);
    // Scrolls so that the first shown day `day`, when there is one, is shown.
    void ensureDayIndexVisible(int32_t day);
    // In the month modes: gives the column beside `from` (step -1 the one
    // before, 1 the one after) the focus on day `dayNumber` of its month
    // (its last day when that is shorter, or when `dayNumber` is 0),
    // scrolling a column when that one is out of sight.
    void focusNeighbourColumn(const PimMonthView* from, int step, int dayNumber);
    // In the month modes: the current day takes the focus in its column
    // when that is in sight, else the first column in sight its own.
    void focusShownMonthDay();
    // Tells a reader where the keyboard is when it is in the list: the day,
    // or the day of a month column; nothing when it is elsewhere.
    void announceFocus();

    void moveUp();
    void moveDown();
    void moveLeft();
    void moveRight();
    void scrollLineUp();
    void scrollLineDown();
    void scrollPageUp();
    void scrollPageDown();
    void scrollToBeginningOfDocument();
    void scrollToEndOfDocument();

    // The width of the vertical scroller, the same for every list.
    static double scrollerWidth();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Outside the month views the current day takes the keyboard: it is the
    // one that shows where typing goes, its marked field.
    void focusInEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Rects {
        QRectF vertical;
        QRectF date;
        QRectF container;
    };
    Rects getRects() const;
    PimScrollState& state(bool vertical) { return vertical ? m_vertical : m_horizontal; }
    const PimScrollState& state(bool vertical) const {
        return vertical ? m_vertical : m_horizontal;
    }
    // Clamps and stores a position and updates its scroller.
    void scroll(PimScrollState& record, int64_t position);
    void setScroller(const PimScrollState& record);
    void layoutScrollers();
    void handleScroll(QScrollBar* sender, int action);
    void connectScroller(QScrollBar* scroller);
    void layoutEntriesNote(bool reset);
    void ensurePositionVisible(int64_t index);
    // After scrolling with the keys, a day with the keyboard that went out
    // of sight hands it to the nearest day in sight.
    void keepFocusInSight();
    // The day the date scroller's position stands for in a day mode.
    static int32_t dayForPosition(int32_t mode, uint64_t position);

    PimDayListSource* m_windowController = nullptr;
    PimBaseContainerView* m_container = nullptr;
    PimScrollState m_vertical;
    PimScrollState m_horizontal;
    QLabel* m_emptyMessage = nullptr;
    // The wheel's turn not yet moved, in eighths of a degree: less than a
    // notch, in the direction it last turned.
    double m_wheelUnits = 0;
};
