// Turns a disclosure triangle: each step of the animation hands its progress
// to the delegate, which turns its triangle that far. The creator chooses the
// duration, the curve and whether the run blocks.
#pragma once

#include "Animation.h"

class MKDisclosureAnimationDelegate {
public:
    virtual ~MKDisclosureAnimationDelegate() = default;
    // How far the triangle has turned, from 0 to 1.
    virtual void setDisclosurePosition(float position) = 0;
};

class MKDisclosureAnimation : public Animation {
    Q_OBJECT
public:
    MKDisclosureAnimation(double seconds, Curve curve, QObject* parent = nullptr);

    MKDisclosureAnimationDelegate* delegate() const { return m_delegate; }
    void setDelegate(MKDisclosureAnimationDelegate* delegate) { m_delegate = delegate; }

protected:
    void setCurrentProgress(float progress) override;

private:
    MKDisclosureAnimationDelegate* m_delegate = nullptr;
};
