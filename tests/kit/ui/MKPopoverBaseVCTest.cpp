/*
 * Tests the shared registry of popover controllers. Calling setPopover with a shown popup raises a
 * shared count. closePopovers posts one close notification when that count is above zero, then
 * closes each registered popup, tells its dependent and clears the controller's popover. Closing a
 * popup also records it as the last close event until the event loop turns. The fixture resets the
 * registry before and after each test and counts the close notifications through an observer.
 */
#include "alerts/MKPopoverBaseVC.h"
#include "NotificationCenter.h"
#include "TestSupport.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts how often its popover is about to close, so tests can check that a dependent hears
// exactly once per close.
struct CountingDependent : MKPopoverDependent {
    int told = 0;
    void popoverWillClose() override { ++told; }
};

class PopoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Brings the shared count to zero so registrations from an earlier test cannot leak in;
        // CountNeverGoesBelowZero relies on this zeroing.
        ResetPopovers();
        // m_observer is only the key the observer is registered under; the lambda adds one to
        // m_closeRequests for each close notification posted.
        NotificationCenter::defaultCenter().addObserver(
            &m_observer, QString::fromLatin1(kClosePopoversNotification),
            [this](const Notification&) { ++m_closeRequests; });
    }
    void TearDown() override { ResetPopovers(); }

    // A parentless popup, shown so that tests can later check isVisible; the caller owns it
    // through the returned pointer.
    static std::unique_ptr<QWidget> shownPopup() {
        auto popup = std::make_unique<QWidget>(nullptr, Qt::Popup);
        popup->resize(50, 40);
        popup->show();
        return popup;
    }

    // Two registered controllers showing popups; the first has a dependent.
    void registerTwo() {
        m_first = std::make_unique<MKPopoverBaseVC>();
        m_second = std::make_unique<MKPopoverBaseVC>();
        m_first->setDependent(&m_dependent);
        m_firstPopup = shownPopup();
        m_secondPopup = shownPopup();
        // Each setPopover with a shown popup adds one to the shared count, giving the 2 checked
        // below.
        m_first->setPopover(m_firstPopup.get());
        m_second->setPopover(m_secondPopup.get());
        ASSERT_EQ(MKPopoverBaseVC::popoverCount(), 2u);
    }

    QObject m_observer;
    int m_closeRequests = 0;
    CountingDependent m_dependent;
    std::unique_ptr<QWidget> m_firstPopup;
    std::unique_ptr<QWidget> m_secondPopup;
    std::unique_ptr<MKPopoverBaseVC> m_first;
    std::unique_ptr<MKPopoverBaseVC> m_second;
};

TEST_F(PopoverTest, ClosePopoversWithoutControllersPostsNothing) {
    EXPECT_FALSE(MKPopoverBaseVC::arePopoversRegistered());
    // With nothing registered, the call must not post the notification.
    MKPopoverBaseVC::closePopovers();
    EXPECT_EQ(m_closeRequests, 0);
}

TEST_F(PopoverTest, ClosePopoversClosesEveryRegisteredPopover) {
    registerTwo();
    MKPopoverBaseVC::closePopovers();
    // One notification for the whole request, not one per controller.
    EXPECT_EQ(m_closeRequests, 1);
    EXPECT_FALSE(m_firstPopup->isVisible());
    EXPECT_FALSE(m_secondPopup->isVisible());
    EXPECT_EQ(m_dependent.told, 1);
    // Closing clears the controller's popover as well as hiding the widget.
    EXPECT_EQ(m_first->popover(), nullptr);
    EXPECT_EQ(MKPopoverBaseVC::popoverCount(), 0u);

    // Unregistered now: a second request posts nothing.
    MKPopoverBaseVC::closePopovers();
    EXPECT_EQ(m_closeRequests, 1);
}

// lastCloseEvent stays set to the closed popup within the same event and is cleared once the loop
// runs, which ProcessEventsUntil waits for.
TEST_F(PopoverTest, LastCloseIsRememberedUntilTheEventLoopTurns) {
    MKPopoverBaseVC controller;
    const auto popup = shownPopup();
    controller.setPopover(popup.get());
    EXPECT_EQ(MKPopoverBaseVC::lastCloseEvent(), nullptr);
    popup->close();
    EXPECT_EQ(MKPopoverBaseVC::lastCloseEvent(), popup.get());
    EXPECT_TRUE(ProcessEventsUntil([] { return MKPopoverBaseVC::lastCloseEvent() == nullptr; }));
}

TEST_F(PopoverTest, ClosingTwiceLowersTheCountOnce) {
    registerTwo();
    // The second call on the same controller is ignored: the count drops from 2 to 1, not to 0,
    // and the dependent is told only once.
    m_first->popoverWillClose();
    m_first->popoverWillClose();
    EXPECT_EQ(MKPopoverBaseVC::popoverCount(), 1u);
    EXPECT_EQ(m_dependent.told, 1);
    // A detached controller no longer answers the close request.
    MKPopoverBaseVC::closePopovers();
    // The detached first controller no longer answers the request, so its popup stays shown while
    // the second one closes.
    EXPECT_TRUE(m_firstPopup->isVisible());
    EXPECT_FALSE(m_secondPopup->isVisible());
}

TEST_F(PopoverTest, CountNeverGoesBelowZero) {
    MKPopoverBaseVC controller;
    const auto popup = shownPopup();
    controller.setPopover(popup.get());
    // The count is zeroed while the controller still holds its popup, so the close that follows
    // would take the count below zero if nothing stopped it.
    ResetPopovers();
    popup->close();
    EXPECT_EQ(MKPopoverBaseVC::popoverCount(), 0u);
    EXPECT_FALSE(MKPopoverBaseVC::arePopoversRegistered());
}

TEST_F(PopoverTest, ControllerReleasedWithoutClosingStaysCounted) {
    const auto popup = shownPopup();
    {
        // The controller is destroyed while its popup is still shown. The count stays at 1,
        // closing the popup later does not lower it, and closePopovers still sees a registration
        // and posts.
        MKPopoverBaseVC controller;
        controller.setPopover(popup.get());
    }
    EXPECT_EQ(MKPopoverBaseVC::popoverCount(), 1u);
    popup->close();
    EXPECT_EQ(MKPopoverBaseVC::popoverCount(), 1u);
    MKPopoverBaseVC::closePopovers();
    EXPECT_EQ(m_closeRequests, 1);
}

} // namespace
