/*
 * Draws the program's own dark scroll bar and leaves the light one to QScrollBar; it also gives
 * views a fractional knob position and size. setKnobProportion and setDoubleValue keep their
 * fractions exactly and have applyFractions rewrite the integer range, page step and value to
 * match. doubleValue reads the stored fraction back, or the dragged position once the user has
 * moved the knob. Entering and leaving the scroller switches the knob's highlight, which only
 * changes the fill the dark knob is painted with.
 */
#include "views/MKScroller.h"

#include "MKKernel.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

// Default-constructed, so invalid until setupDarkGroove sets all three together.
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

// The steps of the whole track in the fractional form: fine enough that a
// knob placed at any fraction lands within one pixel of it on any screen.
constexpr int kFractionSteps = 1000000;

} // namespace

MKScroller::MKScroller(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    // Asks for the shared MKKernel instance; the result is not kept.
    MKKernel::sharedInstance();
}

void MKScroller::setHorizontal(bool horizontal) {
    setOrientation(horizontal ? Qt::Horizontal : Qt::Vertical);
}

void MKScroller::setupDarkGroove() {
    // The three colours are only ever set together, so one valid colour means all are made and
    // later calls change nothing.
    if (g_grooveEdgeColor.isValid())
        return;
    g_grooveEdgeColor = QColor(56, 56, 56);
    g_grooveFillColor = QColor(31, 31, 31);
    g_noKnobFillColor = QColor(47, 47, 47);
}

double MKScroller::knobProportion() const {
    // Example: range 0 to 900 with page 100 gives a whole of 1000 and a proportion of 0.1; an
    // empty range with no page gives 0 rather than a division by zero.
    const double whole = double(maximum()) - minimum() + pageStep();
    return whole > 0 ? pageStep() / whole : 0.0;
}

void MKScroller::setKnobProportion(double proportion) {
    // std::clamp passes NaN through unchanged, so NaN is caught first; 1.5 becomes 1.0 and -0.2
    // becomes 0.0.
    m_proportion = std::isnan(proportion) ? 0.0 : std::clamp(proportion, 0.0, 1.0);
    applyFractions();
}

void MKScroller::setDoubleValue(double fraction) {
    m_fraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    applyFractions();
}

void MKScroller::applyFractions() {
    // No rangeChanged or valueChanged signal leaves the scroller while the steps below rewrite it.
    const QSignalBlocker blocker(this);
    // Example: proportion 0.25 gives a page of 250000, a range of 0 to 750000, and fraction 0.5 a
    // value of 375000. The range is set before the value so the value is clamped into the new
    // range.
    const int page = int(std::lround(m_proportion * kFractionSteps));
    setRange(0, kFractionSteps - page);
    setPageStep(page);
    setValue(int(std::lround(m_fraction * maximum())));
}

double MKScroller::doubleValue() const {
    // At proportion 1 the maximum is 0 and there is no travel to divide by, so the stored fraction
    // stands.
    if (maximum() <= 0)
        return m_fraction;
    // A position still equal to what the stored fraction rounds to returns the exact fraction, so
    // a value set reads back unrounded.
    if (sliderPosition() == int(std::lround(m_fraction * maximum())))
        return m_fraction;
    // Otherwise the user has moved the knob: its step over the travel.
    return double(sliderPosition()) / maximum();
}

ScrollerPart MKScroller::partForAction(int action) {
    switch (action) {
    case QAbstractSlider::SliderPageStepSub:
        return kScrollerDecrementPage;
    case QAbstractSlider::SliderMove:
        return kScrollerKnob;
    case QAbstractSlider::SliderPageStepAdd:
        return kScrollerIncrementPage;
    case QAbstractSlider::SliderSingleStepSub:
        return kScrollerDecrementLine;
    case QAbstractSlider::SliderSingleStepAdd:
        return kScrollerIncrementLine;
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
        // Jumps to either end both count as hits on the slot; any other action, SliderNoAction
        // included, hits no part.
        return kScrollerKnobSlot;
    default:
        return kScrollerNoPart;
    }
}

void MKScroller::paintEvent(QPaintEvent* event) {
    if (!g_darkMode) {
        QScrollBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawKnobSlot(painter, rect());
    // No knob at proportion 0, nor at proportion 1, where applyFractions leaves maximum equal to
    // minimum.
    if (isEnabled() && knobProportion() > 0 && maximum() > minimum())
        drawKnob(painter);
}

void MKScroller::drawKnobSlot(QPainter& painter, const QRectF& r) const {
    // Makes sure the colours are valid before the first dark paint.
    setupDarkGroove();
    const bool withKnob = isEnabled() && knobProportion() != 0;
    painter.fillRect(r, withKnob ? g_grooveFillColor : g_noKnobFillColor);
    painter.setPen(QPen(g_grooveEdgeColor, 1.0));
    // Each edge line sits half a pixel in, so the 1-pixel pen covers exactly one pixel row or
    // column along each long side.
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    if (horizontal()) {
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
    // The knob rectangle comes from the style, so the painted knob lies where QScrollBar hit-tests
    // its slider.
    const QRectF knob =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    const double thickness = horizontal() ? knob.height() : knob.width();
    // Example: thickness 15 gives inset 3 and radius 4.5, half of the capsule's 9-pixel thickness,
    // so the ends are fully round; thickness 11 gives inset 2 and radius 3.5.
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
    // An unchanged state skips the repaint.
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void MKScroller::enterEvent(QEnterEvent* event) {
    QScrollBar::enterEvent(event);
    // Only a scroller of the active window lights up; leaving always turns the light off.
    if (isActiveWindow())
        setHighlighted(true);
}

void MKScroller::leaveEvent(QEvent* event) {
    QScrollBar::leaveEvent(event);
    setHighlighted(false);
}
