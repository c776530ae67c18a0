#pragma once
// Asking for memory a few items ahead of a loop that reads a few lines of each item, one item after
// another, so that the reads overlap instead of waiting one by one.
#include <cstddef>

namespace eng {

// How many items ahead of the one being read a loop asks for.
inline constexpr size_t kPrefetchAhead = 6;

// Asks for `lines` cache lines from p on (p may be null: nothing is asked).
inline void PrefetchLines(const void* p, int lines = 1) {
    if (!p) return;
    for (int l = 0; l < lines; ++l) __builtin_prefetch(static_cast<const char*>(p) + 64 * l);
}

}  // namespace eng
