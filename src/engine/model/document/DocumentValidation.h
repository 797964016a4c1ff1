// The check a document read from outside passes before anything uses it:
// lengths, the order of every cp table, every index into the property,
// style, picture and font tables, the markers of each knot and the column
// counts, so that no later walk can run past a table or loop.
#pragma once

#include <cstdint>

struct KorvelDoc;

// The largest total length a document may have.
inline constexpr int32_t kMaxTotalLength = 2000000001;

// Whether every later engine function can walk the document safely.
bool DocumentIsSound(const KorvelDoc* doc);
