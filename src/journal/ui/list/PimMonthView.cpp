/*
 * Draws one month column and handles its mouse and keyboard input. paintEvent takes the metrics
 * from the current fonts on each paint, fills the banner and the area below the last day, gathers
 * each day's ditto mark into a DayInfo, shades runs of continuing days together with the day
 * before them, then lets drawDay draw each row inside the dirty area and frames the focused day.
 * Press, move and release track the pressed day in m_highlightDayIndex and whether the pointer is
 * still over it in m_highlighted, and a release over it calls addEntryForDay. Keys move m_focusDay
 * through focusDay inside the month and hand off to the enclosing PimScrollView at the month's
 * ends.
 */
#include "list/PimMonthView.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "Kolor.h"
#include "MKKernel.h"
#include "PimDateEntry.h"
#include "PimFields.h"
#include "PimPrefController.h"
#include "list/PimDayListSource.h"
#include "list/PimMonthAccessible.h"
#include "list/PimScrollView.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace {

// The ditto mark: the day continues the previous day's event.
constexpr QChar kDitto = u'"';
// A day to be shown on the date background colour.
constexpr QChar kStar = u'*';

// A day with no entry, or with no Flags field, counts as not continuing.
bool hasDitto(int32_t day) {
    const PimDateEntry* entry = dateEntries().findDay(day);
    if (!entry)
        return false;
    const std::optional<QString> flags = entry->fieldValue(kFieldFlags);
    return flags && flags->contains(kDitto);
}

// The platform's grey, drawn between rows and in the gutters.
QColor gridColor() {
    return QColor(128, 128, 128);
}

} // namespace

PimMonthView::PimMonthView(QWidget* parent) : PimBaseEntryView(parent) {
    // paintEvent fills the whole dirty area with the Base colour first, so Qt need not clear the
    // widget before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

int32_t PimMonthView::focusedDay() const {
    // Day indexes are built as year*10000 + month*100 + day, as PimScrollView::dayForPosition
    // builds them, so this gives the month's first day: 20240315 - 15 + 1 = 20240301.
    const int32_t first = dayIndex() - DayOfDayIndex(dayIndex()) + 1;
    // A day dividing by 100 to the same value lies in the same year and month; m_focusDay starts
    // at 0, which never matches, so a column that never had a focused day gives its first day.
    return m_focusDay / 100 == dayIndex() / 100 && m_focusDay >= first ? m_focusDay : first;
}

void PimMonthView::focusDay(int32_t day) {
    // Days of other months are ignored, so a caller can pass any index without moving the frame
    // out of the column.
    if (day / 100 != dayIndex() / 100)
        return;
    m_focusDay = day;
    update();
    // When the column already has the focus, the new day is announced now; otherwise setFocus
    // leads to focusInEvent, which announces it.
    if (hasFocus())
        AnnounceFocusedDay(this);
    else
        setFocus(Qt::OtherFocusReason);
}

void PimMonthView::focusInEvent(QFocusEvent* event) {
    PimBaseEntryView::focusInEvent(event);
    update();
    // Qt tells of the column once this returns; the day comes after it, so
    // that a reader ends on the day.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus())
            AnnounceFocusedDay(this);
    });
}

void PimMonthView::focusOutEvent(QFocusEvent* event) {
    PimBaseEntryView::focusOutEvent(event);
    update();
}

void PimMonthView::keyPressEvent(QKeyEvent* event) {
    const int32_t day = focusedDay();
    const int number = DayOfDayIndex(day);
    // Up and Down move a day, on into the column before or after at the
    // month's ends; Left and Right move to the same day of the column beside.
    int step = 0;
    // reaches is the day number to land on in the neighbouring column: the same number for Left
    // and Right, 0 for the neighbour's last day and 1 for its first.
    int reaches = number;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (windowController())
            windowController()->addEntryForDay(day);
        return;
    case Qt::Key_Up:
        if (number > 1) {
            // Within a month, day indexes are consecutive, so subtracting 1 gives the day above.
            focusDay(day - 1);
            return;
        }
        step = -1;
        reaches = 0;
        break;
    case Qt::Key_Down:
        if (number < LastDayOfMonth(day)) {
            focusDay(day + 1);
            return;
        }
        step = 1;
        reaches = 1;
        break;
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    default:
        PimBaseEntryView::keyPressEvent(event);
        return;
    }
    event->accept();
    // The column may be nested several widgets deep, so the ancestors are searched for the list;
    // with none, the key is accepted and does nothing.
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
        if (auto* list = qobject_cast<PimScrollView*>(above)) {
            list->focusNeighbourColumn(this, step, reaches);
            return;
        }
    }
}

double PimMonthView::Metrics::shadingWidth() const {
    // The band covers the number and the weekday, reaching half a digit past the weekday's start
    // at 3*dw+8 plus ww. With dw 7 and ww 24 it is floor(24.5) + 8 + 24 = 56 points.
    return std::floor(3.5 * digitWidth) + 8 + weekdayWidth;
}

QRectF PimMonthView::Metrics::rowRect(int day, double width) const {
    // The height stops one point short of the pitch, so the grid line drawn under each row is not
    // covered.
    return QRectF(0, bannerHeight + (day - 1) * rowPitch, width, rowPitch - 1);
}

PimMonthView::Metrics PimMonthView::metrics() {
    const QFontMetricsF font(PimPrefController::sharedInstance().font());
    Metrics m;
    m.bannerHeight = g_systemLineHeight + 4;
    m.rowPitch = g_lineHeight + 4;
    // Widths are rounded to the nearest whole point so that the column positions in drawDay fall
    // on whole points.
    m.digitWidth = std::floor(font.horizontalAdvance(QStringLiteral("8")) + 0.5);
    m.weekdayWidth = std::floor(font.horizontalAdvance(QStringLiteral("Wed")) + 0.5);
    return m;
}

QColor PimMonthView::bannerColor(bool dark) {
    static const QColor light(208, 208, 255);
    static const QColor darkBanner(10, 10, 102);
    return dark ? darkBanner : light;
}

int32_t PimMonthView::dayForPoint(const QPointF& point, QRectF* row) const {
    const Metrics m = metrics();
    if (!QRectF(rect()).contains(point) || point.y() < m.bannerHeight)
        return 0;
    // With a banner of 20 and a pitch of 18, y = 57 gives (57-20)/18 = 2, the third day; a row
    // includes its grid line.
    const int r = int((point.y() - m.bannerHeight) / m.rowPitch);
    // Points in the filled area below the last day give no day.
    if (r >= LastDayOfMonth(dayIndex()))
        return 0;
    if (row)
        *row = m.rowRect(r + 1, width());
    return dayIndex() - DayOfDayIndex(dayIndex()) + r + 1;
}

void PimMonthView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRectF dirty(event->rect());
    const QRectF bounds(rect());
    painter.fillRect(dirty, palette().color(QPalette::Base));

    DayInfo info;
    info.metrics = metrics();
    const Metrics& m = info.metrics;
    info.font = PimPrefController::sharedInstance().font();
    info.boldFont = info.font;
    info.boldFont.setBold(true);
    const int32_t day = dayIndex();
    const int last = LastDayOfMonth(day);
    const int32_t firstOfMonth = day - DayOfDayIndex(day) + 1;
    const QColor banner = bannerColor(g_darkMode);

    QPainterPath lines;
    const QRectF bannerRect(bounds.x(), bounds.y(), bounds.width(), m.bannerHeight);
    if (bannerRect.intersects(dirty)) {
        painter.fillRect(bannerRect, banner);
        // The line under the banner joins the path only when the banner is repainted.
        lines.moveTo(0, m.bannerHeight - 0.5);
        lines.lineTo(bounds.width(), m.bannerHeight - 0.5);
        const QString name = monthName(MonthOfDayIndex(day));
        QFont title = g_systemFont;
        title.setBold(true);
        painter.setFont(title);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(bannerRect, Qt::AlignCenter,
                         QStringLiteral("%1 %2").arg(name).arg(YearOfDayIndex(day)));
    }
    const double rowsBottom = m.bannerHeight + last * m.rowPitch;
    const QRectF below(bounds.x(), rowsBottom, bounds.width(), bounds.height() - rowsBottom);
    if (below.height() > 0 && below.intersects(dirty))
        painter.fillRect(below, banner);

    for (int d = 1; d <= last; ++d) {
        const double y = m.bannerHeight + d * m.rowPitch - 0.5;
        lines.moveTo(0, y);
        lines.lineTo(bounds.width(), y);
        // DayInfo's flags hold 33 entries, so drawDay can read flags[last + 1], which stays false.
        info.flags[size_t(d)] = hasDitto(firstOfMonth + d - 1);
    }
    painter.strokePath(lines, QPen(gridColor(), 1));

    // A last day without the mark is shaded alone when the next month's
    // first day continues it.
    const bool carry = !info.flags[size_t(last)] && hasDitto(AddToDayIndex(firstOfMonth, 0, 1, 0));
    const QColor shading = PimPrefController::sharedInstance().multiDayColor();
    // Luminance from the 0.3/0.59/0.11 weights; drawDay uses it to pick a grey that shows on the
    // shading.
    info.darkShading =
        0.3 * shading.red() / 255 + 0.59 * shading.green() / 255 + 0.11 * shading.blue() / 255 <
        0.5;
    for (int d = 1; d <= last;) {
        QRectF band;
        int next = d + 1;
        if (info.flags[size_t(d)]) {
            // k counts the run of continuing days from d; the loop then goes on after the run.
            int k = 0;
            while (d + k <= last && info.flags[size_t(d + k)])
                ++k;
            next = d + k;
            band =
                QRectF(0, m.bannerHeight + (d - 1) * m.rowPitch, m.shadingWidth(), k * m.rowPitch);
            // The band reaches up to the day the event began, but not into the banner.
            if (d != 1)
                band.adjust(0, -m.rowPitch, 0, 0);
        } else if (d == last && carry) {
            band = QRectF(0, m.bannerHeight + (d - 1) * m.rowPitch, m.shadingWidth(), m.rowPitch);
        }
        if (!band.isEmpty() && band.intersects(dirty))
            painter.fillRect(band.adjusted(0, 0, 0, -1), shading);
        d = next;
    }

    for (int d = 1; d <= last; ++d) {
        const QRectF row = m.rowRect(d, bounds.width());
        if (row.intersects(dirty))
            drawDay(painter, d, row, m.bannerHeight + 1 + (d - 1) * m.rowPitch, info);
    }
    if (hasFocus()) {
        // The day with the keyboard, framed in the highlight colour.
        const QRectF row = m.rowRect(DayOfDayIndex(focusedDay()), bounds.width());
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        // The 2-point pen is inset by one point so the frame stays inside the row.
        painter.drawRect(row.adjusted(1, 1, -1, -1));
    }
}

void PimMonthView::drawDay(QPainter& painter, int day, const QRectF& row, double textTop,
                           const DayInfo& info) const {
    const Metrics& m = info.metrics;
    const int32_t index = dayIndex() - DayOfDayIndex(dayIndex()) + day;
    const PimDateEntry* entry = dateEntries().findDay(index);
    // Days without an entry are drawn in a fixed light grey.
    QColor color = entry ? palette().color(QPalette::Text) : QColor(170, 170, 170);
    QString flags = entry ? entry->fieldValue(kFieldFlags).value_or(QString()) : QString();

    // A pressed day still under the pointer shows the highlight, which takes the place of the
    // star's background.
    if (index == m_highlightDayIndex && m_highlighted) {
        painter.fillRect(row, palette().color(QPalette::Highlight));
    } else if (flags.contains(kStar)) {
        flags.remove(kStar);
        painter.fillRect(row.adjusted(0, 0, 0, -1),
                         PimPrefController::sharedInstance().dateBackColor());
    }
    // flags[day] covers a continuing day and flags[day + 1] covers the day that starts a run, so
    // these are the rows the bands shade within the month.
    if (info.flags[size_t(day)] || info.flags[size_t(day + 1)])
        color = GrayColor(info.darkShading ? 1 : 7);

    const QFontMetricsF font(info.font);
    const double baseline = textTop + font.ascent();
    painter.setFont(info.font);
    painter.setPen(color);
    const QString number = QString::number(day);
    // The number is right-aligned on 2*dw+8: with dw 7, "15" 14 points wide starts at 22 - 14 = 8.
    painter.drawText(
        QPointF(2 * m.digitWidth + 8 - std::floor(font.horizontalAdvance(number)), baseline),
        number);
    const int weekday = (WeekdayStartMonth(dayIndex()) + day - 1) % 7;
    painter.drawText(QPointF(3 * m.digitWidth + 8, baseline), shortWeekdayName(weekday));

    double x = 4 * m.digitWidth + 8 + m.weekdayWidth;
    if (entry && entry->fieldValue(kFieldFun)) {
        painter.drawText(QPointF(x, baseline), g_checkmark);
        x += font.horizontalAdvance(g_checkmark);
    }
    flags.remove(kDitto);
    // The Flags stop short of the event's column, shortened with an
    // ellipsis as the day view shortens what does not fit.
    const double left = 8 * m.digitWidth + 8 + m.weekdayWidth;
    // With dw 7 and ww 24, left is 8*7 + 8 + 24 = 88, and the Flags get whatever space remains
    // from x up to 86.
    const double room = left - 2 - x;
    if (!flags.isEmpty() && room > 0) {
        painter.save();
        painter.setClipRect(QRectF(x, row.top(), room, row.height()));
        painter.drawText(QPointF(x, baseline), font.elidedText(flags, Qt::ElideRight, room));
        painter.restore();
    }

    if (!entry)
        return;
    QFont eventFont = info.font;
    // The event shown is the first non-empty one of Special Events, Milestones and Anniversaries;
    // only Anniversaries use the bold font.
    std::optional<QString> text = entry->fieldValue(kFieldSpecialEvents);
    if (!text || text->isEmpty())
        text = entry->fieldValue(kFieldMilestones);
    if (!text || text->isEmpty()) {
        text = entry->fieldValue(kFieldAnniversaries);
        eventFont = info.boldFont;
    }
    if (!text || text->isEmpty())
        return;
    const QRectF box(left, textTop, width() - left, g_lineHeight + 1);
    painter.setFont(eventFont);
    painter.setPen(palette().color(QPalette::Text));
    const QFontMetricsF eventMetrics(eventFont);
    painter.drawText(QPointF(left, textTop + eventMetrics.ascent()),
                     eventMetrics.elidedText(*text, Qt::ElideRight, box.width()));
}

void PimMonthView::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    // Only the pressed day's row is repainted.
    update(m_highlightRect.toAlignedRect());
}

void PimMonthView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // m_highlightRect receives the row, so later highlight changes repaint only that row.
    m_highlightDayIndex = dayForPoint(event->position(), &m_highlightRect);
    if (m_highlightDayIndex != 0)
        setHighlighted(true);
}

void PimMonthView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (m_highlightDayIndex == 0)
        return;
    // The highlight turns off while the pointer is off the pressed day and on again when it
    // returns.
    const bool over = dayForPoint(event->position()) == m_highlightDayIndex;
    if (over != m_highlighted)
        setHighlighted(over);
}

void PimMonthView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (m_highlightDayIndex == 0)
        return;
    const int32_t day = m_highlightDayIndex;
    // The day opens only if the button is released over the pressed day.
    const bool open = m_highlighted;
    m_highlightDayIndex = 0;
    setHighlighted(false);
    if (open && windowController())
        windowController()->addEntryForDay(day);
}

void PimMonthView::leaveEvent(QEvent* event) {
    PimBaseEntryView::leaveEvent(event);
    // m_highlightDayIndex is kept, so a move back over the day highlights it again.
    if (m_highlightDayIndex != 0 && m_highlighted)
        setHighlighted(false);
}
