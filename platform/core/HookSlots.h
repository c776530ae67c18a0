#pragma once
// Small fixed tables of hooks that facilities register once at start-up (watchers of transforms,
// of layers, of destroyed components): a hook takes the first free slot.
#include <cstddef>

namespace eng {

// Puts hook into the first empty slot; returns the slot's number, -1 when every slot is taken.
template <class Hook, size_t N>
int TakeHookSlot(Hook (&slots)[N], Hook hook) {
    for (size_t i = 0; i < N; ++i)
        if (!slots[i]) {
            slots[i] = hook;
            return int(i);
        }
    return -1;
}

}  // namespace eng
