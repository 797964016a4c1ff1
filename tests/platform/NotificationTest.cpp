/*
 * Exercises the shared default NotificationCenter and the default NotificationQueue. The center
 * calls handlers registered per observer object, per name and optionally per sender. The queue
 * holds notifications until the event loop runs, then posts them through that center. Both are
 * process-wide, so each case removes its observers or destroys their objects, leaving later cases
 * an empty center. Several cases pin down what a post does when handlers add or remove observers
 * while it is under way.
 */
#include "NotificationCenter.h"
#include "NotificationQueue.h"
#include "TestSupport.h"

#include <QObject>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(NotificationCenter, PostReachesObserversOfNameAndSender) {
    QObject observer;
    int any = 0, fromA = 0;
    int a = 0, b = 0;
    auto& nc = NotificationCenter::defaultCenter();
    nc.addObserver(&observer, "test.ping", [&](const Notification& n) {
        ++any;
        EXPECT_EQ(n.userInfo.value("day").toInt(), 20241231);
    });
    // Passing &a as the last argument limits this handler to posts whose sender is &a. Of the
    // three posts below, only the first reaches it, while the unfiltered handler counts both
    // test.ping posts: any 2, fromA 1.
    nc.addObserver(
        &observer, "test.ping", [&](const Notification&) { ++fromA; }, &a);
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
    // Destroying the observer drops its registration without a removeObserver call, so the second
    // post calls nothing and the count for the name falls to 0.
    observer.reset();
    NotificationCenter::defaultCenter().post("test.gone");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount("test.gone"), 0);
}

TEST(NotificationCenter, ObserverRemovedDuringPostIsSkipped) {
    QObject first, second;
    int secondCalls = 0;
    auto& nc = NotificationCenter::defaultCenter();
    // first was added earlier, so it runs first and removes second before second's turn in the
    // same post.
    nc.addObserver(&first, "test.remove", [&](const Notification&) { nc.removeObserver(&second); });
    nc.addObserver(&second, "test.remove", [&](const Notification&) { ++secondCalls; });
    nc.post("test.remove");
    EXPECT_EQ(secondCalls, 0);
    nc.removeObserver(&first);
}

TEST(NotificationCenter, ObserversAreCalledInTheOrderTheyWereAdded) {
    QObject a, b;
    QStringList calls;
    auto& nc = NotificationCenter::defaultCenter();
    nc.addObserver(&a, "test.order", [&](const Notification&) { calls << "a1"; });
    // An empty name registers for every notification name, so the handler filters by name itself.
    // It still runs in registration order, between a's and b's named handlers.
    nc.addObserver(&b, {}, [&](const Notification& n) {
        if (n.name == "test.order")
            calls << "b-any";
    });
    nc.addObserver(&b, "test.order", [&](const Notification&) {
        calls << "b2";
        // Added while posting: not called for this notification.
        nc.addObserver(&a, "test.order", [&](const Notification&) { calls << "late"; });
    });
    nc.addObserver(&a, "test.other", [&](const Notification&) { calls << "other"; });
    nc.post("test.order");
    EXPECT_EQ(calls, (QStringList{"a1", "b-any", "b2"}));
    nc.removeObserver(&a);
    nc.removeObserver(&b);
    EXPECT_EQ(nc.observerCount("test.order"), 0);
    EXPECT_EQ(nc.observerCount("test.other"), 0);
}

TEST(NotificationCenter, RemovalByNameAndByTokenLeavesTheRest) {
    QObject observer;
    int ping = 0, pong = 0, extra = 0;
    auto& nc = NotificationCenter::defaultCenter();
    nc.addObserver(&observer, "test.ping", [&](const Notification&) { ++ping; });
    nc.addObserver(&observer, "test.pong", [&](const Notification&) { ++pong; });
    const quint64 token =
        nc.addObserver(&observer, "test.ping", [&](const Notification&) { ++extra; });
    nc.removeObserver(token);
    nc.removeObserver(token); // a second time does nothing
    nc.post("test.ping");
    // Removal by object and name leaves the same object's test.pong handler. The test.ping post
    // above ran only the handler without a token: ping 1, extra 0.
    nc.removeObserver(&observer, "test.ping");
    nc.post("test.ping");
    nc.post("test.pong");
    EXPECT_EQ(ping, 1);
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(pong, 1);
    EXPECT_EQ(nc.observerCount("test.pong"), 1);
    nc.removeObserver(&observer);
}

TEST(NotificationCenter, HandlerRemovingItselfAndLaterObserversDuringPost) {
    QObject self, later;
    int selfCalls = 0, laterCalls = 0;
    auto& nc = NotificationCenter::defaultCenter();
    quint64 token = 0;
    // The handler captures token by reference, so when a post calls it, it reads the value
    // assigned here after addObserver returns.
    token = nc.addObserver(&self, "test.self", [&](const Notification&) {
        ++selfCalls;
        nc.removeObserver(token);
        nc.removeObserver(&later, "test.self");
    });
    nc.addObserver(&later, "test.self", [&](const Notification&) { ++laterCalls; });
    nc.post("test.self");
    nc.post("test.self");
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(laterCalls, 0);
    EXPECT_EQ(nc.observerCount("test.self"), 0);
}

TEST(NotificationCenter, ManyObserversComeAndGo) {
    auto& nc = NotificationCenter::defaultCenter();
    std::vector<std::unique_ptr<QObject>> observers;
    int calls = 0;
    for (int i = 0; i < 5000; ++i) {
        observers.push_back(std::make_unique<QObject>());
        nc.addObserver(observers.back().get(), "test.many", [&](const Notification&) { ++calls; });
    }
    // Removing the 2500 even-indexed observers leaves 2500 to count the post. Clearing the vector
    // then destroys the rest, so the next post counts none.
    for (size_t i = 0; i < observers.size(); i += 2)
        nc.removeObserver(observers[i].get());
    nc.post("test.many");
    EXPECT_EQ(calls, 2500);
    observers.clear();
    nc.post("test.many");
    EXPECT_EQ(calls, 2500);
    EXPECT_EQ(nc.observerCount("test.many"), 0);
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
    // With no mode given, the two senderA posts merge into one while senderB's stays apart, which
    // makes perSender 2. The five CoalesceOnName posts above yield a single layout.
    q.enqueue({"test.scroll", &senderA, {}});
    q.enqueue({"test.scroll", &senderA, {}});
    q.enqueue({"test.scroll", &senderB, {}});
    // Nothing is delivered before control returns to the event loop.
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(perSender, 0);
    // Runs the event loop until the queue has nothing pending; the assertion fails if
    // ProcessEventsUntil gives up first.
    ASSERT_TRUE(ProcessEventsUntil([&] { return q.pendingCount() == 0; }));
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(perSender, 2);
    nc.removeObserver(&observer);
}

TEST(NotificationQueue, UncoalescedPostsAllArriveInOrder) {
    QObject observer;
    QList<int> seen;
    NotificationCenter::defaultCenter().addObserver(
        &observer, "test.seq",
        [&](const Notification& n) { seen << n.userInfo.value("n").toInt(); });
    // CoalesceNone keeps all three enqueued notifications, and they arrive in the order enqueued,
    // so seen becomes 0, 1, 2.
    for (int i = 0; i < 3; ++i)
        NotificationQueue::defaultQueue().enqueue({"test.seq", nullptr, {{"n", i}}},
                                                  NotificationQueue::CoalesceNone);
    ASSERT_TRUE(ProcessEventsUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (QList<int>{0, 1, 2}));
}
