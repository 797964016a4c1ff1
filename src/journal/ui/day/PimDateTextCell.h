// The cell of a day's Date field: it shows the year, the month's name and the
// day with the weekday at the right on screen, all on one short line on
// paper, and hands the field editor the day as numbers.
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <utility>

class QPainter;

class PimDateTextCell {
public:
    int32_t dayIndex() const { return m_dayIndex; }
    // Takes the day and renews the cell's text.
    void setDayIndex(int32_t dayIndex);
    // The text the field editor shows: "month/day/year", or "day/month/year"
    // with the British date preference. The argument is not used: the cell
    // always shows its own day.
    void setStringValue(const QString& ignored);
    const QString& stringValue() const { return m_stringValue; }

    // The cell sits on a dark fill and draws white text.
    bool darkBackground() const { return m_darkBackground; }
    void setDarkBackground(bool dark) { m_darkBackground = dark; }
    // The cell draws for print, with short names on one line.
    bool printing() const { return m_printing; }
    void setPrinting(bool printing) { m_printing = printing; }
    const QFont& font() const { return m_font; }
    void setFont(const QFont& font) { m_font = font; }

    // The line the cell draws: "2024 January 15" on screen (the weekday is
    // drawn apart, at the right), "2024 Jan 15  Mon" when printing.
    QString dateText() const;
    QString weekdayText() const;

    // On screen, the date and the weekday as drawn in a frame `width` wide:
    // in full when both fit with a blank between them, else the weekday
    // short ("Wed"), then the month short too, then the date cut at its end.
    std::pair<QString, QString> screenTexts(double width) const;

    void drawInteriorWithFrame(QPainter& painter, const QRectF& frame) const;

private:
    QString dateText(bool shortMonth) const;

    int32_t m_dayIndex = 0;
    bool m_darkBackground = false;
    bool m_printing = false;
    QFont m_font;
    QString m_stringValue;
};
