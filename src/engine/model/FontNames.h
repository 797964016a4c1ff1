// The engine's default font for character records, and the conversion of a
// point size into the quarter points that character records hold.
#pragma once

#include <cstdint>

struct KorvelDoc;
struct PropertyRecord;

// Character sizes a record may hold, in points.
inline constexpr double kMinCharPoints = 4;
inline constexpr double kMaxCharPoints = 2000;

// Quarter points of a point size, truncated after clamping the size to
// 4-2000 points, so that no size wraps the record's 16-bit field.
uint16_t QuarterPointsForPointSize(double points);

// Fills the font index and size of a character record: index 0, 48
// quarter points (12 pt).
void SetDefaultFont(KorvelDoc* doc, PropertyRecord* chr);
