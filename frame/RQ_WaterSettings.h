#pragma once
// The water plane: its height, and the water quality.
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_WaterSettings : public eng::Component {
public:
    static inline eng::Ref<RQ_WaterSettings> me;
    // The water height and the height below which a control counts as fallen out of the world
    // (y - 2); -20 and -22 while no water plane exists.
    static constexpr float kNoWaterY = -20;
    static inline float y = kNoWaterY;
    static inline float fallDown = kNoWaterY - 2;
    // Takes the plane's height as the water's.
    void OnCreate() override;
    // The heights go back to the no-water ones with the last plane.
    void OnDestroy() override;
    // Re-applies the water quality (the reflection setting calls it when it changes).
    void UpQuality();
};
