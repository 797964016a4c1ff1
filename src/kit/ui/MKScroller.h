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

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void drawKnobSlot(QPainter& painter, const QRectF& rect) const;
    void drawKnob(QPainter& painter) const;
    void setHighlighted(bool highlighted);

    bool m_highlighted = false;
};
