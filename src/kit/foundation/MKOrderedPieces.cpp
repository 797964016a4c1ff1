#include "MKOrderedPieces.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sched.h>
#include <system_error>
#include <thread>
#include <vector>

// Named rather than anonymous: OrderedPieces::Making holds a PieceQueue.
namespace OrderedPiecesWork {

// More threads than this gain little: handing on, not making, takes the
// time then.
constexpr unsigned kMostWorkers = 3;

// The pieces the workers made ahead. The calling thread never waits for a
// worker: a piece not made yet when its turn comes is made there and then,
// and the worker still at it is told its piece is abandoned. On a busy
// processor, where a worker may not run for a while, the making is then no
// slower than on one thread.
class PieceQueue {
public:
    using Make = std::function<QByteArray(qsizetype, const PieceAbandoned&)>;

    PieceQueue(qsizetype count, qsizetype ahead, Make make)
        : m_made(size_t(count)), m_count(count), m_ahead(ahead), m_make(std::move(make)) {}

    // A worker's loop: makes the next piece no thread has begun while there
    // is one within reach of the piece handed on.
    void work() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_stopped || m_next >= m_count || inReach(); });
            if (m_stopped || m_next >= m_count)
                return;
            makeNext(lock);
        }
    }

    // The piece `index`, from a worker when it has made it, else made here;
    // while a worker is still at it, this thread makes another piece first
    // when there is one to make.
    QByteArray take(qsizetype index) {
        std::unique_lock lock(m_mutex);
        m_handedOn = index;
        for (;;) {
            if (std::optional<QByteArray>& made = m_made[size_t(index)]) {
                QByteArray piece = std::move(*made);
                made.reset();
                handOver(index);
                return piece;
            }
            if (m_next > index && m_next < m_count && inReach()) {
                makeNext(lock);
                continue;
            }
            handOver(index);
            lock.unlock();
            return m_make(index, kWanted);
        }
    }

    void stop() {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_stoppedFlag.store(true, std::memory_order_relaxed);
        m_changed.notify_all();
    }

private:
    bool inReach() const { return m_next < m_handedOn + m_ahead; }

    // Makes the next piece no thread has begun and keeps it, unless that
    // piece was handed on meanwhile.
    void makeNext(std::unique_lock<std::mutex>& lock) {
        const qsizetype index = m_next++;
        lock.unlock();
        QByteArray piece = m_make(index, [this, index] {
            return m_stoppedFlag.load(std::memory_order_relaxed) ||
                   index < m_handedOnFlag.load(std::memory_order_relaxed);
        });
        lock.lock();
        if (index >= m_handedOn)
            m_made[size_t(index)] = std::move(piece);
    }

    // The piece `index` goes on from here, and no thread begins it now.
    void handOver(qsizetype index) {
        m_handedOn = index + 1;
        m_handedOnFlag.store(m_handedOn, std::memory_order_relaxed);
        m_next = std::max(m_next, m_handedOn);
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::optional<QByteArray>> m_made;
    const qsizetype m_count;
    const qsizetype m_ahead;
    const Make m_make;
    qsizetype m_next = 0;
    qsizetype m_handedOn = 0;
    bool m_stopped = false;
    // Copies of the two above that a making piece reads without the lock.
    std::atomic<qsizetype> m_handedOnFlag{0};
    std::atomic<bool> m_stoppedFlag{false};
    // The piece made on the calling thread is always wanted.
    const PieceAbandoned kWanted = [] { return false; };
};

// The processors this process may run on: fewer than the machine has when
// it was bound to some of them, and then more threads only take turns.
unsigned usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return unsigned(std::max(CPU_COUNT(&set), 1));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

} // namespace OrderedPiecesWork

using namespace OrderedPiecesWork;

struct OrderedPieces::Making {
    Making(qsizetype count, Make make, qsizetype ahead)
        : count(count), queue(count, ahead, std::move(make)) {}
    const qsizetype count;
    PieceQueue queue;
    std::vector<std::thread> threads;
};

OrderedPieces::OrderedPieces(qsizetype count, Make make, qsizetype ahead) {
    const unsigned processors = usableProcessors();
    const unsigned workers =
        count > 1 ? unsigned(std::min<qsizetype>(count - 1, std::min(processors - 1, kMostWorkers)))
                  : 0;
    // Two pieces for each worker keep them busy while one is handed on.
    m_making =
        std::make_unique<Making>(count, std::move(make), std::max(ahead, 2 * qsizetype(workers)));
    if (workers == 0)
        return;
    m_making->threads.reserve(workers);
    // A thread that cannot be started leaves its share to the others and to
    // the calling thread.
    try {
        for (unsigned i = 0; i < workers; ++i)
            m_making->threads.emplace_back([making = m_making.get()] { making->queue.work(); });
    } catch (const std::system_error&) {
    }
}

OrderedPieces::~OrderedPieces() {
    m_making->queue.stop();
    for (std::thread& thread : m_making->threads)
        thread.join();
}

bool OrderedPieces::handOn(const std::function<bool(QByteArray&& piece)>& handOn) {
    bool handedOn = true;
    for (qsizetype index = 0; index < m_making->count && handedOn; ++index)
        handedOn = handOn(m_making->queue.take(index));
    m_making->queue.stop();
    return handedOn;
}

bool MakePiecesInOrder(
    qsizetype count,
    const std::function<QByteArray(qsizetype piece, const PieceAbandoned& abandoned)>& make,
    const std::function<bool(QByteArray&& piece)>& handOn) {
    return OrderedPieces(count, make, 0).handOn(handOn);
}
