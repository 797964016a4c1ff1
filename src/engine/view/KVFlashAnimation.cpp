#include "KVFlashAnimation.h"

#include "KVDocument.h"
#include "KVDraftView.h"
#include "select/SelectionFlash.h"

#include <QEasingCurve>

KVFlashAnimation::KVFlashAnimation(KVDraftView* view) : QVariantAnimation(view), m_view(view) {
    setDuration(kFlashDuration);
    setEasingCurve(QEasingCurve::InOutQuad);
    setStartValue(0.0f);
    setEndValue(1.0f);
}

void KVFlashAnimation::updateCurrentValue(const QVariant& value) {
    // The view checks on every tick that its pane still exists and stops
    // the flash when it does not.
    if (m_view && state() == Running)
        m_view->setFlashProgress(value.toFloat());
}

void KVFlashAnimation::updateState(State newState, State oldState) {
    QVariantAnimation::updateState(newState, oldState);
    if (newState == Stopped && m_view)
        m_view->endFlash();
}
