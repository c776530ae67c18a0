#pragma once
// The car-buying prompt.
#include <cstdint>

class RQ_CarSellUI {
public:
    // Prompts that exist now.
    static inline int32_t createCount = 0;
};
