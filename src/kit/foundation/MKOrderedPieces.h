// Making the pieces of a long text on several threads at once while the
// calling thread hands them on (to a file, say) one after the other in order.
#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

// Makes pieces 0 to `count` - 1 with `make` and gives each to `handOn` in
// their order, on the calling thread. `make` runs on worker threads and on
// the calling thread, for several pieces at the same time, so it may only
// read what the others share. Only a few pieces are made ahead of the one
// handed on, so the text is never held whole. Once `handOn` answers false no
// further piece is begun; answers whether every piece was handed on.
//
// `abandoned` tells `make` that its piece is no longer wanted (another
// thread made it first, or the making stopped): `make` may then return
// early with anything, which is dropped. Asking it now and then spares the
// end of the making from waiting on a piece nobody needs.
using PieceAbandoned = std::function<bool()>;
bool MakePiecesInOrder(
    qsizetype count,
    const std::function<QByteArray(qsizetype piece, const PieceAbandoned& abandoned)>& make,
    const std::function<bool(QByteArray&& piece)>& handOn);

// The same, begun when it is made and handed on later: worker threads make
// up to `ahead` pieces while the calling thread does other work first (its
// own part of a save, say). Stops the workers when it goes.
class OrderedPieces {
public:
    using Make = std::function<QByteArray(qsizetype piece, const PieceAbandoned& abandoned)>;
    OrderedPieces(qsizetype count, Make make, qsizetype ahead);
    ~OrderedPieces();
    OrderedPieces(const OrderedPieces&) = delete;
    OrderedPieces& operator=(const OrderedPieces&) = delete;

    // Hands the pieces on as MakePiecesInOrder() does; once.
    bool handOn(const std::function<bool(QByteArray&& piece)>& handOn);

private:
    struct Making;
    std::unique_ptr<Making> m_making;
};
