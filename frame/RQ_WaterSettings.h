#pragma once
// The water plane: its height, and the water quality.
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_WaterSettings : public eng::Component {
public:
    static inline eng::Ref<RQ_WaterSettings> me;
    // The water height and the height below which a control counts as fallen out of the world
    // (y - 2); -20 and -22 until a water plane exists.
    static inline float y = -20;
    static inline float fallDown = -22;
    // Re-applies the water quality (the reflection setting calls it when it changes).
    void UpQuality();
};
