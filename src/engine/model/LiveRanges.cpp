/*
 * Keeps the live-range registry as one function-local vector, made on first use and shared by
 * register, unregister and the queries. Changes are refused off the main thread; the queries check
 * no thread. Registering a range twice gives two slots, and unregistering removes the newer one.
 */
#include "LiveRanges.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <new>

namespace {

std::vector<LiveRangeSlot>& registry() {
    static std::vector<LiveRangeSlot> slots;
    return slots;
}

} // namespace

bool OnEngineThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Before any application exists, every caller counts as the main thread.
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
