/*
 * Tests MakePiecesInOrder and OrderedPieces, which make numbered pieces, on worker threads or the
 * calling thread, and hand them to a consumer strictly in index order. The make callback gets the
 * piece index and a PieceAbandoned it can poll; the consumer returns false to stop the making. The
 * tests cover order and completeness for several counts, a process bound to one processor, how
 * many pieces are made ahead before handOn starts, stopping on a refused piece, and abandoning
 * worker pieces that the calling thread has made itself.
 */
#include "MKOrderedPieces.h"

#include <QList>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <sched.h>
#include <set>
#include <thread>

namespace {

// Each piece's text carries its index, so the concatenation shows any piece missing, repeated or
// out of place.
QByteArray pieceText(qsizetype piece) {
    return "piece " + QByteArray::number(piece) + ';';
}

TEST(OrderedPieces, EveryPieceIsHandedOnOnceInOrder) {
    // A count of zero checks that nothing is handed on and the call still answers true; 200 keeps
    // many pieces in flight at once.
    for (const qsizetype count : {0, 1, 2, 7, 200}) {
        std::atomic<int> made{0};
        const auto make = [&](qsizetype piece, const PieceAbandoned&) {
            ++made;
            // Some pieces take a while, so that later ones are ready first.
            if (piece % 5 == 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return pieceText(piece);
        };
        QByteArray handedOn;
        QByteArray expected;
        for (qsizetype piece = 0; piece < count; ++piece)
            expected += pieceText(piece);
        EXPECT_TRUE(MakePiecesInOrder(count, make, [&](QByteArray&& piece) {
            handedOn += piece;
            return true;
        }));
        EXPECT_EQ(handedOn, expected) << count;
        // At least rather than exactly count, because a piece may be made more than once, as the
        // abandonment test below shows; only the handed-on text must match exactly.
        EXPECT_GE(made, count);
    }
}

TEST(OrderedPieces, ProcessBoundToOneProcessorMakesEveryPieceOnTheCallingThread) {
    // Workers there would only take turns with the calling thread. Threads
    // started from here inherit this thread's binding.
    cpu_set_t before;
    // The current binding is saved so it can be restored, and the lowest allowed processor is the
    // one kept.
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    int processor = 0;
    while (!CPU_ISSET(processor, &before))
        ++processor;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    // A pid of 0 binds the calling thread, which is also the binding workers would inherit.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    std::mutex mutex;
    std::set<std::thread::id> makers;
    const auto make = [&](qsizetype piece, const PieceAbandoned&) {
        const std::lock_guard lock(mutex);
        makers.insert(std::this_thread::get_id());
        return pieceText(piece);
    };
    QByteArray handedOn;
    const bool done = MakePiecesInOrder(50, make, [&](QByteArray&& piece) {
        handedOn += piece;
        return true;
    });
    // Restored straight after the making, before the checks, so the rest of the run gets all
    // processors back.
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_TRUE(done);
    EXPECT_TRUE(handedOn.startsWith(pieceText(0)) && handedOn.endsWith(pieceText(49)));
    // The set holds only this thread's id, so no worker made any piece.
    EXPECT_EQ(makers, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(OrderedPieces, WorkersMakeTheFirstPiecesBeforeHandingOnBegins) {
    cpu_set_t usable;
    ASSERT_EQ(sched_getaffinity(0, sizeof usable, &usable), 0);
    // With a single usable processor no worker runs alongside, so nothing would be made ahead.
    if (CPU_COUNT(&usable) < 2)
        GTEST_SKIP() << "no processor for a worker";
    std::atomic<int> begun{0};
    const auto make = [&](qsizetype piece, const PieceAbandoned&) {
        ++begun;
        return pieceText(piece);
    };
    // The test waits up to 5 seconds for exactly 8 pieces to begin, then 20 ms more to see that no
    // ninth starts before handOn is called.
    OrderedPieces pieces(20, make, 8);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (begun < 8 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(begun, 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(begun, 8) << "no more than asked for ahead";
    QByteArray handedOn;
    QByteArray expected;
    for (qsizetype piece = 0; piece < 20; ++piece)
        expected += pieceText(piece);
    EXPECT_TRUE(pieces.handOn([&](QByteArray&& piece) {
        handedOn += piece;
        return true;
    }));
    EXPECT_EQ(handedOn, expected);
}

TEST(OrderedPieces, RefusedPieceStopsTheMaking) {
    // furthest keeps the highest index any make call has reached; the compare-exchange loop only
    // raises it and retries when another thread changed it first.
    std::atomic<qsizetype> furthest{-1};
    const auto make = [&](qsizetype piece, const PieceAbandoned&) {
        qsizetype seen = furthest;
        while (piece > seen && !furthest.compare_exchange_weak(seen, piece))
            continue;
        // The sleep slows making, so the refusal takes effect while only a few pieces are done.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return pieceText(piece);
    };
    QList<QByteArray> handedOn;
    EXPECT_FALSE(MakePiecesInOrder(1000, make, [&](QByteArray&& piece) {
        handedOn.append(piece);
        // The fourth piece makes the consumer answer false, so exactly four are handed on and
        // MakePiecesInOrder answers false.
        return handedOn.size() < 4;
    }));
    EXPECT_EQ(handedOn,
              (QList<QByteArray>{pieceText(0), pieceText(1), pieceText(2), pieceText(3)}));
    // Only a few pieces are made ahead of the one handed on.
    EXPECT_LT(furthest, 20);
}

TEST(OrderedPieces, PieceMadeElsewhereIsAbandonedSoTheEndNeverWaitsForIt) {
    // Every worker holds on to its piece until told it is abandoned, so the
    // calling thread has to make every piece itself; a worker never told
    // would hold the making up until its deadline.
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> workerPieces{0};
    std::atomic<int> toldAbandoned{0};
    const auto make = [&](qsizetype piece, const PieceAbandoned& abandoned) {
        // A worker holds its piece until abandoned() turns true or 5 seconds pass, and returns
        // "abandoned;", which would spoil handedOn if it were ever handed on.
        if (std::this_thread::get_id() != caller) {
            ++workerPieces;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!abandoned() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (abandoned())
                ++toldAbandoned;
            return QByteArray("abandoned;");
        }
        // Pieces made on the calling thread are never abandoned.
        EXPECT_FALSE(abandoned());
        // The first piece waits until a worker holds one.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Holding piece 0 until a worker has begun one makes sure a worker piece is in flight;
        // with one hardware thread there is no worker to wait for.
        while (piece == 0 && workerPieces == 0 && std::thread::hardware_concurrency() > 1 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        return pieceText(piece);
    };
    QByteArray handedOn;
    QByteArray expected;
    for (qsizetype piece = 0; piece < 12; ++piece)
        expected += pieceText(piece);
    EXPECT_TRUE(MakePiecesInOrder(12, make, [&](QByteArray&& piece) {
        handedOn += piece;
        return true;
    }));
    EXPECT_EQ(handedOn, expected);
    // Every worker piece saw abandoned() turn true rather than running out its 5-second deadline.
    EXPECT_EQ(toldAbandoned, workerPieces);
}

} // namespace
