#include "MKOrderedPieces.h"

#include <QList>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

QByteArray pieceText(qsizetype piece) {
    return "piece " + QByteArray::number(piece) + ';';
}

TEST(OrderedPieces, EveryPieceIsHandedOnOnceInOrder) {
    for (const qsizetype count : {0, 1, 2, 7, 200}) {
        std::atomic<int> made{0};
        const auto make = [&](qsizetype piece) {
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
        EXPECT_GE(made, count);
    }
}

TEST(OrderedPieces, RefusedPieceStopsTheMaking) {
    std::atomic<qsizetype> furthest{-1};
    const auto make = [&](qsizetype piece) {
        qsizetype seen = furthest;
        while (piece > seen && !furthest.compare_exchange_weak(seen, piece))
            continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return pieceText(piece);
    };
    QList<QByteArray> handedOn;
    EXPECT_FALSE(MakePiecesInOrder(1000, make, [&](QByteArray&& piece) {
        handedOn.append(piece);
        return handedOn.size() < 4;
    }));
    EXPECT_EQ(handedOn,
              (QList<QByteArray>{pieceText(0), pieceText(1), pieceText(2), pieceText(3)}));
    // Only a few pieces are made ahead of the one handed on.
    EXPECT_LT(furthest, 20);
}

} // namespace
