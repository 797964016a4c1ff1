#include "NotificationCenter.h"
#include "NotificationQueue.h"
#include "TestSupport.h"

#include <QObject>
#include <gtest/gtest.h>

#include <memory>

TEST(NotificationCenter, PostReachesObserversOfNameAndSender) {
    QObject observer;
    int any = 0, fromA = 0;
    int a = 0, b = 0;
    auto& nc = NotificationCenter::defaultCenter();
    nc.addObserver(&observer, "test.ping", [&](const Notification& n) {
        ++any;
        EXPECT_EQ(n.userInfo.value("day").toInt(), 20241231);
    });
    nc.addObserver(&observer, "test.ping", [&](const Notification&) { ++fromA; }, &a);
    nc.post("test.ping", &a, {{"day", 20241231}});
    nc.post("test.ping", &b, {{"day", 20241231}});
    nc.post("test.other", &a);
    EXPECT_EQ(any, 2);
    EXPECT_EQ(fromA, 1);
    nc.removeObserver(&observer);
    nc.post("test.ping", &a, {{"day", 20241231}});
    EXPECT_EQ(any, 2);
}

TEST(NotificationCenter, DestroyedObserverIsNeverCalled) {
    auto observer = std::make_unique<QObject>();
    int calls = 0;
    NotificationCenter::defaultCenter().addObserver(observer.get(), "test.gone",
                                                    [&](const Notification&) { ++calls; });
    NotificationCenter::defaultCenter().post("test.gone");
    observer.reset();
    NotificationCenter::defaultCenter().post("test.gone");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount("test.gone"), 0);
}

TEST(NotificationCenter, ObserverRemovedDuringPostIsSkipped) {
    QObject first, second;
    int secondCalls = 0;
    auto& nc = NotificationCenter::defaultCenter();
    nc.addObserver(&first, "test.remove", [&](const Notification&) { nc.removeObserver(&second); });
    nc.addObserver(&second, "test.remove", [&](const Notification&) { ++secondCalls; });
    nc.post("test.remove");
    EXPECT_EQ(secondCalls, 0);
    nc.removeObserver(&first);
}

TEST(NotificationQueue, IdlePostsCoalesceAndWaitForTheLoop) {
    QObject observer;
    int layouts = 0, perSender = 0;
    int senderA = 0, senderB = 0;
    auto& nc = NotificationCenter::defaultCenter();
    nc.addObserver(&observer, "test.layout", [&](const Notification&) { ++layouts; });
    nc.addObserver(&observer, "test.scroll", [&](const Notification&) { ++perSender; });

    auto& q = NotificationQueue::defaultQueue();
    for (int i = 0; i < 5; ++i)
        q.enqueue({"test.layout", nullptr, {}}, NotificationQueue::CoalesceOnName);
    q.enqueue({"test.scroll", &senderA, {}});
    q.enqueue({"test.scroll", &senderA, {}});
    q.enqueue({"test.scroll", &senderB, {}});
    // Nothing is delivered before control returns to the event loop.
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(perSender, 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return q.pendingCount() == 0; }));
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(perSender, 2);
    nc.removeObserver(&observer);
}

TEST(NotificationQueue, UncoalescedPostsAllArriveInOrder) {
    QObject observer;
    QList<int> seen;
    NotificationCenter::defaultCenter().addObserver(
        &observer, "test.seq", [&](const Notification& n) { seen << n.userInfo.value("n").toInt(); });
    for (int i = 0; i < 3; ++i)
        NotificationQueue::defaultQueue().enqueue({"test.seq", nullptr, {{"n", i}}},
                                                  NotificationQueue::CoalesceNone);
    ASSERT_TRUE(ProcessEventsUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (QList<int>{0, 1, 2}));
}
