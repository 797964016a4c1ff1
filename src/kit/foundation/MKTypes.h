// Small shared definitions of the library: the value that record arrays and
// other index-answering calls give when nothing was found or an insertion
// failed.
#pragma once

#include <cstdint>

// "No index". Its low 32 bits are all ones, so code that keeps indexes in 32
// bits (where all ones means none) compares equal to it after truncation, and
// converted to a signed integer it is -1 like Qt's own not-found answers.
inline constexpr uint64_t kMKNotFound = UINT64_MAX;
static_assert(uint32_t(kMKNotFound) == 0xFFFFFFFFu);
