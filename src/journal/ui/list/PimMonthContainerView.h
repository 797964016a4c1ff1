// The container of the month modes: month columns of one common width side
// by side, 3 points apart, scrolled a column at a time. Only the columns in
// sight have views. Dragging the gutter right of a column sets the common
// width (200 to 500 points), which is kept in the settings.
#pragma once

#include "list/PimBaseContainerView.h"

#include <QCursor>

#include <cstdint>

class PimMonthContainerView : public PimBaseContainerView {
    Q_OBJECT
public:
    explicit PimMonthContainerView(QWidget* parent = nullptr);

    static constexpr double kGutterWidth = 3;
    static constexpr double kMinimumWidth = 200;
    static constexpr double kMaximumWidth = 500;

    // Horizontal: the shown months, and how many columns fit. Vertical: none.
    void getBounds(PimScrollState& vertical, PimScrollState& horizontal) override;
    // Places the columns from the horizontal position at the left edge.
    void scrollTo(PimScrollState& vertical, PimScrollState& horizontal) override;
    PimBaseEntryView* createEntryView() override;

    // The cursor over the gutters for a column width: it points only right
    // at the least width, only left at the greatest, both ways between.
    static const QCursor& gutterCursor(double width);
    // The column whose right-hand gutter is being dragged, -1 when none.
    int64_t resizingEntry() const { return m_resizingEntry; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Gives the columns in sight from `first` their views and places them.
    void placeColumns(uint64_t first);
    // Whether x lies in one of the gutters in sight.
    bool overGutter(double x) const;
    void dragTo(double x);

    uint64_t m_first = 0;
    int64_t m_resizingEntry = -1;
    double m_resizingOffset = 0;
};
