// A month column of the month modes: a banner with the month and year, then
// one row per day with its number, weekday, a check mark for a Fun value, the
// Flags text and the day's main event. Days that continue an event (the
// ditto mark in Flags) are shaded together with the day the event began. A
// click released on the day it pressed opens that day in the day views.
// From the keyboard a day of the column has the focus (framed): Up and Down
// move it by a day, on into the neighbouring columns at the month's ends,
// Left and Right to the same day of the column beside; Return opens it.
#pragma once

#include "list/PimBaseEntryView.h"

#include <QFont>
#include <QRectF>

#include <array>
#include <cstdint>

class QPainter;

class PimMonthView : public PimBaseEntryView {
    Q_OBJECT
public:
    explicit PimMonthView(QWidget* parent = nullptr);

    // The measures of a column, taken from the current fonts at each drawing.
    struct Metrics {
        double bannerHeight = 0; // H
        double rowPitch = 0;     // P
        double digitWidth = 0;   // dw
        double weekdayWidth = 0; // ww
        // Width of the band that shades the days of a multi-day event.
        double shadingWidth() const;
        // Row of day `day` (1-based) in a column `width` wide.
        QRectF rowRect(int day, double width) const;
    };
    static Metrics metrics();
    // The banner colour of the light or dark appearance.
    static QColor bannerColor(bool dark);

    // The day under `point` and its row, or 0 when there is none.
    int32_t dayForPoint(const QPointF& point, QRectF* row = nullptr) const;
    int32_t highlightDayIndex() const { return m_highlightDayIndex; }
    bool highlighted() const { return m_highlighted; }

    // The day with the keyboard focus in this column: the one chosen last
    // while it is in the column's month, else the month's first day.
    int32_t focusedDay() const;
    // Gives `day` (a day of the column's month) the focus, and the column
    // the keyboard.
    void focusDay(int32_t day);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // What drawing a day needs to know about its month. Flags index by day,
    // 1 to 32, and hold whether the day's Flags carry the ditto mark.
    struct DayInfo {
        Metrics metrics;
        QFont font;
        QFont boldFont;
        std::array<bool, 33> flags{};
        bool darkShading = false;
    };
    void drawDay(QPainter& painter, int day, const QRectF& row, double textTop,
                 const DayInfo& info) const;
    void setHighlighted(bool highlighted);

    int32_t m_focusDay = 0;
    int32_t m_highlightDayIndex = 0;
    bool m_highlighted = false;
    QRectF m_highlightRect;
};
