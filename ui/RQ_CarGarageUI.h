#pragma once
// The garage screen for paint and sticker layers.
#include <cstdint>

class RQ_CarGarageUI {
public:
    // Garage screens that exist now.
    static inline int32_t createdCount = 0;
};
