/*
 * Places the month columns side by side at one shared width from the preferences, with a gutter
 * between them, and scrolls them horizontally from m_first. Dragging a gutter changes that shared
 * width: mousePressEvent records which gutter was grabbed and where, dragTo works out the new
 * width from the pointer, stores it in the preferences and has the enclosing scroll view lay
 * everything out again. m_first, set by placeColumns, is shared by the hit tests and the drag
 * arithmetic.
 */
#include "list/PimMonthContainerView.h"

#include "PimPrefController.h"
#include "list/PimBaseEntryView.h"
#include "list/PimMonthView.h"
#include "list/PimScrollView.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A 17 × 17 cursor: a bar at the centre with an arrow to the left, to the
// right, or both ways.
QCursor makeGutterCursor(bool left, bool right) {
    // Each shape is drawn twice: white and grown by one pixel as an outline, then black on top.
    const auto draw = [&](const QColor& color, int grow) {
        QPixmap pixmap(17, 17);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRect(7 - grow, 2 - grow, 3 + 2 * grow, 13 + 2 * grow);
        // `dir` 1 points the head left from a tip at x 1; -1 points it right from a tip at x 15.
        const auto arrow = [&](int tip, int dir) {
            const std::array<QPoint, 3> head{QPoint(tip - dir * grow, 8),
                                             QPoint(tip + dir * (4 + grow), 4 - grow),
                                             QPoint(tip + dir * (4 + grow), 12 + grow)};
            painter.drawPolygon(head.data(), int(head.size()));
        };
        if (left)
            arrow(1, 1);
        if (right)
            arrow(15, -1);
        return pixmap;
    };
    QPixmap pixmap = draw(Qt::white, 1);
    QPainter painter(&pixmap);
    painter.drawPixmap(0, 0, draw(Qt::black, 0));
    painter.end();
    // The hot spot is the centre pixel of the 17 × 17 image.
    return QCursor(pixmap, 8, 8);
}

double monthWidth() {
    return PimPrefController::sharedInstance().monthWidth();
}

} // namespace

PimMonthContainerView::PimMonthContainerView(QWidget* parent) : PimBaseContainerView(parent) {
    setMouseTracking(true);
}

const QCursor& PimMonthContainerView::gutterCursor(double width) {
    static const QCursor right = makeGutterCursor(false, true);
    static const QCursor left = makeGutterCursor(true, false);
    static const QCursor both = makeGutterCursor(true, true);
    // At the minimum only the right arrow shows (a column can only get wider); at the maximum only
    // the left.
    return width == kMinimumWidth ? right : width == kMaximumWidth ? left : both;
}

PimBaseEntryView* PimMonthContainerView::createEntryView() {
    return new PimMonthView;
}

void PimMonthContainerView::getBounds(PimScrollState& vertical, PimScrollState& horizontal) {
    vertical.maxPosition = 0;
    vertical.visibleEntries = 0;
    horizontal.maxPosition = entryCount();
    // n columns need n × width + (n − 1) × gutter ≤ container width, which gives n ≤ (width +
    // gutter) / (column + gutter).
    horizontal.visibleEntries = uint64_t((width() + kGutterWidth) / (monthWidth() + kGutterWidth));
    placeColumns(horizontal.currentPosition);
}

void PimMonthContainerView::scrollTo(PimScrollState&, PimScrollState& horizontal) {
    placeColumns(horizontal.currentPosition);
}

void PimMonthContainerView::placeColumns(uint64_t first) {
    const double w = monthWidth();
    const double stride = w + kGutterWidth;
    const uint64_t count = entryCount();
    m_first = std::min(first, count);
    uint64_t last = m_first;
    releaseViewsOutside(m_first, UINT64_MAX);
    // Each column whose left edge starts inside the container is placed, so the last one may be
    // cut off at the right.
    for (uint64_t i = m_first; i < count && double(i - m_first) * stride < width(); ++i) {
        last = i;
        PimBaseEntryView* view = prepareView(i, w);
        if (!view)
            break;
        view->setGeometry(int(double(i - m_first) * stride), 0, int(w), height());
        view->update();
    }
    releaseViewsOutside(m_first, last);
    parkSpareViews();
    setNeedsEntryLayout(false);
    update();
}

void PimMonthContainerView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Only the gutters between the columns show this grey.
    painter.fillRect(event->rect(), QColor(128, 128, 128));
}

bool PimMonthContainerView::overGutter(double x) const {
    const double stride = monthWidth() + kGutterWidth;
    for (uint64_t i = m_first + 1; i < entryCount(); ++i) {
        // The gutter before column i ends where that column starts.
        const double left = double(i - m_first) * stride - kGutterWidth;
        if (left >= width())
            break;
        if (x >= left && x < left + kGutterWidth)
            return true;
    }
    return false;
}

void PimMonthContainerView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    const double x = event->position().x();
    const double stride = monthWidth() + kGutterWidth;
    const int64_t i = int64_t(x / stride) + int64_t(m_first);
    // The gutter on the right of column i, the column under x.
    const double gutter = stride * double(i - int64_t(m_first) + 1) - kGutterWidth;
    m_resizingEntry = -1;
    // Only a gutter that has a column after it can be grabbed.
    if (uint64_t(i + 1) < entryCount() && gutter <= x && x <= gutter + kGutterWidth) {
        m_resizingEntry = i;
        // Where in the gutter the press landed, so the gutter does not jump under the pointer at
        // the first move.
        m_resizingOffset = x - gutter;
    }
}

void PimMonthContainerView::dragTo(double x) {
    if (m_resizingEntry < 0)
        return;
    const float n = float(m_resizingEntry - int64_t(m_first));
    const float shifted = float(x - m_resizingOffset);
    // n columns lie left of the dragged gutter. Example: n = 1 and shifted = 403 give floor((403 −
    // 3) / 2) = 200, clamped to the allowed range.
    const float width = std::clamp(std::floor((shifted - 3 * n) / (n + 1)), float(kMinimumWidth),
                                   float(kMaximumWidth));
    // An unchanged width skips the relayout.
    if (double(width) == monthWidth())
        return;
    PimPrefController::sharedInstance().setMonthWidth(double(width));
    if (auto* list = qobject_cast<PimScrollView*>(parentWidget()))
        list->layoutEntries(true);
    setCursor(gutterCursor(double(width)));
}

void PimMonthContainerView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (m_resizingEntry >= 0) {
        dragTo(event->position().x());
        return;
    }
    if (overGutter(event->position().x()))
        setCursor(gutterCursor(monthWidth()));
    else
        unsetCursor();
}

void PimMonthContainerView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Applies the final position before ending the drag.
    dragTo(event->position().x());
    m_resizingEntry = -1;
}
