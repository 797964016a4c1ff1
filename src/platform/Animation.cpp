/*
 * Wraps a QVariantAnimation that runs a float from 0 to 1 under an easing curve. Each value goes
 * through step, which stores it and hands it to the subclass's setCurrentProgress; entering the
 * Stopped state, at the end or on stopAnimation, emits animationDidEnd. A zero duration takes one
 * final step at once; a nonblocking run simply starts; a blocking run waits in a nested event loop
 * that leaves user input queued.
 */
#include "Animation.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

QEasingCurve easingFor(Animation::Curve curve) {
    switch (curve) {
    case Animation::Curve::EaseIn:
        return QEasingCurve::InQuad;
    case Animation::Curve::EaseOut:
        return QEasingCurve::OutQuad;
    case Animation::Curve::Linear:
        return QEasingCurve::Linear;
    case Animation::Curve::EaseInOut:
        break;
    }
    // EaseInOut, and any value outside the listed cases, takes the quadratic in-out curve.
    return QEasingCurve::InOutQuad;
}

} // namespace

bool Animation::shiftHeld() {
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

Animation::Animation(double seconds, Curve curve, QObject* parent) : QObject(parent) {
    m_animation.setStartValue(0.0f);
    m_animation.setEndValue(1.0f);
    setDuration(seconds);
    setAnimationCurve(curve);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, &Animation::step);
    connect(&m_animation, &QAbstractAnimation::stateChanged, this,
            [this](QAbstractAnimation::State state) {
                if (state == QAbstractAnimation::Stopped)
                    Q_EMIT animationDidEnd();
            });
}

Animation::~Animation() {
    // No step and no end may reach a subclass that is already gone.
    m_animation.disconnect(this);
}

void Animation::setDuration(double seconds) {
    // Negative durations become 0; 0.25 seconds becomes 250 milliseconds.
    m_duration = std::max(seconds, 0.0);
    m_animation.setDuration(int(std::lround(m_duration * 1000)));
}

void Animation::setAnimationCurve(Curve curve) {
    m_curve = curve;
    m_animation.setEasingCurve(easingFor(curve));
}

void Animation::step(const QVariant& value) {
    m_progress = value.toFloat();
    setCurrentProgress(m_progress);
}

void Animation::startAnimation() {
    // A running animation is not restarted.
    if (isAnimating())
        return;
    // The platform's animation would end at once without a step.
    if (m_animation.duration() == 0) {
        // The subclass still gets the final progress, and listeners still get the end signal.
        step(1.0f);
        Q_EMIT animationDidEnd();
        return;
    }
    if (m_blockingMode == BlockingMode::Nonblocking) {
        m_animation.start();
        return;
    }
    QEventLoop loop;
    connect(this, &Animation::animationDidEnd, &loop, &QEventLoop::quit);
    // The loop quits when the animation ends or when this object is destroyed.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // start() can already run a step, and so subclass code; the check keeps the loop from waiting
    // on an object that is gone or an end signal already sent.
    const QPointer<Animation> self(this);
    m_animation.start();
    if (self && isAnimating())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void Animation::stopAnimation() {
    // Emits animationDidEnd through the Stopped state; m_progress keeps the last step.
    m_animation.stop();
}

bool Animation::isAnimating() const {
    return m_animation.state() == QAbstractAnimation::Running;
}
