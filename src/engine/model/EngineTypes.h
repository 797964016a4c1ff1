// The few values every engine unit shares: the none value of cps, indexes
// and stories, and DocRange, the span of text that functions take, return
// and register as live ranges.
#pragma once

#include <cstdint>

struct KorvelDoc;

// None in every u32 cp, index and story. Tables that keep such values in
// signed 32-bit fields, and the arrays' 64-bit not-found value, compare
// through IsNone so that -1, 0xFFFFFFFF and the not-found value agree.
inline constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr bool IsNone(uint32_t value) {
    return value == kNone;
}
constexpr bool IsNone(int32_t value) {
    return value == -1;
}
constexpr bool IsNone(uint64_t value) {
    return static_cast<uint32_t>(value) == kNone;
}

// Lengths in records are EMU; sizes of characters are quarter points.
inline constexpr int32_t kEmuPerPoint = 12700;
// The same as a float, for lengths in points.
inline constexpr float kEmuPerPointF = float(kEmuPerPoint);
inline constexpr int32_t kEmuPerInch = 914400;

struct DocRange {
    KorvelDoc* doc = nullptr;
    uint32_t start = 0;
    uint32_t limit = 0;
};
