// The live-range registry: ranges that engine code holds across an edit are
// registered here, and every replacement moves the registered ranges with
// the text. The registry grows as needed, so a registered range is always
// moved. It belongs to the main thread.
#pragma once

#include "EngineTypes.h"

#include <cstdint>
#include <vector>

enum LiveRangeFlags : uint32_t {
    // The next replacement in any document clears the range's document.
    kLiveRangeDetach = 2,
    // A start equal to the replaced range's limit moves with the inserted text.
    kLiveRangeStartFollowsInsert = 4,
    // A collapsed range's limit follows its start.
    kLiveRangeLimitFollowsStart = 8,
};

struct LiveRangeSlot {
    DocRange* range;
    uint32_t flags;
};

// Whether the caller runs on the main thread (or no application exists yet).
bool OnEngineThread();

// Adds a range; it stays registered until UnregisterLiveRange. False only
// off the main thread or when the registry cannot grow.
bool RegisterLiveRange(DocRange* range, uint32_t flags);
// Removes the most recent registration of the range; nothing when none.
void UnregisterLiveRange(const DocRange* range);
bool IsLiveRangeRegistered(const DocRange* range);
// The registered ranges, oldest first.
const std::vector<LiveRangeSlot>& LiveRangeSlots();
// Empties the registry (start-up state), for tests.
void ResetLiveRanges();

// Registers a range for the lifetime of a scope.
class ScopedLiveRange {
public:
    ScopedLiveRange(DocRange* range, uint32_t flags) : m_range(range) {
        RegisterLiveRange(range, flags);
    }
    ~ScopedLiveRange() { UnregisterLiveRange(m_range); }
    ScopedLiveRange(const ScopedLiveRange&) = delete;
    ScopedLiveRange& operator=(const ScopedLiveRange&) = delete;

private:
    DocRange* m_range;
};
