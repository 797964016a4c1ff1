// The date scroller along the bottom of the journal list. Instead of a knob
// it shows the journal's time span cut into labelled divisions that follow
// the view mode (years with month ticks, years, the months of a leap year
// with day ticks, or the weekdays), marks the current day and shows the
// title of the shown days at its left end. A click or drag on a division
// moves the list to the day there; a click on the title asks for a day to go to.
#pragma once

#include <QList>
#include <QRectF>
#include <QScrollBar>
#include <QString>

#include <cstdint>

class PimScrollView;

class PimScroller : public QScrollBar {
    Q_OBJECT
public:
    // One division: its rectangle, the minor units (months or days) it
    // holds, 0 when it has no ticks, and its label.
    struct Division {
        QRectF rect;
        uint64_t count = 0;
        QString label;
    };

    explicit PimScroller(PimScrollView* list);
    // The list the scroller moves.
    PimScrollView* list() const { return m_list; }

    // Rebuilds the divisions, the title area and the current-day mark from
    // the size, the journal's first and last entries, the view mode and the
    // current day.
    void layoutScroller();
    // The day a point stands for, or 0.
    int32_t dayIndexForPoint(const QPointF& point) const;

    const QList<Division>& divisions() const { return m_divisions; }
    double minorWidth() const { return m_minorWidth; }
    QRectF indicatorRect() const { return m_indicatorRect; }
    QRectF currentRect() const { return m_currentRect; }
    // The share of the positions the list shows at once; 0 when disabled.
    double knobProportion() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void scrollToDay(int32_t day);

    PimScrollView* m_list;
    double m_minorWidth = 0;
    QList<Division> m_divisions;
    QRectF m_indicatorRect;
    QRectF m_currentRect;
    bool m_tracking = false;
};
