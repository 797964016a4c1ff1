/*
 * Hosts a document view beside one vertical and an optional horizontal MKScroller, and turns
 * scroller actions, wheel and touchpad input and scroll commands into positions held in two
 * ScrollerState records and into requests to the KVScrollTarget. The document reports each axis's
 * range through setScrollPosition, which stores the position, maximum and visible portion and
 * sizes the knob. scroll() clamps a requested position, stores it and moves the knob. Vertical
 * scroller actions go to the document as line, page or cp requests followed by a coalesced
 * notification, while horizontal ones are computed here in points and applied through scroll().
 * The document is dropped when its closing object posts kDocClosingNotification.
 */
#include "KVDraftScrollView.h"

#include "KVDocument.h"
#include "KVDraftView.h"
#include "KVScrollTarget.h"
#include "Kolor.h"
#include "MKKernel.h"
#include "views/MKNotifyingScrollView.h"
#include "views/MKScroller.h"
#include "NotificationCenter.h"
#include "NotificationQueue.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A horizontal line step, and the unit a horizontal page is made of.
constexpr double kHorizontalStep = 32.0;
// The most line steps one wheel event makes.
constexpr int kMostWheelSteps = 40;

} // namespace

KVDraftScrollView::KVDraftScrollView(QWidget* parent) : QWidget(parent) {
    // The opaque flag holds because paintEvent fills its whole update rect with white before
    // drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

KVDraftScrollView::~KVDraftScrollView() {
    // Removes every observation this view holds, including the closing observer.
    NotificationCenter::defaultCenter().removeObserver(this);
}

double KVDraftScrollView::scrollerWidth() {
    // Read once from the application style and cached in the function static, so later style
    // changes do not alter it.
    static const double width = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return width;
}

void KVDraftScrollView::setup(bool horizontal) {
    // Each scroller is created at most once, so repeated setup calls only lay out again; the
    // 2w-by-w starting size is replaced by layoutView.
    if (horizontal && !m_horizontal.scroller) {
        m_horizontal.scroller = new MKScroller(Qt::Horizontal, this);
        m_horizontal.scroller->resize(int(2 * scrollerWidth()), int(scrollerWidth()));
        connectScroller(m_horizontal.scroller, false);
    }
    if (!m_vertical.scroller) {
        m_vertical.scroller = new MKScroller(Qt::Vertical, this);
        m_vertical.scroller->resize(int(scrollerWidth()), int(2 * scrollerWidth()));
        connectScroller(m_vertical.scroller, true);
    }
    layoutView();
}

void KVDraftScrollView::connectScroller(MKScroller* scroller, bool vertical) {
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->show();
    connect(scroller, &QAbstractSlider::actionTriggered, this,
            [this, scroller, vertical](int action) {
                // The action becomes a ScrollerPart number; both handlers ignore anything outside
                // 1 to 6.
                const int part = MKScroller::partForAction(action);
                if (vertical)
                    handleVerticalScroll(scroller, part);
                else
                    handleHorizontalScroll(scroller, part);
                // The slider moves itself once the action is answered; keep it
                // where the answer put the knob.
                scroller->setSliderPosition(scroller->value());
            });
}

void KVDraftScrollView::setDocument(KVScrollTarget* document, const void* closingObject) {
    // Positions return to the unset value -1, so the first position the document reports counts as
    // a move and redraws.
    m_horizontal.currentPosition = -1.0;
    m_vertical.currentPosition = -1.0;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The old closing observer is removed first so that at most one exists, registered with
    // m_closingObject as its object.
    center.removeObserver(this, QString::fromLatin1(kDocClosingNotification));
    m_document = document;
    m_closingObject = document ? closingObject : nullptr;
    if (m_closingObject)
        center.addObserver(
            this, QString::fromLatin1(kDocClosingNotification),
            [this](const Notification&) { shutDown(); }, m_closingObject);
}

void KVDraftScrollView::setDocumentView(QWidget* view) {
    // Reparents only a view that is not already a child; the previous view is detached from this
    // widget, not deleted.
    if (view && view->parentWidget() != this) {
        if (m_documentView && m_documentView != view)
            m_documentView->setParent(nullptr);
        view->setParent(this);
        view->show();
    }
    m_documentView = view;
    layoutView();
}

void KVDraftScrollView::setDrawLineAbove(bool draw) {
    m_drawLineAbove = draw;
    layoutView();
}

void KVDraftScrollView::shutDown() {
    // After this, the handlers and setScrollPosition return at their m_document check.
    m_documentView = nullptr;
    m_document = nullptr;
    m_closingObject = nullptr;
    NotificationCenter::defaultCenter().removeObserver(
        this, QString::fromLatin1(kDocClosingNotification));
}

void KVDraftScrollView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutView();
}

void KVDraftScrollView::layoutView() {
    // For example, 500 by 300 with w 15, a line above and both scrollers: the document gets
    // (0,1,485,284), the vertical scroller (485,1,15,284) and the horizontal one (0,285,485,15).
    const double w = scrollerWidth();
    QRectF doc(0, 0, width(), height());
    if (m_drawLineAbove)
        doc.setTop(1);
    doc.setWidth(std::max(0.0, doc.width() - w));
    if (m_horizontal.scroller)
        doc.setHeight(std::max(0.0, doc.height() - w));
    if (m_vertical.scroller) {
        m_vertical.scroller->setGeometry(QRectF(doc.right(), doc.top(), w, doc.height()).toRect());
        m_vertical.scroller->update();
    }
    if (m_horizontal.scroller) {
        m_horizontal.scroller->setGeometry(QRectF(0, height() - w, doc.width(), w).toRect());
        m_horizontal.scroller->update();
    }
    if (m_documentView)
        m_documentView->setGeometry(doc.toRect());
    // Both axes post their scroll notification after any layout, so observers recompute against
    // the new size.
    redisplayDocument(true);
    if (m_horizontal.scroller)
        redisplayDocument(false);
}

bool KVDraftScrollView::scroll(ScrollerState& record, double position) {
    const bool vertical = &record == &m_vertical;
    // The vertical limit is maxPosition itself; the horizontal one is the document width minus the
    // view width, so max 800, visible 300 and a request of 650 store 500 and place the knob at
    // 1.0. NaN jumps to the limit.
    const double visible = record.visiblePortion == 0 ? 1.0 : record.visiblePortion;
    const double limit =
        vertical ? record.maxPosition : std::max(record.maxPosition - visible, 0.0);
    const double clamped = std::isnan(position) ? std::max(limit, 0.0)
                                                : std::clamp(position, 0.0, std::max(limit, 0.0));
    // An unchanged position returns false, so callers skip the redraw.
    if (clamped == record.currentPosition)
        return false;
    record.currentPosition = clamped;
    positionScroller(record, limit > 0 ? clamped / limit : 0.0);
    // The caret may have moved on screen, so the input method re-reads the cursor rectangle.
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    return true;
}

void KVDraftScrollView::positionScroller(ScrollerState& record, double fraction) {
    MKScroller* scroller = record.scroller;
    // With nothing to scroll, the knob is hidden and its remembered size is cleared.
    if (record.maxPosition == 0 || record.visiblePortion >= record.maxPosition) {
        record.knobFraction = 0;
        record.maxForKnob = 0;
        if (scroller)
            scroller->setKnobProportion(0);
        return;
    }
    if (scroller) {
        scroller->setDoubleValue(fraction);
        scroller->update();
    }
    // The knob keeps its size while the range changes by little, so it does
    // not twitch as lines of slightly different lengths come into view.
    double floor = 0.0;
    // With maxForKnob 1000, a new max of 1080 has a ratio of 1.08, so the old fraction is a floor
    // and the knob can only grow; at 1200 the ratio is 1.2, so maxForKnob resets and the knob is
    // sized from visible / max alone.
    if (record.maxForKnob != 0 && std::max(record.maxPosition, record.maxForKnob) /
                                          std::min(record.maxPosition, record.maxForKnob) <=
                                      1.1) {
        floor = record.knobFraction;
    } else {
        record.maxForKnob = record.maxPosition;
    }
    record.knobFraction =
        std::min(1.0, std::max(record.visiblePortion / record.maxPosition, floor));
    if (scroller)
        scroller->setKnobProportion(record.knobFraction);
}

void KVDraftScrollView::scrollToVertical(double position, bool relative, bool redraw) {
    // Relative requests add to the stored position before scroll() clamps the sum.
    if (relative)
        position += m_vertical.currentPosition;
    if (scroll(m_vertical, position) && redraw)
        redisplayDocument(true);
}

void KVDraftScrollView::scrollToHorizontal(double position, bool relative, bool redraw) {
    // Without a horizontal scroller, horizontal scrolling is ignored.
    if (!m_horizontal.scroller)
        return;
    if (relative)
        position += m_horizontal.currentPosition;
    if (scroll(m_horizontal, position) && redraw)
        redisplayDocument(false);
}

void KVDraftScrollView::setScrollPosition(double position, double max, double visible,
                                          bool vertical) {
    if (!m_document)
        return;
    ScrollerState& record = vertical ? m_vertical : m_horizontal;
    const double oldPosition = record.currentPosition;
    const double oldMax = record.maxPosition;
    const double oldVisible = record.visiblePortion;
    // As in scroll(): for a horizontal max of 800 and visible 300, a reported position of 600 is
    // stored as 500.
    const double limit = vertical ? max : std::max(max - visible, 0.0);
    record.currentPosition = std::min(position, limit);
    record.maxPosition = max;
    record.visiblePortion = visible;
    // The vertical limit equals max, so a view that shows everything is caught by visible >= max;
    // the scroller is then disabled and reset to 0.
    if (limit == 0 || (vertical && visible >= max)) {
        record.currentPosition = 0;
        record.knobFraction = 0;
        record.maxForKnob = 0;
        if (record.scroller) {
            record.scroller->setKnobProportion(0);
            record.scroller->setDoubleValue(0);
            record.scroller->setEnabled(false);
        }
    } else {
        if (record.scroller)
            record.scroller->setEnabled(true);
        positionScroller(record, record.currentPosition / limit);
    }
    const bool moved = record.currentPosition != oldPosition;
    // The range changed while the old view reached the old end, for example position 90, visible
    // 10 and max 100, so a redraw is needed even though the position is unchanged.
    const bool endMoved = max != oldMax && oldPosition + oldVisible >= oldMax;
    if (!moved && !endMoved)
        return;
    redisplayDocument(vertical);
    // The stored, possibly clamped position is sent back to the document as a cp request.
    m_document->scrollDraft(m_documentView, int32_t(record.currentPosition), kScrollToCp, vertical);
    // The corner is repainted on the next event loop turn; its dark-mode fill depends on whether
    // the scrollers are enabled.
    QTimer::singleShot(0, this, [this] { redrawCornerRect(); });
}

void KVDraftScrollView::resetKnobs() {
    // maxForKnob is kept, so the next range within 10% uses a floor of 0 and sizes the knob from
    // visible / max alone.
    m_horizontal.knobFraction = 0;
    m_vertical.knobFraction = 0;
}

void KVDraftScrollView::autoScroll(int code, bool vertical) {
    static constexpr int kParts[] = {kScrollerIncrementLine, kScrollerDecrementLine,
                                     kScrollerIncrementLine, kScrollerDecrementLine,
                                     kScrollerIncrementPage, kScrollerDecrementPage};
    // Codes 0 and 2 both map to line increment and 1 and 3 to line decrement; codes outside 0 to 5
    // are ignored.
    if (code < 0 || code > 5)
        return;
    if (vertical)
        handleVerticalScroll(m_vertical.scroller, kParts[code]);
    else
        handleHorizontalScroll(m_horizontal.scroller, kParts[code]);
}

void KVDraftScrollView::moveVertically(double position) {
    // Moves the stored vertical position and redraws, without calling scrollDraft.
    if (scroll(m_vertical, position))
        redisplayDocument(true);
}

void KVDraftScrollView::scrollLineDown() {
    moveVertically(m_vertical.currentPosition + 1);
}

void KVDraftScrollView::scrollLineUp() {
    moveVertically(m_vertical.currentPosition - 1);
}

void KVDraftScrollView::scrollPageDown() {
    // A page keeps one unit of overlap: a visible portion of 40 moves 39.
    moveVertically(m_vertical.currentPosition + (m_vertical.visiblePortion - 1));
}

void KVDraftScrollView::scrollPageUp() {
    moveVertically(m_vertical.currentPosition - (m_vertical.visiblePortion - 1));
}

void KVDraftScrollView::scrollToBeginningOfDocument() {
    moveVertically(0);
}

void KVDraftScrollView::scrollToEndOfDocument() {
    moveVertically(m_vertical.maxPosition - m_vertical.visiblePortion);
}

void KVDraftScrollView::handleVerticalScroll(MKScroller* scroller, int part) {
    // A missing or disabled scroller, no document, or a part outside 1 to 6 does nothing.
    if (!m_document || !scroller || !scroller->isEnabled() || part < 1 || part > 6)
        return;
    int32_t position = 0;
    int unit = kScrollByLine;
    switch (part) {
    case kScrollerDecrementPage:
        position = -1;
        unit = kScrollByPage;
        break;
    case kScrollerIncrementPage:
        position = 1;
        unit = kScrollByPage;
        break;
    case kScrollerDecrementLine:
        position = -1;
        break;
    case kScrollerIncrementLine:
        position = 1;
        break;
    default:
        // Other parts, such as a knob drag, turn the knob fraction into a cp: 0.5 of a max of 2000
        // asks for cp 1000; the line and page cases send plus or minus one unit.
        position = int32_t(scroller->doubleValue() * m_vertical.maxPosition);
        unit = kScrollToCp;
        break;
    }
    m_document->scrollDraft(m_documentView, position, unit, true);
    // Coalescing on name means several actions queued before delivery produce one notification.
    NotificationQueue::defaultQueue().enqueue(
        Notification{QString::fromLatin1(kScrollDoneNotification), m_documentView.data(), {}},
        NotificationQueue::CoalesceOnName);
}

void KVDraftScrollView::handleHorizontalScroll(MKScroller* scroller, int part) {
    // Only this view's own horizontal scroller is accepted.
    if (!m_document || !scroller || scroller != m_horizontal.scroller || !scroller->isEnabled() ||
        part < 1 || part > 6)
        return;
    const double p = m_horizontal.currentPosition;
    const double viewWidth = m_documentView ? m_documentView->width() : 0.0;
    // A page is the view width rounded down to whole 32-point steps: a width of 500 gives 15
    // steps, 480 points.
    const double page = kHorizontalStep * std::floor(viewWidth / kHorizontalStep);
    double x = p;
    switch (part) {
    case kScrollerDecrementPage:
        x = p - page;
        break;
    case kScrollerIncrementPage:
        x = p + page;
        break;
    case kScrollerDecrementLine:
        x = p - kHorizontalStep;
        break;
    case kScrollerIncrementLine:
        x = p + kHorizontalStep;
        break;
    default: {
        const double visible = m_horizontal.visiblePortion == 0 ? 1.0 : m_horizontal.visiblePortion;
        // A knob drag scales the fraction by max minus visible: 0.5 with max 800 and visible 300
        // gives 250.
        x = scroller->doubleValue() * std::max(m_horizontal.maxPosition - visible, 0.0);
        break;
    }
    }
    // Rounded to whole points; if clamping leaves the position unchanged, nothing is sent or
    // redrawn.
    if (!scroll(m_horizontal, std::rint(x)))
        return;
    m_document->scrollDraft(m_documentView, int32_t(m_horizontal.currentPosition), kScrollToCp,
                            false);
    redisplayDocument(false);
}

void KVDraftScrollView::wheelEvent(QWheelEvent* event) {
    event->accept();
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    // A purely horizontal notch with no pixel delta steps one horizontal line: a negative x uses
    // code 2, increment, otherwise code 1.
    if (angle.x() != 0 && angle.y() == 0 && pixels.isNull())
        autoScroll(angle.x() < 0 ? 2 : 1, false);
    if (!m_document || !m_documentView)
        return;
    // Touchpads give the distance moved: the text follows it, a line as
    // soon as the distance passes the line's height.
    if (!pixels.isNull()) {
        // Each input kind clears the other's remainder, so switching devices starts fresh.
        m_wheelLines = 0;
        if (pixels.y() == 0)
            return;
        const auto* view = dynamic_cast<const KVDraftView*>(m_documentView.data());
        // Dividing by the zoom keeps distances in view units; a missing or non-positive zoom
        // counts as 1.
        const double zoom = view && view->zoomValue() > 0 ? view->zoomValue() : 1.0;
        // A change of direction discards the leftover distance.
        if ((m_wheelPixels > 0) != (pixels.y() > 0))
            m_wheelPixels = 0;
        m_wheelPixels += pixels.y() / zoom;
        // With a 14-unit line and 30 units accumulated, two steps run and 2 units are kept;
        // positive y steps up with code 3. There are at most 40 steps per event, and any excess
        // stays stored.
        for (int step = 0; step < kMostWheelSteps && m_wheelPixels != 0; ++step) {
            const bool up = m_wheelPixels > 0;
            const double height = m_document->lineStepHeight(m_documentView, up);
            // A non-positive line height would never use up the distance, so it is discarded.
            if (height <= 0) {
                m_wheelPixels = 0;
                break;
            }
            if (std::fabs(m_wheelPixels) < height)
                break;
            autoScroll(up ? 3 : 0, true);
            m_wheelPixels -= up ? height : -height;
        }
        return;
    }
    if (angle.y() == 0)
        return;
    // One notch of a wheel (120 eighths of a degree) scrolls the desktop's
    // number of lines; finer wheels add up to it.
    m_wheelPixels = 0;
    if ((m_wheelLines > 0) != (angle.y() > 0))
        m_wheelLines = 0;
    // With 3 lines per notch, 120 eighths give 3 lines, 40 give 1, and 20 give 0.5, which waits
    // for more turns; trunc keeps the fraction's sign.
    m_wheelLines += angle.y() / 120.0 * QApplication::wheelScrollLines();
    const auto lines = int64_t(std::trunc(m_wheelLines));
    m_wheelLines -= double(lines);
    // At most 40 steps run per event; whole lines beyond that were already subtracted and are
    // lost.
    for (int64_t i = 0; i < std::min<int64_t>(std::abs(lines), kMostWheelSteps); ++i)
        autoScroll(lines > 0 ? 3 : 0, true);
}

void KVDraftScrollView::redisplayDocument(bool vertical) {
    if (!m_documentView)
        return;
    m_documentView->update();
    // Posted at once, unlike the queued notification after vertical scroller actions.
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(vertical ? kVerticalScrollNotification : kHorizontalScrollNotification),
        m_documentView.data());
}

QRectF KVDraftScrollView::cornerRect() const {
    if (!m_horizontal.scroller || !m_vertical.scroller)
        return {};
    const double w = scrollerWidth();
    return QRectF(width() - w, height() - w, w, w);
}

void KVDraftScrollView::redrawCornerRect() {
    const QRectF corner = cornerRect();
    // With only one scroller the corner is empty, so nothing is redrawn.
    if (!corner.isEmpty())
        update(corner.toAlignedRect());
}

void KVDraftScrollView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    const QRectF corner = cornerRect();
    if (!corner.isEmpty()) {
        QColor edge = GrayColor(2);
        // setupDarkGroove runs before the groove globals are read; the groove fill is used when
        // either scroller is enabled, and the no-knob fill otherwise.
        if (g_darkMode) {
            MKScroller::setupDarkGroove();
            const bool knob =
                m_horizontal.scroller->isEnabled() || m_vertical.scroller->isEnabled();
            painter.fillRect(corner, knob ? g_grooveFillColor : g_noKnobFillColor);
            edge = g_grooveEdgeColor;
        } else {
            painter.fillRect(corner, GrayColor(1));
        }
        // The corner's inner edges continue the grooves' edge lines.
        QPainterPath path;
        // The half-point offsets put the one-point lines on pixel centres, so they stay sharp.
        path.moveTo(corner.left() + 0.5, corner.bottom());
        path.lineTo(corner.left() + 0.5, corner.top() + 0.5);
        path.lineTo(corner.right(), corner.top() + 0.5);
        painter.strokePath(path, QPen(edge, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    }
    if (m_drawLineAbove) {
        painter.setPen(
            QPen(g_darkMode ? GrayColor(5) : GrayColor(3), 1.0, Qt::SolidLine, Qt::FlatCap));
        // Draws in the one-point strip that layoutView leaves above the document view.
        painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    }
}
