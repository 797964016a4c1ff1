#include "MKPopoverBaseVC.h"
#include "NotificationCenter.h"
#include "TestSupport.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct CountingDependent : MKPopoverDependent {
    int told = 0;
    void popoverWillClose() override { ++told; }
};

class PopoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPopovers();
        NotificationCenter::defaultCenter().addObserver(
            &m_observer, QString::fromLatin1(kClosePopoversNotification),
            [this](const Notification&) { ++m_closeRequests; });
    }
    void TearDown() override { ResetPopovers(); }

    static std::unique_ptr<QWidget> shownPopup() {
        auto popup = std::make_unique<QWidget>(nullptr, Qt::Popup);
        popup->resize(50, 40);
        popup->show();
        return popup;
    }

    QObject m_observer;
    int m_closeRequests = 0;
};

TEST_F(PopoverTest, ClosePopoversWithoutControllersPostsNothing) {
    EXPECT_FALSE(MKPopoverBaseVC::arePopoversRegistered());
    MKPopoverBaseVC::closePopovers();
    EXPECT_EQ(m_closeRequests, 0);
}

TEST_F(PopoverTest, ClosePopoversClosesEveryRegisteredPopover) {
    MKPopoverBaseVC first;
    MKPopoverBaseVC second;
    CountingDependent dependent;
    first.setDependent(&dependent);
    const auto firstPopup = shownPopup();
    const auto secondPopup = shownPopup();
    first.setPopover(firstPopup.get());
    second.setPopover(secondPopup.get());
    EXPECT_EQ(MKPopoverBaseVC::popoverCount(), 2u);

    MKPopoverBaseVC::closePopovers();
    EXPECT_EQ(m_closeRequests, 1);
    EXPECT_FALSE(firstPopup->isVisible());
    EXPECT_FALSE(secondPopup->isVisible());
    EXPECT_EQ(dependent.told, 1);
    EXPECT_EQ(first.popover(), nullptr);
    EXPECT_EQ(MKPopoverBaseVC::popoverCount(), 0u);

    // Unregistered now: a second request posts nothing.
    MKPopoverBaseVC::closePopovers();
    EXPECT_EQ(m_closeRequests, 1);
}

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
    MKPopoverBaseVC closing;
    MKPopoverBaseVC open;
    CountingDependent dependent;
    closing.setDependent(&dependent);
    const auto popup = shownPopup();
    closing.setPopover(popup.get());
    ASSERT_EQ(MKPopoverBaseVC::popoverCount(), 2u);
    closing.popoverWillClose();
    closing.popoverWillClose();
    EXPECT_EQ(MKPopoverBaseVC::popoverCount(), 1u);
    EXPECT_EQ(dependent.told, 1);
    // A detached controller no longer answers the close request.
    popup->show();
    MKPopoverBaseVC::closePopovers();
    EXPECT_TRUE(popup->isVisible());
}

TEST_F(PopoverTest, CountNeverGoesBelowZero) {
    MKPopoverBaseVC controller;
    const auto popup = shownPopup();
    controller.setPopover(popup.get());
    ResetPopovers();
    popup->close();
    EXPECT_EQ(MKPopoverBaseVC::popoverCount(), 0u);
    EXPECT_FALSE(MKPopoverBaseVC::arePopoversRegistered());
}

TEST_F(PopoverTest, ControllerReleasedWithoutClosingStaysCounted) {
    const auto popup = shownPopup();
    {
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
