/*
 * Passes each animation step's progress to the delegate, and does nothing while none is set.
 */
#include "fields/MKDisclosureAnimation.h"

MKDisclosureAnimation::MKDisclosureAnimation(double seconds, Curve curve, QObject* parent)
    : Animation(seconds, curve, parent) {}

void MKDisclosureAnimation::setCurrentProgress(float progress) {
    if (m_delegate)
        m_delegate->setDisclosurePosition(progress);
}
