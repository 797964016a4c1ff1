#include "views/MKAnimatingSplitView.h"

#include <algorithm>
#include <cmath>

MKSplitAnimation::MKSplitAnimation(double seconds, Curve curve, QObject* parent)
    : Animation(seconds, curve, parent) {}

void MKSplitAnimation::setCurrentProgress(float progress) {
    if (m_delegate)
        m_delegate->animateSplitToPosition(double(progress));
}

MKAnimatingSplitView::MKAnimatingSplitView(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {}

// Qt counts a splitter's handles from 1: handle i lies before pane i, so
// the divider after pane `index` is handle index + 1.

double MKAnimatingSplitView::positionOfDivider(uint64_t index) const {
    const QWidget* pane = widget(int(index));
    return pane ? pane->geometry().x() + pane->geometry().width() : 0;
}

double MKAnimatingSplitView::minPossiblePositionOfDivider(uint64_t index) const {
    int min = 0;
    getRange(int(index) + 1, &min, nullptr);
    return min;
}

double MKAnimatingSplitView::maxPossiblePositionOfDivider(uint64_t index) const {
    int max = 0;
    getRange(int(index) + 1, nullptr, &max);
    return max;
}

void MKAnimatingSplitView::setPositionOfDivider(double position, uint64_t index) {
    moveSplitter(int(std::lround(position)), int(index) + 1);
}

void MKAnimatingSplitView::animateSegment(uint64_t index, bool right) {
    if (m_isAnimating || int(index) + 1 >= count())
        return;
    m_splitToAnimate = index;
    const double min = minPossiblePositionOfDivider(index);
    const double max = maxPossiblePositionOfDivider(index);
    double lowest = min;
    double highest = max;
    if (m_delegate) {
        lowest = m_delegate->constrainMinCoordinate(*this, lowest, index + 1).value_or(lowest);
        highest = m_delegate->constrainMaxCoordinate(*this, highest, index).value_or(highest);
    }
    // The pane right of the divider is shut at the far right, the one left
    // of it at the far left.
    const double shut = right ? highest : lowest;
    const double open = right ? lowest : highest;
    m_startingPosition = positionOfDivider(index);
    double seconds = 0;
    if (std::abs(m_startingPosition - shut) > handleWidth()) {
        m_endingPosition = shut;
        seconds = kShutSeconds;
    } else {
        m_endingPosition = open;
        seconds = kOpenSeconds;
    }
    if (Animation::shiftHeld())
        seconds *= Animation::kSlowMotionFactor;
    m_lastDuration = seconds;
    m_isAnimating = true;
    const QPointer<MKAnimatingSplitView> self(this);
    MKSplitAnimation animation(seconds, Animation::Curve::EaseInOut);
    animation.setDelegate(this);
    animation.startAnimation();
    // The run lets timers fire, and one of them may have closed the view.
    if (self)
        m_isAnimating = false;
}

void MKAnimatingSplitView::animateSplitToPosition(double progress) {
    const double position =
        std::round(float(m_startingPosition + progress * (m_endingPosition - m_startingPosition)));
    setPositionOfDivider(position, m_splitToAnimate);
    repaint();
}
