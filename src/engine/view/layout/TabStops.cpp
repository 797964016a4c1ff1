// Tab stops in points; the stop list is sorted by position.
#include "layout/TabStops.h"

#include "properties/AtomTables.h"
#include "EngineTypes.h"

#include <algorithm>
#include <cmath>

namespace {

// Used when the caller's interval is zero or negative.
constexpr float kFallbackInterval = 36.0f;

} // namespace

float TabPosition(uint32_t tabWord) {
    // Only the masked position bits count; the word's other bits hold the tab's type.
    return static_cast<float>(tabWord & kTabPositionMask) / kEmuPerPointF;
}

TabChoice ChooseTabStop(std::span<const uint32_t> stops, uint32_t nextIndex, float penX,
                        float hangingPoint, float barPosition, float interval) {
    TabChoice choice;
    uint32_t index = nextIndex;
    // Starting at nextIndex keeps stops already used behind the pen; a stop within kTabSkip of the
    // pen is passed over.
    while (index < stops.size() && TabPosition(stops[index]) < penX + kTabSkip) {
        ++index;
    }
    const bool found = index < stops.size();
    choice.nextIndex = index;
    // The hanging point wins when no stop lies before it and the pen is more than kTabSkip short
    // of it; nextIndex still points at the found stop, so that stop is not used up.
    if ((!found || TabPosition(stops[index]) > hangingPoint) && penX < hangingPoint - kTabSkip) {
        choice.width = hangingPoint - penX;
        return choice;
    }
    if (found) {
        const uint32_t word = stops[index];
        choice.tabWord = word;
        choice.nextIndex = index + 1;
        const uint32_t type = TabTypeOf(word);
        // Centre, right and decimal stops need the width of the text after the tab, so the width
        // is settled later by PendingTabShift.
        if (type == kTabCentre || type == kTabRight || type == kTabDecimal) {
            choice.pending = true;
        } else {
            choice.width = TabPosition(word) - penX;
        }
        return choice;
    }
    if (interval <= 0) {
        interval = kFallbackInterval;
    }
    // Default stops count from the bar position: interval 36, pen 40, bar 0 gives start 40, step
    // 36 − 4 = 32, reaching 72; a step within kTabSkip skips to the next stop.
    const float start = std::max(penX, barPosition);
    float step = interval - std::fmod(start, interval);
    if (step <= kTabSkip) {
        step += interval;
    }
    choice.width = step + (start - penX);
    return choice;
}

float PendingTabShift(uint32_t tabWord, float tabPenX, float penX,
                      std::optional<float> separatorX) {
    const float stop = TabPosition(tabWord);
    switch (TabTypeOf(tabWord)) {
    case kTabCentre:
        // Centres the text between the tab and the pen on the stop: stop 100, tabPenX 60, penX 100
        // gives 100 − 80 = 20.
        return stop - (tabPenX + penX) / 2;
    case kTabDecimal:
        // Without a separator, a decimal tab aligns like a right tab.
        return separatorX ? stop - *separatorX : stop - penX;
    default:
        return stop - penX;
    }
}
