// A change that runs step by step over a fixed time, as the desktop's
// animation service provides it. A subclass receives the progress of each
// step (0 to 1, shaped by the curve) in setCurrentProgress and turns it into
// an effect. A blocking run returns only when the animation has ended;
// meanwhile timers, queued calls and painting go on, but user input waits.
#pragma once

#include <QObject>
#include <QVariantAnimation>

class Animation : public QObject {
    Q_OBJECT
public:
    enum class Curve { EaseInOut, EaseIn, EaseOut, Linear };
    enum class BlockingMode { Blocking, Nonblocking };

    // How much longer an animation set up with Shift held runs (slow motion).
    static constexpr double kSlowMotionFactor = 10;
    // Whether the Shift key is held now.
    static bool shiftHeld();

    // A blocking animation of `seconds`.
    Animation(double seconds, Curve curve, QObject* parent = nullptr);
    ~Animation() override;

    double duration() const { return m_duration; }
    void setDuration(double seconds);
    Curve animationCurve() const { return m_curve; }
    void setAnimationCurve(Curve curve);
    BlockingMode animationBlockingMode() const { return m_blockingMode; }
    void setAnimationBlockingMode(BlockingMode mode) { m_blockingMode = mode; }

    // Runs the animation from progress 0 to 1. A blocking animation returns
    // when it has ended (or was stopped or destroyed meanwhile).
    virtual void startAnimation();
    // Stops where it is; the last progress stays.
    void stopAnimation();
    bool isAnimating() const;
    // The progress of the last step, 0 before the first.
    float currentProgress() const { return m_progress; }

Q_SIGNALS:
    // The animation has run to its end or was stopped.
    void animationDidEnd();

protected:
    // Turns one step's progress into the animation's effect.
    virtual void setCurrentProgress(float progress) = 0;

private:
    void step(const QVariant& value);

    QVariantAnimation m_animation;
    double m_duration = 0;
    Curve m_curve = Curve::EaseInOut;
    BlockingMode m_blockingMode = BlockingMode::Blocking;
    float m_progress = 0;
};
