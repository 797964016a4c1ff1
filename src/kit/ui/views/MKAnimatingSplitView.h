// A split view whose divider slides open or shut instead of jumping there,
// and the animation that moves it. The panes lie side by side.
#pragma once

#include "Animation.h"

#include <QPointer>
#include <QSplitter>

#include <cstdint>
#include <optional>

class MKAnimatingSplitView;

// What the split view's owner may say about where a divider can go; an
// answer left out keeps the split view's own limit.
class MKSplitViewDelegate {
public:
    virtual ~MKSplitViewDelegate() = default;
    virtual std::optional<double> constrainMinCoordinate(MKAnimatingSplitView& view,
                                                         double proposed, uint64_t index) {
        Q_UNUSED(view);
        Q_UNUSED(proposed);
        Q_UNUSED(index);
        return std::nullopt;
    }
    virtual std::optional<double> constrainMaxCoordinate(MKAnimatingSplitView& view,
                                                         double proposed, uint64_t index) {
        Q_UNUSED(view);
        Q_UNUSED(proposed);
        Q_UNUSED(index);
        return std::nullopt;
    }
};

// Moves its split view's divider to each step's progress.
class MKSplitAnimation : public Animation {
    Q_OBJECT
public:
    MKSplitAnimation(double seconds, Curve curve, QObject* parent = nullptr);

    MKAnimatingSplitView* delegate() const { return m_delegate; }
    void setDelegate(MKAnimatingSplitView* delegate) { m_delegate = delegate; }

protected:
    void setCurrentProgress(float progress) override;

private:
    QPointer<MKAnimatingSplitView> m_delegate;
};

class MKAnimatingSplitView : public QSplitter {
    Q_OBJECT
public:
    // How long a divider takes to shut a pane, and to open a shut one.
    static constexpr double kShutSeconds = 0.1125;
    static constexpr double kOpenSeconds = 0.45;

    explicit MKAnimatingSplitView(QWidget* parent = nullptr);

    MKSplitViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(MKSplitViewDelegate* delegate) { m_delegate = delegate; }

    // Slides divider `index` (between panes index and index + 1) to shut the
    // pane on its right (`right`) or on its left; when that pane is shut
    // already, opens it all the way instead. Returns when the divider is there.
    void animateSegment(uint64_t index, bool right);
    // Places the divider `progress` of the way from its starting to its
    // ending position, in whole points, and shows the panes at once.
    void animateSplitToPosition(double progress);

    // The divider's x where the slide begins and where it ends.
    double startingPosition() const { return m_startingPosition; }
    double endingPosition() const { return m_endingPosition; }
    uint64_t splitToAnimate() const { return m_splitToAnimate; }
    bool isAnimating() const { return m_isAnimating; }
    // The duration of the last slide, in seconds.
    double lastDuration() const { return m_lastDuration; }

    // The left edge of divider `index`, and its farthest positions either way.
    double positionOfDivider(uint64_t index) const;
    double minPossiblePositionOfDivider(uint64_t index) const;
    double maxPossiblePositionOfDivider(uint64_t index) const;
    void setPositionOfDivider(double position, uint64_t index);

private:
    double m_startingPosition = 0;
    double m_endingPosition = 0;
    uint64_t m_splitToAnimate = 0;
    bool m_isAnimating = false;
    double m_lastDuration = 0;
    MKSplitViewDelegate* m_delegate = nullptr;
};
