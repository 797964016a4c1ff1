// Moves and resizes a window from one frame to another step by step. The
// creator chooses the duration, the curve and whether the run blocks.
#pragma once

#include "Animation.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

class MKWindowResizeAnimation : public Animation {
    Q_OBJECT
public:
    MKWindowResizeAnimation(double seconds, Curve curve, QObject* parent = nullptr);

    QRectF startFrame() const { return m_startFrame; }
    void setStartFrame(const QRectF& frame) { m_startFrame = frame; }
    QRectF endFrame() const { return m_endFrame; }
    void setEndFrame(const QRectF& frame) { m_endFrame = frame; }
    QWidget* window() const { return m_window; }
    void setWindow(QWidget* window) { m_window = window; }

    // The frame at `progress`, each of x, y, width and height that far from
    // its start to its end, fractions kept.
    QRectF frameAtProgress(float progress) const;

protected:
    // Windows take whole pixels: the frame is rounded only when it is set.
    void setCurrentProgress(float progress) override;

private:
    QRectF m_startFrame;
    QRectF m_endFrame;
    QPointer<QWidget> m_window;
};
