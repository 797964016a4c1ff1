/*
 * Hosts the journal list: a container of day views or month columns, a vertical scroller on the
 * right and a date scroller along the bottom, all placed by getRects. The two PimScrollState
 * records count positions in whole entries. The container fills in their counts through getBounds,
 * scroll clamps a position, setScroller copies the record into its scroll bar without emitting
 * signals, and the container's scrollTo places the entries. In the day modes the date scroller's
 * position picks a new current day through dayForPosition, and the whole view is laid out again;
 * in the month modes it scrolls the columns. Keys, the wheel, scroller actions and layout
 * notifications all end in scrollTo or layoutEntries.
 */
#include "list/PimScrollView.h"

#include "DateEntryList.h"
#include "DayIndex.h"
#include "JournalState.h"
#include "NotificationCenter.h"
#include "PimNotifications.h"
#include "PimPrefController.h"
#include "PimViewModes.h"
#include "SystemBeep.h"
#include "day/PimDayView.h"
#include "list/PimDayContainerView.h"
#include "list/PimDayListSource.h"
#include "list/PimMonthAccessible.h"
#include "list/PimMonthContainerView.h"
#include "list/PimMonthView.h"
#include "list/PimScroller.h"
#include "views/MKScroller.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// The height of the date scroller's band.
constexpr double kDateScrollerHeight = 24.0;
// A wheel's notch in eighths of a degree, as wheel events count it.
constexpr double kWheelNotch = 120;

} // namespace

PimScrollView::PimScrollView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // StrongFocus lets the list take the keyboard, which focusInEvent then passes on to a day view
    // or a month column.
    setFocusPolicy(Qt::StrongFocus);
    // It hands the keyboard on to a day, but a reader walking the window
    // meets the list itself.
    setAccessibleName(tr("Days"));
    // Both scrollers are children of the list, so it deletes them; each record keeps only a
    // pointer.
    m_vertical.scroller = new MKScroller(Qt::Vertical, this);
    connectScroller(m_vertical.scroller);
    m_horizontal.scroller = new PimScroller(this);
    connectScroller(m_horizontal.scroller);
    m_emptyMessage = new QLabel(this);
    m_emptyMessage->setObjectName(QStringLiteral("emptyMessage"));
    m_emptyMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_emptyMessage->setWordWrap(true);
    m_emptyMessage->setContentsMargins(16, 24, 16, 0);
    // Clicks go through the message to the container underneath.
    m_emptyMessage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_emptyMessage->hide();
    // No window controller is set yet, so showingMonths is false and a day container is created.
    layoutScrollView();
    // The observer's closure captures this, which is why the destructor removes it.
    NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(kLayoutEntriesNotification), [this](const Notification& note) {
            layoutEntriesNote(note.userInfo.value(QString::fromLatin1(kLayoutResetKey)).toBool());
        });
}

PimScrollView::~PimScrollView() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

double PimScrollView::scrollerWidth() {
    // The extent is read once from the application style, on the first call, and kept for later
    // calls.
    static const double width = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return width;
}

void PimScrollView::setWindowController(PimDayListSource* controller) {
    m_windowController = controller;
    // Containers created later get the controller in layoutScrollView.
    if (m_container)
        m_container->setWindowController(controller);
}

void PimScrollView::connectScroller(QScrollBar* scroller) {
    // The filter sends wheel events over the scrollers to wheelEvent.
    scroller->installEventFilter(this);
    connect(scroller, &QAbstractSlider::actionTriggered, this,
            [this, scroller](int action) { handleScroll(scroller, action); });
}

bool PimScrollView::showingMonths() const {
    return m_windowController && m_windowController->showingMonths();
}

QRectF PimScrollView::contentRect() const {
    // Each side is clamped to 0 when the list is smaller than the scroller bands.
    return QRectF(0, 0, std::max(0.0, width() - scrollerWidth()),
                  std::max(0.0, height() - kDateScrollerHeight));
}

PimScrollView::Rects PimScrollView::getRects() const {
    const QRectF content = contentRect();
    // The vertical scroller sits right of the content, and the date band spans the full width
    // under both.
    return {QRectF(content.width(), 0, scrollerWidth(), content.height()),
            QRectF(0, content.height(), width(), kDateScrollerHeight), content};
}

void PimScrollView::layoutScrollView() {
    const bool months = showingMonths();
    // The container is replaced only when there is none or its kind does not match the mode.
    if (!m_container || (qobject_cast<PimMonthContainerView*>(m_container) != nullptr) != months) {
        // The old container may be handling the event that switched modes
        // (a click on a month's day), so it goes once that event is done.
        if (m_container) {
            m_container->hide();
            m_container->deleteLater();
        }
        if (months) {
            m_container = new PimMonthContainerView(this);
        } else {
            m_container = new PimDayContainerView(this);
            // A new day container starts at the date scroller position of the current day in the
            // current view mode.
            m_horizontal.currentPosition = PositionForDay(g_viewMode, g_dayIndex);
        }
        m_container->setWindowController(m_windowController);
        m_container->show();
    }
    m_container->setGeometry(contentRect().toRect());
    m_container->layoutContainer();
    // Each layout starts at the top; in the month modes the columns also start at 0.
    m_vertical.currentPosition = 0;
    if (months)
        m_horizontal.currentPosition = 0;
    layoutEntries(false);
}

void PimScrollView::layoutEntries(bool relayout) {
    // A relayout makes the container measure its entries again, not just place them.
    if (relayout)
        m_container->setNeedsEntryLayout(true);
    // getBounds must run first: the scrollers need its counts, and the container's scrollTo needs
    // positions that setScroller has already seen.
    m_container->getBounds(m_vertical, m_horizontal);
    layoutScrollers();
    m_container->scrollTo(m_vertical, m_horizontal);
}

void PimScrollView::setEmptyMessage(const QString& message) {
    m_emptyMessage->setText(message);
    m_emptyMessage->setVisible(!message.isEmpty());
    // The days that were there go; all of the list is drawn afresh.
    update();
    if (!message.isEmpty()) {
        // The message covers the content area and sits above the container.
        m_emptyMessage->setGeometry(contentRect().toRect());
        m_emptyMessage->raise();
    }
}

QString PimScrollView::emptyMessage() const {
    return m_emptyMessage->isVisible() ? m_emptyMessage->text() : QString();
}

void PimScrollView::layoutScrollers() {
    const Rects rects = getRects();
    m_vertical.scroller->setGeometry(rects.vertical.toRect());
    m_horizontal.scroller->setGeometry(rects.date.toRect());
    for (const PimScrollState* record : {&m_vertical, &m_horizontal}) {
        record->scroller->update();
        setScroller(*record);
    }
    m_container->setGeometry(rects.container.toRect());
    m_emptyMessage->setGeometry(rects.container.toRect());
    m_emptyMessage->raise();
}

void PimScrollView::setScroller(const PimScrollState& record) {
    QScrollBar* scroller = record.scroller;
    // Blocking signals keeps these changes from reaching the list's handlers.
    const QSignalBlocker blocker(scroller);
    const uint64_t visible = std::max<uint64_t>(record.visibleEntries, 1);
    // Nothing to scroll: the vertical scroller is disabled, while the date scroller stays enabled.
    if (record.currentPosition == 0 && record.maxPosition <= visible) {
        // The date scroller works with nothing to scroll as well: its title
        // asks for a day, its divisions go to theirs.
        scroller->setEnabled(&record == &m_horizontal);
        scroller->setRange(0, 0);
        scroller->setPageStep(0);
        scroller->setValue(0);
        return;
    }
    // Positions run from 0 to the last one that still fills the list; a
    // position beyond that (left over when entries went away) widens the range.
    const uint64_t limit = std::max(record.maxPosition > visible ? record.maxPosition - visible : 0,
                                    record.currentPosition);
    scroller->setEnabled(true);
    // QScrollBar takes int, so the values are clamped to INT_MAX.
    scroller->setRange(0, int(std::min<uint64_t>(limit, INT_MAX)));
    scroller->setPageStep(int(std::min<uint64_t>(visible, INT_MAX)));
    scroller->setValue(int(std::min<uint64_t>(record.currentPosition, INT_MAX)));
}

void PimScrollView::scroll(PimScrollState& record, int64_t position) {
    if (position < 0) {
        position = 0;
    } else {
        const int64_t limit =
            int64_t(record.maxPosition) - int64_t(std::max<uint64_t>(record.visibleEntries, 1));
        // The position is clamped to the last full page: with 30 entries and 7 visible it is at
        // most 23, and with 5 entries it is 0.
        position = std::min(position, std::max<int64_t>(limit, 0));
    }
    record.currentPosition = uint64_t(position);
    setScroller(record);
}

int32_t PimScrollView::dayForPosition(int32_t mode, uint64_t position) {
    const DateEntryList& entries = dateEntries();
    // With no entries, every mode gives today.
    if (entries.isEmpty())
        return TodayDayIndex();
    const int32_t first = entries.at(0).dayIndex();
    const int32_t year = YearOfDayIndex(first);
    const int64_t pos = int64_t(position);
    switch (mode) {
    case kViewMonth: {
        const int64_t months = MonthOfDayIndex(first) - 1 + pos;
        // Months count from the first entry's month: with a first entry of 20231105 and position
        // 3, months = 10 + 3 = 13, giving 20240201.
        return int32_t((year + months / 12) * 10000 + (months % 12 + 1) * 100 + 1);
    }
    case kViewYear:
        // With a first entry in 2023, position 2 gives 20250101.
        return int32_t((year + pos) * 10000 + 101);
    case kViewSameDay: {
        // The date in the current day's year, 29 February there as the
        // month's last day.
        int64_t day = pos + 1;
        int32_t month = 1;
        // The position is a day of the year. Month lengths from daysInMonth are subtracted until
        // the remainder fits its month, and the result is clamped to that month's last day in the
        // current year.
        while (month < 12 && day > daysInMonth[size_t(month)])
            day -= daysInMonth[size_t(month++)];
        const int32_t firstOfMonth = YearOfDayIndex(g_dayIndex) * 10000 + month * 100 + 1;
        return firstOfMonth - 1 + std::min(int32_t(day), LastDayOfMonth(firstOfMonth));
    }
    case kViewWeekday:
        // That weekday in the current day's week.
        return AddToDayIndex(g_dayIndex, 0, 0, int32_t(pos) - WeekdayOfDayIndex(g_dayIndex));
    default:
        return g_dayIndex;
    }
}

void PimScrollView::scrollTo(int64_t position, bool vertical) {
    scroll(state(vertical), position);
    // Vertical scrolling, and sideways scrolling in the month modes, only move the entries already
    // laid out.
    if (vertical || showingMonths()) {
        m_container->scrollTo(m_vertical, m_horizontal);
        update(contentRect().toRect());
        if (!vertical && m_windowController)
            m_windowController->monthsScrolledTo(
                m_container->dayAtPosition(m_horizontal.currentPosition));
        return;
    }
    // The current day changes only when the clamped position differs from the current day's own
    // position, so a scroll clamped back to that position keeps it.
    if (m_horizontal.currentPosition != PositionForDay(g_viewMode, g_dayIndex)) {
        g_dayIndex = dayForPosition(g_viewMode, m_horizontal.currentPosition);
        if (m_windowController) {
            m_windowController->selectDays();
            // A year or a month opens at its first shown day; a date keeps
            // its place among the days even without an entry.
            const QList<int32_t>& days = m_windowController->dayIndexes();
            if ((g_viewMode == kViewYear || g_viewMode == kViewMonth) && !days.isEmpty())
                g_dayIndex = days.front();
        }
    }
    m_container->setNeedsEntryLayout(true);
    // A new day changes the set of entries, so the container is rebuilt and the vertical position
    // restarts at 0.
    layoutScrollView();
    if (m_windowController) {
        if (const std::optional<uint64_t> place = m_windowController->placeOfMissingDay())
            ensurePositionVisible(
                std::min<int64_t>(int64_t(*place), int64_t(m_vertical.maxPosition) - 1));
    }
}

void PimScrollView::handleScroll(QScrollBar* sender, int action) {
    if (sender != m_vertical.scroller && sender != m_horizontal.scroller)
        return;
    const bool vertical = sender == m_vertical.scroller;
    const PimScrollState& record = state(vertical);
    const int64_t v = int64_t(record.visibleEntries);
    const int64_t p = int64_t(record.currentPosition);
    int64_t target = p;
    switch (action) {
    case QAbstractSlider::SliderPageStepSub:
        // A page keeps one entry of overlap when at least two are shown: from 10 with 7 visible it
        // goes to 16, whose entry was the last one in sight.
        target = v >= 2 ? p - v + 1 : p - v;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        target = v >= 2 ? p + v - 1 : p + v;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        target = p - 1;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        target = p + 1;
        break;
    case QAbstractSlider::SliderToMinimum:
        target = 0;
        break;
    case QAbstractSlider::SliderToMaximum:
        // scroll lowers this to the last full page.
        target = int64_t(record.maxPosition);
        break;
    case QAbstractSlider::SliderMove:
        // The knob's position is already a whole entry.
        target = sender->sliderPosition();
        break;
    default:
        return;
    }
    scrollTo(target, vertical);
    // The knob is set back to the clamped position, so it does not stay where a drag went past the
    // limit.
    sender->setSliderPosition(int(std::min<uint64_t>(state(vertical).currentPosition, INT_MAX)));
}

uint64_t PimScrollView::scrollLimit(bool vertical) const {
    return state(vertical).maxPosition;
}

uint64_t PimScrollView::position(bool vertical) const {
    return state(vertical).currentPosition;
}

int64_t PimScrollView::lastVisible(bool vertical) const {
    const PimScrollState& record = state(vertical);
    // With 7 visible from position 10 this is 16; no entry is visible when it is below the
    // position.
    return int64_t(record.currentPosition) + int64_t(record.visibleEntries) - 1;
}

void PimScrollView::ensureDayVisible(const PimDayView* view) {
    if (!view)
        return;
    if (const std::optional<uint64_t> index = m_container->positionOfView(view))
        ensurePositionVisible(int64_t(*index));
}

void PimScrollView::ensureDayIndexVisible(int32_t day) {
    if (!m_windowController)
        return;
    // The day's index in the controller's day list is its vertical position.
    const qsizetype index = m_windowController->dayIndexes().indexOf(day);
    if (index >= 0 && uint64_t(index) < m_vertical.maxPosition)
        ensurePositionVisible(index);
}

void PimScrollView::ensurePositionVisible(int64_t index) {
    // An entry out of sight scrolls to become the first shown, subject to the clamp in scroll.
    if (index < int64_t(position(true)) || index > lastVisible(true))
        scrollTo(index, true);
}

void PimScrollView::moveUp() {
    if (m_vertical.currentPosition > 0)
        scrollTo(int64_t(m_vertical.currentPosition) - 1, true);
}

void PimScrollView::moveDown() {
    // No check is needed at the end, since scroll clamps the position.
    scrollTo(int64_t(m_vertical.currentPosition) + 1, true);
}

void PimScrollView::moveLeft() {
    if (m_horizontal.currentPosition > 0)
        scrollTo(int64_t(m_horizontal.currentPosition) - 1, false);
}

void PimScrollView::moveRight() {
    scrollTo(int64_t(m_horizontal.currentPosition) + 1, false);
}

void PimScrollView::scrollLineUp() {
    showingMonths() ? moveLeft() : moveUp();
}

void PimScrollView::scrollLineDown() {
    showingMonths() ? moveRight() : moveDown();
}

void PimScrollView::scrollPageDown() {
    const bool vertical = !showingMonths();
    const PimScrollState& record = state(vertical);
    const int64_t v = int64_t(record.visibleEntries);
    const int64_t p = int64_t(record.currentPosition);
    // A list that shows no whole entry still pages forward by one.
    scrollTo(v <= 1 ? p + 1 : p + v - 1, vertical);
}

void PimScrollView::scrollPageUp() {
    const bool vertical = !showingMonths();
    const PimScrollState& record = state(vertical);
    const int64_t v = int64_t(record.visibleEntries);
    const int64_t p = int64_t(record.currentPosition);
    // From 10 with 7 visible, this goes to 4.
    const int64_t target = v == 0 ? 0 : v == 1 ? p - 1 : p - (v - 1);
    scrollTo(std::max<int64_t>(target, 0), vertical);
}

void PimScrollView::scrollToBeginningOfDocument() {
    const bool months = showingMonths();
    scrollTo(0, !months);
    // In the month modes, the columns go to the start and each column's vertical position goes to
    // 0.
    if (months)
        scrollTo(0, true);
}

void PimScrollView::scrollToEndOfDocument() {
    const bool months = showingMonths();
    // maxPosition is lowered by scroll to the last full page.
    scrollTo(int64_t(state(!months).maxPosition), !months);
    if (months)
        scrollTo(0, true);
}

void PimScrollView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
        if (m_windowController)
            m_windowController->addEntryOffset(event->modifiers() & Qt::AltModifier ? 0 : -1);
        break;
    case Qt::Key_Up:
        moveUp();
        break;
    case Qt::Key_Down:
        moveDown();
        break;
    case Qt::Key_Left:
        moveLeft();
        break;
    case Qt::Key_Right:
        moveRight();
        break;
    case Qt::Key_PageUp:
        scrollPageUp();
        break;
    case Qt::Key_PageDown:
        scrollPageDown();
        break;
    case Qt::Key_Home:
        scrollToBeginningOfDocument();
        break;
    case Qt::Key_End:
        scrollToEndOfDocument();
        break;
    default: {
        // Letters the list cannot take are refused aloud, not lost.
        const QString typed = event->text();
        const bool command =
            event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!typed.isEmpty() && typed.front().isPrint() && !command) {
            SystemBeep();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    }
    event->accept();
    // The keys above can scroll the focused day view out of sight, so the focus is moved onto a
    // shown one.
    keepFocusInSight();
}

namespace {

// The month columns in sight, left to right.
QList<PimMonthView*> shownColumns(const QWidget* container) {
    QList<PimMonthView*> shown;
    for (PimMonthView* column : container->findChildren<PimMonthView*>()) {
        if (column->isVisible() && !column->visibleRegion().isEmpty())
            shown << column;
    }
    // findChildren's order need not match the columns' places, so they are sorted by x.
    std::sort(shown.begin(), shown.end(),
              [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    return shown;
}

} // namespace

void PimScrollView::focusNeighbourColumn(const PimMonthView* from, int step, int dayNumber) {
    if (!showingMonths() || !m_container || !from)
        return;
    // year*100 + month identifies the column's month.
    const int32_t month = from->dayIndex() / 100;
    // The column beside it, the list scrolled a column when it is out of sight.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QList<PimMonthView*> shown = shownColumns(m_container);
        qsizetype at = -1;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (shown[i]->dayIndex() / 100 == month)
                at = i;
        }
        if (at < 0)
            return;
        const qsizetype next = at + step;
        if (next >= 0 && next < shown.size()) {
            PimMonthView* column = shown[next];
            // first is the day before the 1st, so first + n is day n: a column of 20240215 gives
            // 20240200, and a request for day 31 is clamped to 29, giving 20240229.
            const int32_t first = column->dayIndex() - DayOfDayIndex(column->dayIndex());
            const int last = LastDayOfMonth(column->dayIndex());
            column->focusDay(first + (dayNumber > 0 ? std::min(dayNumber, last) : last));
            return;
        }
        const int64_t before = int64_t(position(false));
        // When the neighbour is out of sight, the list scrolls one column and looks again once; if
        // the position did not change, the list is at its end and the search stops.
        step < 0 ? moveLeft() : moveRight();
        if (int64_t(position(false)) == before)
            return;
    }
}

void PimScrollView::focusShownMonthDay() {
    if (!showingMonths() || !m_container)
        return;
    const QList<PimMonthView*> shown = shownColumns(m_container);
    for (PimMonthView* column : shown) {
        // The current day's column gets the focus when it is in sight; otherwise the leftmost
        // column keeps its remembered day.
        if (column->dayIndex() / 100 == g_dayIndex / 100) {
            column->focusDay(g_dayIndex);
            return;
        }
    }
    if (!shown.isEmpty())
        shown.front()->focusDay(shown.front()->focusedDay());
}

void PimScrollView::announceFocus() {
    QWidget* focus = QApplication::focusWidget();
    // Focus outside this list is left to its own widget.
    if (!focus || !isAncestorOf(focus))
        return;
    if (auto* column = qobject_cast<PimMonthView*>(focus)) {
        // A column announces its focused day rather than the whole column.
        AnnounceFocusedDay(column);
        return;
    }
    QAccessibleEvent told(focus, QAccessible::Focus);
    QAccessible::updateAccessibility(&told);
}

void PimScrollView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (showingMonths()) {
        focusShownMonthDay();
        return;
    }
    const auto* days = qobject_cast<PimDayContainerView*>(m_container);
    PimDayView* current = days ? days->dayViewForDayIndex(g_dayIndex) : nullptr;
    if (!current)
        return;
    // The current day's view receives the focus with the same reason the list received it.
    current->setFocus(event->reason());
    // Qt tells a reader of this list once this returns, after the day:
    // the day is told again so that the reader ends where the keyboard is.
    QTimer::singleShot(0, current, [current] {
        if (current->hasFocus()) {
            QAccessibleEvent focus(current, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    });
}

void PimScrollView::keepFocusInSight() {
    if (showingMonths() || !m_windowController || !m_container)
        return;
    PimDayView* focused = nullptr;
    // The focus may be in a field inside a day view, so the ancestors are searched up to the list
    // for the enclosing view.
    for (QWidget* w = QApplication::focusWidget(); w && w != this && !focused;
         w = w->parentWidget())
        focused = dynamic_cast<PimDayView*>(w);
    if (!focused)
        return;
    const int64_t first = int64_t(position(true));
    const int64_t count = int64_t(m_container->entryCount());
    // The last page may not be full, so last is clamped to the last entry.
    const int64_t last = std::min(lastVisible(true), count - 1);
    const std::optional<uint64_t> at = m_container->positionOfView(focused);
    if (at && int64_t(*at) >= first && int64_t(*at) <= last)
        return;
    // The focus follows the view: to the first day in sight when its day
    // went off the top, to the last when it went off the bottom.
    const int64_t target = !at || int64_t(*at) < first ? first : last;
    auto* day = target >= 0 && target < count
                    ? dynamic_cast<PimDayView*>(m_container->entryViewAt(uint64_t(target)))
                    : nullptr;
    // When there is no day view at the target, the list itself keeps the keyboard.
    if (!day) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    // The new view gets the same field, and the current day moves to it before it takes the focus.
    const int32_t field = focused->focusField();
    m_windowController->setDayIndex(day->dayIndex());
    day->setFocusField(field);
    day->setFocus(Qt::OtherFocusReason);
}

void PimScrollView::wheelEvent(QWheelEvent* event) {
    event->accept();
    const bool months = showingMonths();
    // The month views scroll sideways; a mouse with only a vertical wheel
    // scrolls them too.
    const auto along = [months](QPoint delta) {
        // A horizontal turn counts only in the month modes; otherwise the vertical delta is used.
        return months && delta.x() != 0 ? delta.x() : delta.y();
    };
    // The list moves in whole entries, as far as the wheel turned: a notch
    // (120) is one entry, and smaller turns and a touchpad's pixels add up
    // until they make one, a pixel counting as much as it scrolls a text of
    // the journal's lines.
    double units = along(event->angleDelta());
    if (const int pixels = along(event->pixelDelta()); pixels != 0) {
        const double entryPixels =
            std::max(1.0, QApplication::wheelScrollLines() * std::max(g_lineHeight, 1.0));
        // A pixel delta replaces the angle. With 3 wheel lines of 16 points, an entry is 48
        // pixels, so 24 pixels give 60 units, half an entry.
        units = pixels * kWheelNotch / entryPixels;
    }
    if (units == 0)
        return;
    if ((units < 0) != (m_wheelUnits < 0))
        m_wheelUnits = 0;
    m_wheelUnits += units;
    const auto entries = int64_t(m_wheelUnits / kWheelNotch);
    // Whole entries are taken out, and the remainder waits for the next event.
    m_wheelUnits -= double(entries) * kWheelNotch;
    if (entries == 0)
        return;
    const bool vertical = !months;
    // A positive delta (turning away from the user) moves to earlier entries: one notch of 120
    // takes one off the position.
    scrollTo(int64_t(state(vertical).currentPosition) - entries, vertical);
}

bool PimScrollView::eventFilter(QObject* watched, QEvent* event) {
    // The wheel over a scroller moves the list one entry, as anywhere else
    // over it, rather than the scroller's own few steps.
    if (event->type() == QEvent::Wheel &&
        (watched == m_vertical.scroller || watched == m_horizontal.scroller)) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        // Returning true keeps the scroller from handling the wheel itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PimScrollView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The container follows the list's size before it measures its entries,
    // and day views take its width, so a new width lays them out again.
    m_container->setGeometry(contentRect().toRect());
    // Only a width change makes day views measure again; a height change only places them.
    layoutEntries(event->oldSize().width() != event->size().width());
}

void PimScrollView::layoutEntriesNote(bool reset) {
    if (!reset) {
        layoutEntries(false);
        return;
    }
    // A reset is ignored in the month modes.
    if (showingMonths())
        return;
    // In the day modes, the date scroller's position is recomputed from the current day before the
    // view is rebuilt.
    m_horizontal.currentPosition = PositionForDay(g_viewMode, g_dayIndex);
    layoutScrollView();
}
