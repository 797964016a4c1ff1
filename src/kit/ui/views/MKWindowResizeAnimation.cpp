/*
 * Each step interpolates the window's x, y, width and height straight from the start frame to the
 * end frame in the curved progress and sets the result, as long as the window still exists.
 */
#include "views/MKWindowResizeAnimation.h"

MKWindowResizeAnimation::MKWindowResizeAnimation(double seconds, Curve curve, QObject* parent)
    : Animation(seconds, curve, parent) {}

QRectF MKWindowResizeAnimation::frameAtProgress(float progress) const {
    const auto between = [progress](double from, double to) {
        return from + progress * (to - from);
    };
    return QRectF(between(m_startFrame.x(), m_endFrame.x()),
                  between(m_startFrame.y(), m_endFrame.y()),
                  between(m_startFrame.width(), m_endFrame.width()),
                  between(m_startFrame.height(), m_endFrame.height()));
}

void MKWindowResizeAnimation::setCurrentProgress(float progress) {
    if (!m_window)
        return;
    // toRect rounds each coordinate to a whole pixel.
    m_window->setGeometry(frameAtProgress(progress).toRect());
    m_window->repaint();
}
