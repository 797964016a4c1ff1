/*
 * Turns one day, held as a day index, into text. It gives a numeric date string for the field
 * editor, a named date for drawing, and narrower variants when the frame is small. On screen the
 * date is drawn at the left and the weekday at the right of the same frame; for print it draws a
 * single line.
 */
#include "day/PimDateTextCell.h"

#include "DayIndex.h"
#include "Kolor.h"
#include "PimFields.h"
#include "PimPrefController.h"

#include <QFontMetricsF>
#include <QPainter>

// Changing the day rebuilds the string value at once, so stringValue() always matches dayIndex().
void PimDateTextCell::setDayIndex(int32_t dayIndex) {
    m_dayIndex = dayIndex;
    setStringValue(QString());
}

void PimDateTextCell::setStringValue(const QString&) {
    const int32_t year = YearOfDayIndex(m_dayIndex);
    const int32_t month = MonthOfDayIndex(m_dayIndex);
    const int32_t day = DayOfDayIndex(m_dayIndex);
    const bool british = PimPrefController::sharedInstance().britishDates();
    // The numbers are not padded: January 15, 2024 gives "1/15/2024", or "15/1/2024" with British
    // dates.
    m_stringValue =
        QStringLiteral("%1/%2/%3").arg(british ? day : month).arg(british ? month : day).arg(year);
}

QString PimDateTextCell::weekdayText() const {
    const int weekday = WeekdayOfDayIndex(m_dayIndex);
    return m_printing ? shortWeekdayName(weekday) : weekdayName(weekday);
}

QString PimDateTextCell::dateText() const {
    return dateText(m_printing);
}

QString PimDateTextCell::dateText(bool shortMonth) const {
    const int32_t month = MonthOfDayIndex(m_dayIndex);
    const QString name = shortMonth ? shortMonthName(month) : monthName(month);
    const QString text = QStringLiteral("%1 %2 %3")
                             .arg(YearOfDayIndex(m_dayIndex))
                             .arg(name)
                             .arg(DayOfDayIndex(m_dayIndex));
    return m_printing ? text + QStringLiteral("  ") + weekdayText() : text;
}

std::pair<QString, QString> PimDateTextCell::screenTexts(double width) const {
    const QFontMetricsF metrics(m_font);
    const double gap = metrics.horizontalAdvance(QLatin1Char(' '));
    QString date = dateText(false);
    QString weekday = weekdayText();
    const auto fits = [&] {
        return metrics.horizontalAdvance(date) + gap + metrics.horizontalAdvance(weekday) <= width;
    };
    // Narrower step by step: the short weekday, then the short month, then
    // the date cut at its end; the two never run into each other.
    if (!fits())
        weekday = weekday.left(3);
    if (!fits())
        date = dateText(true);
    // As a last step, the weekday is elided to the whole width first and the date gets whatever
    // room is left after the blank. If nothing is left the date is dropped, so the two texts
    // cannot overlap.
    if (!fits()) {
        weekday = metrics.elidedText(weekday, Qt::ElideRight, width);
        const double room = width - gap - metrics.horizontalAdvance(weekday);
        date = room > 0 ? metrics.elidedText(date, Qt::ElideRight, room) : QString();
    }
    return {date, weekday};
}

void PimDateTextCell::drawInteriorWithFrame(QPainter& painter, const QRectF& frame) const {
    // The painter is saved and restored so the font and pen set here do not carry over to the
    // caller's painter.
    painter.save();
    painter.setFont(m_font);
    painter.setPen(GrayColor(m_darkBackground ? 1 : 7));
    const int flags = Qt::AlignTop | Qt::TextSingleLine;
    if (m_printing) {
        painter.drawText(frame, flags | Qt::AlignLeft, dateText());
    } else {
        const auto [date, weekday] = screenTexts(frame.width());
        painter.drawText(frame, flags | Qt::AlignLeft, date);
        painter.drawText(frame, flags | Qt::AlignRight, weekday);
    }
    painter.restore();
}
