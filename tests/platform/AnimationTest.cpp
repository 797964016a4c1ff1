/*
 * Checks Animation's two run modes. A blocking run returns from startAnimation only when it ends;
 * during it, timers, queued calls and NotificationQueue posts still run, but user input is held
 * until it is over. A nonblocking run returns at once and signals animationDidEnd later.
 * RecordingAnimation keeps every progress value handed to setCurrentProgress, so tests can read
 * the first and last steps. A stop or a zero duration ends a run.
 */
#include "Animation.h"

#include "NotificationCenter.h"
#include "NotificationQueue.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <vector>

namespace {

class RecordingAnimation : public Animation {
public:
    using Animation::Animation;
    std::vector<float> steps;

protected:
    void setCurrentProgress(float progress) override { steps.push_back(progress); }
};

class KeyCounter : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

TEST(Animation, ABlockingRunLetsTimersAndQueuedWorkGoOnButHoldsUserInput) {
    KeyCounter window;
    window.resize(100, 100);
    window.show();
    window.activateWindow();
    window.setFocus();
    ASSERT_TRUE(window.windowHandle());

    QObject observer;
    bool notified = false;
    bool timerFired = false;
    bool queuedCall = false;
    const QString name = QStringLiteral("animationTest.note");
    NotificationCenter::defaultCenter().addObserver(&observer, name,
                                                    [&](const Notification&) { notified = true; });
    RecordingAnimation animation(0.15, Animation::Curve::EaseInOut);
    // The timer is posted before startAnimation, so it can fire only inside the animation's own
    // loop. isAnimating being true there proves it.
    QTimer::singleShot(0, [&] {
        timerFired = true;
        NotificationQueue::defaultQueue().enqueue({name, nullptr, {}});
        QMetaObject::invokeMethod(
            &observer, [&] { queuedCall = true; }, Qt::QueuedConnection);
        // A key typed while the animation runs, as the window system hands it over.
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window.windowHandle(), QEvent::KeyPress, Qt::Key_A, Qt::NoModifier,
            QStringLiteral("a"));
        EXPECT_TRUE(animation.isAnimating());
    });
    // Blocking is the default, so this returns only once the run has ended.
    animation.startAnimation();

    EXPECT_FALSE(animation.isAnimating());
    EXPECT_TRUE(timerFired);
    EXPECT_TRUE(queuedCall);
    EXPECT_TRUE(notified);
    // The key sits in the window system queue and is not delivered while the run lasts.
    EXPECT_EQ(window.keys, 0);
    ASSERT_GE(animation.steps.size(), 2u);
    // The first step comes early in the run and the last step is exactly 1.
    EXPECT_LT(animation.steps.front(), 0.5f);
    EXPECT_EQ(animation.steps.back(), 1.0f);
    EXPECT_EQ(animation.currentProgress(), 1.0f);

    // Once the run is over the key arrives.
    QApplication::processEvents();
    // The held key is delivered afterwards, not dropped.
    EXPECT_EQ(window.keys, 1);
    NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST(Animation, AnAnimationThatReturnsAtOnceWhenItDoesNotBlock) {
    RecordingAnimation animation(0.05, Animation::Curve::Linear);
    animation.setAnimationBlockingMode(Animation::BlockingMode::Nonblocking);
    bool ended = false;
    QObject::connect(&animation, &Animation::animationDidEnd, [&] { ended = true; });
    animation.startAnimation();
    EXPECT_TRUE(animation.isAnimating());
    EXPECT_FALSE(ended);
    // qWaitFor keeps processing events for up to 2000 ms, during which the nonblocking run
    // finishes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 2000));
    EXPECT_EQ(animation.steps.back(), 1.0f);
}

TEST(Animation, StoppingEndsABlockingRun) {
    // A 30-second run is stopped after 20 ms by a timer that fires inside its blocking loop. If
    // stopping did not end it, the test would last the full 30 seconds.
    RecordingAnimation animation(30.0, Animation::Curve::Linear);
    QTimer::singleShot(20, [&] { animation.stopAnimation(); });
    animation.startAnimation();
    EXPECT_FALSE(animation.isAnimating());
    EXPECT_LT(animation.currentProgress(), 0.5f);
}

TEST(Animation, AZeroDurationEndsAtOnceAtTheEnd) {
    // With zero duration the run ends at once, with progress at 1.
    RecordingAnimation animation(0, Animation::Curve::EaseInOut);
    animation.startAnimation();
    EXPECT_FALSE(animation.isAnimating());
    EXPECT_EQ(animation.currentProgress(), 1.0f);
}

} // namespace
