// A plain widget standing in for the document view in the pane tests: its
// bounds are its size at the pane's zoom, and it records what the pane
// functions ask of it (redraws, scroll positions).
#pragma once

#include "document/PaneView.h"

#include <QList>
#include <QWidget>

class TestPaneView : public QWidget, public PaneView {
public:
    TestPaneView(double width, double height, double zoom = 1.0) : m_zoom(zoom) {
        resize(int(width * zoom), int(height * zoom));
    }
    void setViewSize(double width, double height) {
        resize(int(width * m_zoom), int(height * m_zoom));
    }

    QRectF bounds() const override {
        return QRectF(0, 0, double(QWidget::width()) / m_zoom, double(QWidget::height()) / m_zoom);
    }
    QRectF visibleRect() const override { return bounds(); }
    void setNeedsDisplayInRect(const QRectF& rect) override { redrawn.append(rect); }
    void setNeedsDisplay() override { redrawn.append(bounds()); }
    void setScrollLimits() override { ++scrollLimitCalls; }
    double horizontalScrollPosition() const override { return horizontal; }
    void scrollToVertical(double position, bool, bool) override { positions.append(position); }

    double horizontal = 0;
    int scrollLimitCalls = 0;
    QList<QRectF> redrawn;
    QList<double> positions;

private:
    double m_zoom;
};
