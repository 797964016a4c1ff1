// Drives MKArrayCP through thousands of random edits and lookups and checks
// every answer against a plain vector model of runs.
#include "MKArrayCP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Reference model of the array: parallel vectors of run starts and payloads, plus the terminal's
// start in maxCp and the option bits. It is updated alongside every MKArrayCP call so each answer
// can be checked by brute force.
struct Model {
    std::vector<int32_t> cps; // run starts, non-decreasing
    std::vector<uint32_t> payloads;
    int32_t maxCp = 0;
    uint64_t options = 0;

    uint64_t count() const { return cps.size(); }
    // The starts with the terminal's.
    int32_t at(uint64_t i) const { return i < cps.size() ? cps[i] : maxCp; }
    // The loop has no bound: it relies on `start` being one of the entries' starts or the
    // terminal's, which at() returns for index count().
    uint64_t firstIndexOf(int32_t start) const {
        uint64_t i = 0;
        while (at(i) != start)
            ++i;
        return i;
    }

    // Whether `answer` is a right answer of indexOfCp. Without option 1 any
    // of several entries starting exactly at cp may be answered.
    bool acceptsIndexOfCp(int32_t cp, uint64_t answer) const {
        // With no runs the only entry is the terminal, at index 0, whatever cp is.
        if (cps.empty())
            return answer == 0;
        // Past the terminal the answer is the last real run; with kFirstOfSharedCp it is the first
        // run sharing that run's start.
        if (cp > maxCp) {
            const uint64_t last = count() - 1;
            return answer ==
                   ((options & MKArrayCP::kFirstOfSharedCp) ? firstIndexOf(cps[last]) : last);
        }
        if (cp < at(0))
            return answer == kNotFound;
        // Walks to the last index, terminal included, whose start is at most cp. For runs {0, 10,
        // 10}, maxCp 100 and cp 15 it stops at 2, since at(3) is 100.
        uint64_t last = 0;
        while (last + 1 <= count() && at(last + 1) <= cp)
            ++last;
        if (options & MKArrayCP::kFirstOfSharedCp)
            return answer == firstIndexOf(at(last));
        // Without the option, a search may land on any entry starting exactly at cp, so any such
        // index is accepted, the terminal included.
        if (at(last) == cp)
            return answer <= count() && at(answer) == cp;
        // Otherwise cp lies strictly inside one run and only that run's index is right.
        return answer == last;
    }

    // Answers kNotFound outside [first start, maxCp). The exception is cp equal to the first
    // start, which always gives 0, even with no runs, where that start is the terminal's.
    bool acceptsIndexOfCpSafe(int32_t cp, uint64_t answer) const {
        if (cp == at(0))
            return answer == 0;
        if (cp > at(0) && cp < maxCp)
            return acceptsIndexOfCp(cp, answer);
        return answer == kNotFound;
    }

    // First index, terminal included, whose start is at or after cp. It is 0 before everything and
    // kNotFound only when cp is beyond the terminal.
    uint64_t indexOfCpAfter(int32_t cp) const {
        if (at(0) > cp)
            return 0;
        if (maxCp < cp)
            return kNotFound;
        uint64_t i = 0;
        while (at(i) < cp)
            ++i;
        return i;
    }

    // Every start at or above the threshold moves by delta, and so does maxCp. kAdjustAtCp lowers
    // the threshold from cp + 1 to cp, so runs starting exactly at cp move too. When the terminal
    // is below the threshold nothing moves.
    void adjust(int32_t cp, int32_t delta) {
        if (delta == 0)
            return;
        // Computed in 64 bits so that cp + 1 cannot overflow int32_t.
        const int64_t threshold = int64_t(cp) + ((options & MKArrayCP::kAdjustAtCp) ? 0 : 1);
        if (maxCp < threshold)
            return;
        for (int32_t& start : cps) {
            if (start >= threshold)
                start += delta;
        }
        maxCp += delta;
    }
};

// Drives one MKArrayCP and its Model from a seeded generator, so a failing sequence repeats
// exactly. The seed differs for each option set.
class RandomRuns {
public:
    explicit RandomRuns(uint64_t options) : m_random(20260214 + options) {
        m_model.options = options;
        m_model.maxCp = 200;
        // Starts empty: only the terminal at 200, with 4-byte payloads.
        m_array = MKArrayCP::create(sizeof(uint32_t), 0, m_model.maxCp, options);
    }

    void step() {
        // Weighted choice out of 100: insertions 43, removals 15, shifts 22, truncation 2, clear
        // 1, payload replacement 2, copy 1. The remaining 14 only run the lookups.
        const int op = pick(0, 99);
        if (op < 35)
            insertOne();
        else if (op < 43)
            insertSeveral();
        else if (op < 58)
            remove();
        else if (op < 80)
            adjust();
        else if (op < 82)
            truncate();
        else if (op < 83)
            clear();
        else if (op < 85)
            replaceOne();
        else if (op < 86)
            swapForCopy();
        lookups();
    }

    // ASSERT failures inside a void helper only return from it, which is why the test wraps each
    // call in ASSERT_NO_FATAL_FAILURE.
    void checkContents() const {
        ASSERT_EQ(m_array->count(), m_model.count());
        ASSERT_EQ(m_array->maxCp(), m_model.maxCp);
        for (uint64_t i = 0; i < m_model.count(); ++i) {
            uint32_t payload = 0;
            ASSERT_EQ(m_array->cpGetEntry(&payload, i), m_model.cps[i]) << "run " << i;
            ASSERT_EQ(payload, m_model.payloads[i]) << "run " << i;
        }
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }

    // A start that keeps the order when placed at `index`.
    int32_t startFor(uint64_t index) {
        // The lower bound is the previous start, or at index 0 the smaller of 0 and the current
        // first start. The upper bound is the start now at index, possibly the terminal's. So the
        // new start keeps the order non-decreasing.
        const int32_t lo = index == 0 ? std::min(0, m_model.at(0)) : m_model.cps[index - 1];
        return pick(lo, m_model.at(index));
    }

    void insertOne() {
        // The range reaches one past the terminal's index, so the insertion the array must refuse
        // is exercised too.
        const uint64_t index = uint64_t(pick(0, int(m_model.count()) + 1));
        const uint32_t payload = ++m_serial;
        if (index > m_model.count()) {
            ASSERT_FALSE(m_array->insertEntry(&payload, index, 0));
            return;
        }
        const int32_t cp = startFor(index);
        ASSERT_TRUE(m_array->insertEntry(&payload, index, cp));
        m_model.cps.insert(m_model.cps.begin() + index, cp);
        m_model.payloads.insert(m_model.payloads.begin() + index, payload);
    }

    void insertSeveral() {
        const uint64_t index = uint64_t(pick(0, int(m_model.count())));
        // n may be 0 to exercise an empty insertion.
        const uint64_t n = uint64_t(pick(0, 4));
        std::vector<int32_t> cps;
        for (uint64_t i = 0; i < n; ++i)
            cps.push_back(startFor(index));
        // Sorted because all n starts are drawn for the same gap and are placed one after another.
        std::sort(cps.begin(), cps.end());
        // insertEntries only opens the slots; each one is then given its start and payload with
        // replaceCp and replaceEntryAtIndex.
        ASSERT_TRUE(m_array->insertEntries(n, index));
        for (uint64_t i = 0; i < n; ++i) {
            const uint32_t payload = ++m_serial;
            m_array->replaceCp(cps[i], index + i);
            m_array->replaceEntryAtIndex(index + i, &payload);
            m_model.cps.insert(m_model.cps.begin() + index + i, cps[i]);
            m_model.payloads.insert(m_model.payloads.begin() + index + i, payload);
        }
    }

    void remove() {
        // Indices up to one past the terminal are tried. The model expects the array to ignore
        // deletions at or beyond the terminal and to clip n at the end of the runs.
        const uint64_t index = uint64_t(pick(0, int(m_model.count()) + 1));
        const uint64_t n = uint64_t(pick(1, 3));
        if (n == 1)
            m_array->deleteEntryAtIndex(index);
        else
            m_array->deleteEntries(n, index);
        if (index >= m_model.count())
            return;
        const uint64_t removed = std::min(n, m_model.count() - index);
        m_model.cps.erase(m_model.cps.begin() + index, m_model.cps.begin() + index + removed);
        m_model.payloads.erase(m_model.payloads.begin() + index,
                               m_model.payloads.begin() + index + removed);
    }

    void adjust() {
        const int32_t cp = pick(-5, m_model.maxCp + 5);
        int32_t delta = pick(-20, 20);
        if (delta < 0) {
            // Like a deletion whose runs are already gone: the moved entries
            // may not pass below those that stay, nor below 0.
            const int64_t threshold =
                int64_t(cp) + ((m_model.options & MKArrayCP::kAdjustAtCp) ? 0 : 1);
            int32_t lowestMoved = m_model.maxCp;
            int32_t highestKept = 0;
            for (const int32_t start : m_model.cps) {
                if (start >= threshold)
                    lowestMoved = std::min(lowestMoved, start);
                else
                    highestKept = std::max(highestKept, start);
            }
            // Clamps delta so the lowest moved start lands no lower than the highest kept start,
            // which is 0 when nothing is kept. For example, kept {0, 10}, moved {15} and delta -20
            // give max(-20, 10 - 15) = -5.
            delta = std::max(delta, highestKept - lowestMoved);
        }
        // kNotFound means no start index is given.
        m_array->adjustCpsAfter(cp, delta, kNotFound);
        m_model.adjust(cp, delta);
    }

    void truncate() {
        const uint64_t n = uint64_t(pick(0, int(m_model.count()) + 2));
        // With n == 0 any new terminal start is drawn; otherwise it is at or above the last kept
        // start. n may exceed the count, and setCount must then change nothing.
        const int32_t cp = n == 0 ? pick(0, 300) : m_model.at(n - 1) + pick(0, 30);
        m_array->setCount(n, cp);
        if (n > m_model.count())
            return;
        m_model.cps.resize(n);
        m_model.payloads.resize(n);
        m_model.maxCp = cp;
    }

    void clear() {
        // deleteAllEntries keeps the terminal, so the model keeps maxCp.
        m_array->deleteAllEntries();
        m_model.cps.clear();
        m_model.payloads.clear();
    }

    void replaceOne() {
        if (m_model.count() == 0)
            return;
        const uint64_t index = uint64_t(pick(0, int(m_model.count()) - 1));
        const uint32_t payload = ++m_serial;
        m_array->replaceEntryAtIndex(index, &payload);
        m_model.payloads[index] = payload;
    }

    // Replacing the array with its copy makes every later step check that the copy behaves the
    // same.
    void swapForCopy() {
        auto copy = m_array->copy();
        ASSERT_TRUE(copy);
        m_array = std::move(copy);
    }

    void lookups() {
        for (int i = 0; i < 4; ++i) {
            // Probes from five below the first start to five past the terminal, reaching the
            // not-found and past-the-end branches.
            const int32_t cp = pick(m_model.at(0) - 5, m_model.maxCp + 5);
            SCOPED_TRACE(testing::Message() << "cp " << cp);
            // indexOfCp is called again in the message only so that a failure prints the value.
            ASSERT_TRUE(m_model.acceptsIndexOfCp(cp, m_array->indexOfCp(cp)))
                << "indexOfCp answered " << m_array->indexOfCp(cp);
            ASSERT_TRUE(m_model.acceptsIndexOfCpSafe(cp, m_array->indexOfCpSafe(cp)))
                << "indexOfCpSafe answered " << m_array->indexOfCpSafe(cp);
            const uint64_t after = m_model.indexOfCpAfter(cp);
            ASSERT_EQ(m_array->indexOfCpAfter(cp), after);
            uint64_t index = 0;
            // cpAfterCp must give that entry's start and index when it is a real run, and -1 with
            // kNotFound when it is the terminal or nothing.
            const int32_t start = m_array->cpAfterCp(cp, &index);
            const bool isRun = after < m_model.count();
            ASSERT_EQ(start, isRun ? m_model.cps[after] : -1);
            ASSERT_EQ(index, isRun ? after : kNotFound);
        }
    }

    std::mt19937 m_random;
    Model m_model;
    std::unique_ptr<MKArrayCP> m_array;
    uint32_t m_serial = 0;
};

} // namespace

TEST(MKArrayCPRandom, LookupsAndShiftsMatchAPlainModelUnderEveryOption) {
    // Options 0 to 3 cover each combination of the two option bits the model reads.
    for (uint64_t options = 0; options < 4; ++options) {
        SCOPED_TRACE(testing::Message() << "options " << options);
        RandomRuns runs(options);
        // Contents are checked after every step, so a divergence is reported at the step that
        // caused it.
        for (int i = 0; i < 5000; ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            ASSERT_NO_FATAL_FAILURE(runs.step());
            ASSERT_NO_FATAL_FAILURE(runs.checkContents());
        }
    }
}
