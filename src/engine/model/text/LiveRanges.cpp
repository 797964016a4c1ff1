/*
 * Keeps a process-wide vector of DocRange pointers that MoveLiveRanges rewrites after each
 * replacement. It also keeps one deferral state, whose accumulated range is itself registered so
 * that it follows edits. Registration and unregistration act only on the QCoreApplication thread,
 * or on any thread when no application exists. Open and close calls nest through a level counter,
 * and only the outermost pair starts and ends accumulation.
 */
#include "text/LiveRanges.h"

#include "document/KorvelDoc.h"
#include "document/Pane.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <new>

namespace {

std::vector<LiveRangeSlot>& registry() {
    static std::vector<LiveRangeSlot> slots;
    return slots;
}

struct Deferral {
    uint32_t level = 0;
    DocRange range;
};

Deferral& deferral() {
    static Deferral state;
    return state;
}

// Example: replacing [10,15) with delta 3 keeps cp 9, maps cp 12 to 10, and moves cp 15 to 18.
uint32_t movedCp(uint32_t cp, uint32_t start, uint32_t limit, int64_t delta) {
    if (cp < start)
        return cp;
    if (cp < limit)
        return start;
    return static_cast<uint32_t>(cp + delta);
}

} // namespace

bool OnEngineThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

bool RegisterLiveRange(DocRange* range, uint32_t flags) {
    if (!range || !OnEngineThread())
        return false;
    try {
        registry().push_back({range, flags});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void UnregisterLiveRange(const DocRange* range) {
    if (!range || !OnEngineThread())
        return;
    auto& slots = registry();
    // Searches from the newest registration, so a range registered twice loses only its latest
    // slot.
    const auto found = std::find_if(slots.rbegin(), slots.rend(),
                                    [range](const LiveRangeSlot& s) { return s.range == range; });
    if (found != slots.rend())
        slots.erase(std::next(found).base());
}

bool IsLiveRangeRegistered(const DocRange* range) {
    const auto& slots = registry();
    return std::any_of(slots.begin(), slots.end(),
                       [range](const LiveRangeSlot& s) { return s.range == range; });
}

const std::vector<LiveRangeSlot>& LiveRangeSlots() {
    return registry();
}

void ResetLiveRanges() {
    registry().clear();
}

void MoveLiveRanges(KorvelDoc* doc, uint32_t start, uint32_t limit, int64_t delta) {
    for (const LiveRangeSlot& slot : registry()) {
        DocRange* range = slot.range;
        // A detached range loses its document on any replacement, in any document, even one with
        // delta 0.
        if (slot.flags & kLiveRangeDetach) {
            range->doc = nullptr;
            continue;
        }
        if (range->doc != doc || delta == 0)
            continue;
        const bool collapsed = range->start == range->limit;
        const bool startFollows = slot.flags & kLiveRangeStartFollowsInsert;
        // A start exactly at limit stays there unless the range has kLiveRangeStartFollowsInsert.
        // Example: inserting 4 units at [10,10) keeps start 10, or makes it 14 with the flag.
        if (range->start >= start) {
            if (range->start < limit)
                range->start = start;
            else if (range->start > limit || startFollows)
                range->start = static_cast<uint32_t>(range->start + delta);
            else
                range->start = start;
        }
        // A limit equal to the replaced limit always shifts by delta.
        if (collapsed && (slot.flags & kLiveRangeLimitFollowsStart))
            range->limit = range->start;
        else if (range->limit >= start)
            range->limit = movedCp(range->limit, start, limit, delta);
    }
}

void OpenDeferral() {
    Deferral& state = deferral();
    if (state.level++ == 0)
        state.range.doc = nullptr;
}

void AccumulateDefer(const DocRange& range) {
    if (!range.doc || !range.doc->window)
        return;
    InvalText(range, false);
    Deferral& state = deferral();
    // The first changed range starts the accumulation and is registered so that later edits move
    // it; later ranges only widen it.
    if (!state.range.doc) {
        state.range = range;
        RegisterLiveRange(&state.range, 0);
        return;
    }
    state.range.start = std::min(state.range.start, range.start);
    state.range.limit = std::max(state.range.limit, range.limit);
}

void UndeferDisplay() {
    Deferral& state = deferral();
    if (state.level == 0 || !OnEngineThread())
        return;
    // Only the outermost close unregisters and forgets the accumulated range.
    if (--state.level == 0 && state.range.doc) {
        UnregisterLiveRange(&state.range);
        state.range.doc = nullptr;
    }
}

uint32_t DeferralLevel() {
    return deferral().level;
}

const DocRange& DeferredRange() {
    return deferral().range;
}

void ResetDisplayDeferral() {
    Deferral& state = deferral();
    // Unregisters before resetting, because the registry holds the address of state.range.
    UnregisterLiveRange(&state.range);
    state = Deferral{};
}
