// Where a tab in a line goes: the explicit stops of the paragraph, the
// hanging point of a hanging indent, or the default interval; and how far a
// centre, right or decimal tab moves the text after it once that is laid out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

enum TabType : uint32_t {
    kTabLeft = 0,
    kTabCentre = 1,
    kTabRight = 2,
    kTabDecimal = 3,
    kTabBar = 4,
};

// The parts of a tab word: its position (EMU from the text column's left
// edge) in points, and its type.
float TabPosition(uint32_t tabWord);
constexpr uint32_t TabTypeOf(uint32_t tabWord) {
    return tabWord >> 29;
}

// A tab ignores explicit stops and default positions this close ahead of the pen.
inline constexpr float kTabSkip = 2.0f;

struct TabChoice {
    float width = 0;      // how far the pen moves now
    uint32_t tabWord = 0; // the stop used; 0 for a default stop or the hanging point
    bool pending = false; // a centre, right or decimal stop waiting for its text
    uint32_t nextIndex = 0;
};

// The stop for a tab with the pen at penX: from stops[nextIndex] on, the
// first explicit stop more than 2 points ahead; the hanging point when that
// stop lies beyond it (or there is none) and the pen is more than 2 points
// before it; else the next multiple of `interval` after the larger of the
// pen and the last bar tab, skipping one 2 points or less ahead.
TabChoice ChooseTabStop(std::span<const uint32_t> stops, uint32_t nextIndex, float penX,
                        float hangingPoint, float barPosition, float interval);

// How far a pending tab of `tabWord`, reached with the pen at tabPenX, moves
// the text laid out after it, now that the pen is at penX: centred on the
// stop, ending at it, or, for a decimal stop, with the separator at
// separatorX (when one was met) on it.
float PendingTabShift(uint32_t tabWord, float tabPenX, float penX, std::optional<float> separatorX);
