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

// Moves every registered range for a replacement of [start, limit) in `doc`
// whose new text is `delta` units longer than the old: a range inside the
// replaced text collapses to start, one after it shifts by delta.
void MoveLiveRanges(KorvelDoc* doc, uint32_t start, uint32_t limit, int64_t delta);

// Display deferral: edits nested inside an open level gather the ranges
// they changed into one accumulated range, which the outermost close lets go.
// Opens one level; the outermost open forgets what was accumulated before.
void OpenDeferral();
// Adds a changed range to the pending redisplay of a document with a window.
void AccumulateDefer(const DocRange& range);
// Closes one level; nothing when none is open or off the main thread.
void UndeferDisplay();
uint32_t DeferralLevel();
// The range accumulated so far; its document is null when nothing is.
const DocRange& DeferredRange();
// No level open and nothing accumulated (start-up state), for tests.
void ResetDisplayDeferral();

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

// Opens a deferral level for the lifetime of a scope when `open` is set.
class ScopedDeferral {
public:
    explicit ScopedDeferral(bool open = true) : m_open(open) {
        if (m_open)
            OpenDeferral();
    }
    ~ScopedDeferral() {
        if (m_open)
            UndeferDisplay();
    }
    ScopedDeferral(const ScopedDeferral&) = delete;
    ScopedDeferral& operator=(const ScopedDeferral&) = delete;

private:
    bool m_open;
};
