// The scroll bar of the program's own scroll views. In the light appearance
// it is the desktop's scroll bar; in the dark one it draws its own dark
// groove and a rounded knob that lights up while the mouse is over it.
#pragma once

#include <QColor>
#include <QScrollBar>

// The dark groove's colours: its two edge lines, its fill behind a knob, and
// its fill when there is no knob. Invalid until MKScroller::setupDarkGroove
// makes them; every dark scroll area (the scroller and the corner beside it)
// paints with them.
extern QColor g_grooveEdgeColor;
extern QColor g_grooveFillColor;
extern QColor g_noKnobFillColor;

// The parts of a scroller a user action can hit, numbered as the engine's
// scroll views count them.
enum ScrollerPart {
    kScrollerNoPart = 0,
    kScrollerDecrementPage = 1,
    kScrollerKnob = 2,
    kScrollerIncrementPage = 3,
    kScrollerDecrementLine = 4,
    kScrollerIncrementLine = 5,
    kScrollerKnobSlot = 6,
};

class MKScroller : public QScrollBar {
public:
    explicit MKScroller(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The knob runs along this axis.
    bool horizontal() const { return orientation() == Qt::Horizontal; }
    void setHorizontal(bool horizontal);
    // Makes the three groove colours when they do not exist yet.
    static void setupDarkGroove();
    // True while the mouse is inside the scroller of the active window.
    bool highlighted() const { return m_highlighted; }
    // The visible part of the whole as a fraction, 0 when there is no page.
    double knobProportion() const;

    // Fractional form for views whose positions are not whole steps: the knob
    // sits at a fraction 0-1 of its travel and is a fraction 0-1 of the track
    // long. Both are kept as set and mapped onto a fixed number of steps.
    void setKnobProportion(double proportion);
    void setDoubleValue(double fraction);
    // Where the knob is, as a fraction of its travel; while the user moves the
    // knob, the place it has been moved to.
    double doubleValue() const;
    // The part a QAbstractSlider action came from.
    static ScrollerPart partForAction(int action);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void drawKnobSlot(QPainter& painter, const QRectF& rect) const;
    void drawKnob(QPainter& painter) const;
    void setHighlighted(bool highlighted);

    void applyFractions();

    bool m_highlighted = false;
    double m_fraction = 0.0;
    double m_proportion = 0.0;
};
