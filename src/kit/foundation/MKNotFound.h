// The value a search or insertion answers when it finds no place: the
// largest unsigned 64-bit count, so it never collides with a real index.
#pragma once

#include <cstdint>

inline constexpr uint64_t kNotFound = UINT64_MAX;
