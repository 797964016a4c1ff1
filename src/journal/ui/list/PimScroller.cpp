/*
 * Draws and drives the date scroller. layoutScroller turns the widget's size, the first and last
 * journal entries, the view mode and the current day into divisions, a title area at the left and
 * a current-day mark. Painting and mouse presses both call it first, so they never work from a
 * stale layout. dayIndexForPoint maps a point back to a day through those same divisions, and
 * scrollToDay turns that day into a horizontal position of the list, which in month modes is the
 * index of its column. m_tracking ties a press on a division to the drags that follow it until
 * release.
 */
#include "list/PimScroller.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "FormatString.h"
#include "JournalState.h"
#include "Kolor.h"
#include "MKKernel.h"
#include "MKStrings.h"
#include "NotificationCenter.h"
#include "PimDateEntry.h"
#include "PimFields.h"
#include "PimNotifications.h"
#include "PimViewModes.h"
#include "list/PimDayListSource.h"
#include "list/PimScrollView.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The title area's width when the divisions leave nothing over.
constexpr double kTitleWidth = 100.0;


// floor(width ÷ count) in single precision.
double floorShare(double width, double count) {
    return double(std::floor(float(width) / float(count)));
}

// Gives the full year when it fits the division with a pixel to spare; otherwise gives an
// apostrophe and the year's last two digits, so 2019 becomes '19 in a narrow division.
QString yearLabel(int32_t year, double divisionWidth) {
    const QString label = numberString(year);
    if (QFontMetricsF(g_smallSystemFont).horizontalAdvance(label) > divisionWidth - 1)
        return FormatString(u"'%02d", {year % 100});
    return label;
}

} // namespace

// The scroller never takes the keyboard focus, and it paints every pixel of its area itself, so Qt
// need not clear the background first.
PimScroller::PimScroller(PimScrollView* list) : QScrollBar(Qt::Horizontal, list), m_list(list) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // While a screen reader listens, the scroll bar's own construction
    // announces its range and so makes a plain scroll bar's interface; the
    // scroller's own (a date slider) takes its place.
    if (QAccessible::isActive()) {
        QAccessibleInterface* early = QAccessible::queryAccessibleInterface(this);
        // Only an interface that is not a slider is dropped, so an interface that is already the
        // scroller's own is kept.
        if (early && early->role() != QAccessible::Slider)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(early));
    }
}

double PimScroller::knobProportion() const {
    if (!isEnabled())
        return 0;
    // Example: minimum 0, maximum 90 and page step 10 give 100 positions, of which 10 are shown at
    // once, a proportion of 0.1.
    const double positions = double(maximum() - minimum()) + pageStep();
    return positions > 0 ? pageStep() / positions : 0;
}

void PimScroller::layoutScroller() {
    const QRectF b(rect());
    const double w = b.width() - kTitleWidth;
    // Clearing first means that an unknown mode, or a month or year mode with no entries, leaves
    // no divisions, a zero minor width and no current-day mark.
    m_divisions.clear();
    m_minorWidth = 0;
    m_currentRect = QRectF();

    const DateEntryList& entries = dateEntries();
    // With no entries both ends are 0; the modes that use them stop before reading them.
    const int32_t first = entries.isEmpty() ? 0 : entries.at(0).dayIndex();
    const int32_t last = entries.isEmpty() ? 0 : entries.at(entries.count() - 1).dayIndex();
    const int32_t currentYear = YearOfDayIndex(g_dayIndex);
    const int32_t currentMonth = MonthOfDayIndex(g_dayIndex);
    // Divisions are laid out from x 0 and moved right at the end, so that
    // they finish at the right edge; the current-day mark moves with them.
    double x = 0;
    const auto add = [&](double width, uint64_t count, const QString& label) {
        m_divisions.append({QRectF(x, b.y(), width, b.height()), count, label});
        x += width;
    };

    switch (g_viewMode) {
    case kViewMonth:
    case kViewAllMonths: {
        if (entries.isEmpty())
            break;
        const int32_t months = MonthsBetweenDays(first, last);
        // Every month gets the same whole-pixel width, never less than 1.
        m_minorWidth = std::max(1.0, floorShare(w, months));
        const int32_t firstYear = YearOfDayIndex(first);
        const int32_t lastYear = YearOfDayIndex(last);
        for (int32_t year = firstYear; year <= lastYear; ++year) {
            const int32_t from = year == firstYear ? MonthOfDayIndex(first) : 1;
            const int32_t to = year == lastYear ? MonthOfDayIndex(last) : 12;
            const int32_t count = to - from + 1;
            const double width = count * m_minorWidth;
            // Only the year that holds the current month gets the mark. In all-months mode the
            // mark is as wide as the share of months shown at once: 120 months, a proportion of
            // 0.1 and a minor width of 3 give 36 pixels. Otherwise it is one month wide.
            if (year == currentYear && currentMonth >= from && currentMonth <= to) {
                const double markWidth = g_viewMode == kViewAllMonths
                                             ? knobProportion() * months * m_minorWidth
                                             : m_minorWidth;
                m_currentRect =
                    QRectF(x + (currentMonth - from) * m_minorWidth, b.y(), markWidth, b.height());
            }
            add(width, uint64_t(count), yearLabel(year, width));
        }
        break;
    }
    case kViewYear:
    case kViewMonthEveryYear: {
        if (entries.isEmpty())
            break;
        const int32_t firstYear = YearOfDayIndex(first);
        const int32_t years = YearOfDayIndex(last) - firstYear + 1;
        // Years carry no ticks, so each year division counts 0.
        m_minorWidth = floorShare(w, years);
        for (int32_t year = firstYear; year < firstYear + years; ++year) {
            if (year == currentYear)
                m_currentRect = QRectF(x, b.y(), m_minorWidth, b.height());
            add(m_minorWidth, 0, yearLabel(year, m_minorWidth));
        }
        break;
    }
    case kViewSameDay:
        // This mode ignores the entries and always lays out the twelve months in 366 day places.
        m_minorWidth = floorShare(w, 366);
        for (int32_t month = 1; month <= 12; ++month) {
            const int32_t days = daysInMonth[size_t(month)];
            if (month == currentMonth)
                m_currentRect = QRectF(x + (DayOfDayIndex(g_dayIndex) - 1) * m_minorWidth, b.y(),
                                       m_minorWidth, b.height());
            add(days * m_minorWidth, uint64_t(days), shortMonthName(month));
        }
        break;
    case kViewWeekday: {
        const double width = floorShare(w, 7);
        // Seven equal divisions without ticks; the mark covers the current day's weekday.
        const int32_t weekday = WeekdayOfDayIndex(g_dayIndex);
        for (int32_t day = 0; day < 7; ++day) {
            if (day == weekday)
                m_currentRect = QRectF(x, b.y(), width, b.height());
            add(width, 0, weekdayName(day));
        }
        break;
    }
    default:
        break;
    }

    // The whole-pixel shares leave a remainder, which widens the title area. Example: a width of
    // 500 gives w 400; weekdays then take floor(400 ÷ 7) = 57 each, so x ends at 399 and 1 is left
    // over. The title area becomes 101 wide, and the divisions run from 101 to 500.
    const double leftover = m_divisions.isEmpty() ? 0 : w - x;
    const double shift = b.x() + kTitleWidth + leftover;
    for (Division& division : m_divisions)
        division.rect.translate(shift, 0);
    if (!m_currentRect.isEmpty())
        m_currentRect = m_currentRect.translated(shift, 0).adjusted(-1, 1, 0, 0);
    m_indicatorRect = QRectF(b.x(), b.y(), kTitleWidth + leftover, b.height());
}

// A linear search finds the division under the point. A point outside every division gives 0; this
// includes points in the title area and points above or below the bar.
int32_t PimScroller::dayIndexForPoint(const QPointF& point) const {
    qsizetype index = 0;
    while (index < m_divisions.size() && !m_divisions[index].rect.contains(point))
        ++index;
    if (index == m_divisions.size())
        return 0;
    const QRectF r = m_divisions[index].rect;
    const int32_t i = int32_t(index);
    const DateEntryList& entries = dateEntries();
    const int32_t first = entries.isEmpty() ? 0 : entries.at(0).dayIndex();
    const int32_t firstYear = YearOfDayIndex(first);
    // The 1-based unit under the point. With a minor width of 3, a point 7 pixels into a division
    // is unit floor(7 ÷ 3 + 1) = 3.
    const auto unit = [&] { return int32_t(std::floor((point.x() - r.x()) / m_minorWidth + 1)); };
    switch (g_viewMode) {
    case kViewMonth:
    case kViewAllMonths: {
        // The first year's division begins at the first entry's month.
        const int32_t month = unit() + (i == 0 ? MonthOfDayIndex(first) - 1 : 0);
        // Days are built as year × 10000 + month × 100 + day, and the division index counts years
        // from the first entry's year. Example: with the first entry in April 2019, unit 2 of
        // division 0 gives month 5, so the day is 20190501.
        return (firstYear + i) * 10000 + month * 100 + 1;
    }
    case kViewYear:
        // A year division stands for January 1 of its year.
        return (firstYear + i) * 10000 + 101;
    case kViewSameDay: {
        // February always has 29 places; outside leap years the last one
        // stands for the month's last day.
        const int32_t month = YearOfDayIndex(g_dayIndex) * 10000 + (i + 1) * 100 + 1;
        // The division index picks the month in the current day's year. Example: February of a
        // non-leap year at unit 29 takes the month's last day, 28, so the result is the first of
        // the month less one plus 28.
        return month - 1 + std::min(unit(), LastDayOfMonth(month));
    }
    case kViewWeekday:
        // The current day moves by the gap between the division's weekday and its own, so the
        // result stays in the current day's week.
        return AddToDayIndex(g_dayIndex, 0, 0, i - WeekdayOfDayIndex(g_dayIndex));
    case kViewMonthEveryYear:
        // The first of the current day's month, in the division's year.
        return (firstYear + i) * 10000 + MonthOfDayIndex(g_dayIndex) * 100 + 1;
    default:
        return 0;
    }
}

void PimScroller::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    // Laying out on every paint keeps the divisions in step with the size, the entries and the
    // mode, with no separate resize step.
    layoutScroller();
    const QRectF b(rect());

    QLinearGradient gradient(m_indicatorRect.topLeft(), m_indicatorRect.bottomLeft());
    gradient.setColorAt(0, g_darkMode ? QColor(32, 32, 32) : QColor(161, 161, 161));
    gradient.setColorAt(1, g_darkMode ? QColor(80, 80, 80) : QColor(237, 237, 237));
    painter.fillRect(m_indicatorRect, gradient);

    const QFontMetricsF metrics(g_smallSystemFont);
    painter.setFont(g_smallSystemFont);
    painter.setPen(palette().color(QPalette::Text));
    if (const PimDayListSource* controller = m_list->windowController()) {
        const QString title = controller->viewModeString();
        // Centres the font's line height vertically, one pixel below exact centre.
        const double top = (b.height() - metrics.height() - 1) * 0.5 + 1;
        painter.drawText(QPointF(m_indicatorRect.x() + 6, top + metrics.ascent()), title);
    }

    painter.setPen(QPen(GrayColor(g_darkMode ? 4 : 3), 1));
    // The half-pixel offsets put the 1-pixel lines on whole pixels. The first line runs down the
    // title area's right edge, the second along the top.
    const double right = m_indicatorRect.right() - 0.5;
    painter.drawLine(QPointF(right, 0), QPointF(right, b.height()));
    painter.drawLine(QPointF(0, 0.5), QPointF(b.width(), 0.5));
    const double tickTop = std::floor(2 * b.height() / 3);
    for (qsizetype i = 0; i < m_divisions.size(); ++i) {
        const Division& division = m_divisions[i];
        // No separator is drawn after the last division, which ends at the widget's right edge.
        if (i + 1 < m_divisions.size())
            painter.drawLine(QPointF(division.rect.right() - 0.5, 0),
                             QPointF(division.rect.right() - 0.5, b.height()));
        // Ticks are skipped when a division has fewer than two units, or when units one pixel wide
        // would run together.
        if (division.count < 2 || m_minorWidth <= 1)
            continue;
        for (uint64_t k = 1; k < division.count; ++k) {
            // Ticks sit on the unit boundaries inside the division, count − 1 of them, in the
            // bottom third of the bar; a year of 12 months gets 11.
            const double tick = division.rect.x() + double(k) * m_minorWidth - 0.5;
            painter.drawLine(QPointF(tick, tickTop), QPointF(tick, b.height()));
        }
    }

    if (!m_currentRect.isEmpty())
        painter.fillRect(m_currentRect,
                         AccentColor(false, MakeKolor(255, 0, 0)).value_or(QColor(Qt::red)));

    painter.setPen(palette().color(QPalette::Text));
    for (const Division& division : m_divisions) {
        // A label is drawn only when it fits its division with 3 pixels to spare.
        if (metrics.horizontalAdvance(division.label) < division.rect.width() - 3)
            painter.drawText(QPointF(division.rect.x() + 2, 2 + metrics.ascent()), division.label);
    }
}

void PimScroller::scrollToDay(int32_t day) {
    // A 0 from a missed hit test does nothing.
    if (day == 0)
        return;
    int64_t position = int64_t(PositionForDay(g_viewMode, day));
    const PimDayListSource* controller = m_list->windowController();
    if (ShowingMonths(g_viewMode) && controller) {
        // The columns are only the months that have entries, in order: a
        // month without one goes to the next column after it.
        const QList<int32_t>& months = controller->dayIndexes();
        // partition_point needs the column days sorted and compares year and month only. Example:
        // with columns for March and May, a day in April gives column 1. A day after the last
        // month gives the column count.
        const auto column = std::partition_point(
            months.begin(), months.end(), [&](int32_t shown) { return shown / 100 < day / 100; });
        position = column - months.begin();
    }
    // Moves the list's horizontal position, the one this scroller stands for.
    m_list->scrollTo(position, false);
}

void PimScroller::mousePressEvent(QMouseEvent* event) {
    event->accept();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kNormalizeNotification));
    // Laying out again makes the hit test use the current divisions. With no divisions there is
    // nothing to hit.
    layoutScroller();
    if (m_divisions.isEmpty())
        return;
    const QPointF point = event->position();
    // A click on the title asks for a day to go to and starts no drag.
    if (m_indicatorRect.contains(point)) {
        if (PimDayListSource* controller = m_list->windowController())
            controller->gotoDay();
        return;
    }
    const int32_t day = dayIndexForPoint(point);
    if (day == 0)
        return;
    // Tracking starts only when the press lands on a division.
    m_tracking = true;
    scrollToDay(day);
}

void PimScroller::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!m_tracking)
        return;
    QPointF point = event->position();
    // A drag back over the title area counts as the first pixel of the first division, which
    // starts right after the title area. A drag past the right edge counts as the last pixel
    // column. A drag above or below the bar gives 0, which scrollToDay ignores.
    if (m_indicatorRect.contains(point))
        point.setX(m_indicatorRect.width() + 1);
    else if (point.x() >= width())
        point.setX(width() - 1);
    scrollToDay(dayIndexForPoint(point));
}

void PimScroller::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Any release ends the drag.
    m_tracking = false;
}

void PimScroller::contextMenuEvent(QContextMenuEvent* event) {
    // Accepting the event keeps QScrollBar's own context menu from opening.
    event->accept();
}
