/*
 * A scroll bar that in dark mode paints its own groove and a capsule-shaped knob in place of the
 * style's, and lightens the knob while the pointer is over it in an active window. The groove
 * colours are process-wide and filled on first use; paintEvent draws the slot, then the knob only
 * when there is something to scroll. The knob's rectangle comes from the style's own sub-control
 * geometry, so what is drawn lines up with where the style places the knob.
 */
#include "MKScroller.h"

#include "MKKernel.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionSlider>

// Invalid until setupDarkGroove runs; the edge colour being valid is the sign that all three are
// set.
QColor g_grooveEdgeColor;
QColor g_grooveFillColor;
QColor g_noKnobFillColor;

namespace {

const QColor kKnobFillColor(70, 70, 70);
const QColor kKnobHighlightColor(140, 140, 140);
const QColor kKnobOutlineColor(24, 24, 24);

// A knob at least this thick belongs to a regular-size scroller and is
// inset 3 points on each side; thinner, smaller scrollers are inset 2.
constexpr double kRegularThickness = 15.0;

} // namespace

MKScroller::MKScroller(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    MKKernel::sharedInstance();
}

void MKScroller::setHorizontal(bool horizontal) {
    setOrientation(horizontal ? Qt::Horizontal : Qt::Vertical);
}

void MKScroller::setupDarkGroove() {
    if (g_grooveEdgeColor.isValid())
        return;
    g_grooveEdgeColor = QColor(56, 56, 56);
    g_grooveFillColor = QColor(31, 31, 31);
    g_noKnobFillColor = QColor(47, 47, 47);
}

double MKScroller::knobProportion() const {
    // The page is counted in the whole: range 0 to 300 with a page of 100 gives 100 / 400 = 0.25;
    // an empty or negative whole gives 0.
    const double whole = double(maximum()) - minimum() + pageStep();
    return whole > 0 ? pageStep() / whole : 0.0;
}

void MKScroller::paintEvent(QPaintEvent* event) {
    if (!g_darkMode) {
        QScrollBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawKnobSlot(painter, rect());
    // With maximum equal to minimum there is nothing to scroll, so only the slot is drawn.
    if (isEnabled() && knobProportion() > 0 && maximum() > minimum())
        drawKnob(painter);
}

void MKScroller::drawKnobSlot(QPainter& painter, const QRectF& r) const {
    setupDarkGroove();
    const bool withKnob = isEnabled() && knobProportion() != 0;
    // The slot takes its lighter no-knob fill whenever it is disabled or its proportion is zero.
    painter.fillRect(r, withKnob ? g_grooveFillColor : g_noKnobFillColor);
    painter.setPen(QPen(g_grooveEdgeColor, 1.0));
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    if (horizontal()) {
        // The half-pixel offsets put each 1-pixel edge line on a single pixel row; only the two
        // long sides are edged.
        painter.drawLine(QPointF(x, y + 0.5), QPointF(x + w, y + 0.5));
        painter.drawLine(QPointF(x, y + h - 0.5), QPointF(x + w, y + h - 0.5));
    } else {
        painter.drawLine(QPointF(x + 0.5, y), QPointF(x + 0.5, y + h));
        painter.drawLine(QPointF(x + w - 0.5, y), QPointF(x + w - 0.5, y + h));
    }
}

void MKScroller::drawKnob(QPainter& painter) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRectF knob =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    // The thickness is measured across the bar; width 15 gives inset 3 and radius 4.5 on a 9-wide
    // capsule, width 11 gives inset 2 and radius 3.5 on a 7-wide one, so both have fully rounded
    // ends.
    const double thickness = horizontal() ? knob.height() : knob.width();
    const double inset = thickness >= kRegularThickness ? 3.0 : 2.0;
    const double radius = thickness / 2 - inset;
    // A capsule as long as the knob and 2 insets thinner, centred on it.
    const QRectF capsule =
        horizontal() ? knob.adjusted(0, inset, 0, -inset) : knob.adjusted(inset, 0, -inset, 0);
    QPainterPath path;
    path.addRoundedRect(capsule, radius, radius);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, m_highlighted ? kKnobHighlightColor : kKnobFillColor);
    painter.strokePath(path, QPen(kKnobOutlineColor, 1.0));
}

void MKScroller::setHighlighted(bool highlighted) {
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void MKScroller::enterEvent(QEnterEvent* event) {
    QScrollBar::enterEvent(event);
    // The knob lightens only in the active window, while leaving always clears the highlight, so
    // it never stays lit after the pointer goes.
    if (isActiveWindow())
        setHighlighted(true);
}

void MKScroller::leaveEvent(QEvent* event) {
    QScrollBar::leaveEvent(event);
    setHighlighted(false);
}
