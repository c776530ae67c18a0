#pragma once
// A player's on-screen touch control set: one button per action, a thumb-stick for walking and a
// camera finger. It feeds the player's input hub. Until its buttons, thumb-stick and layout are
// built the set holds none of them, so every action reads 0 and the stick and finger stand still.
#include <cstdint>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "players/RQ_InputControl.h"

class RQ_Touchs : public eng::Component {
public:
    // Live touch-control sets.
    static inline int32_t instanceCount = 0;

    eng::Ref<RQ_InputControl> input;

    void OnCreate() override;
    void OnDestroy() override;

    // Binds the set to a player.
    void Init(RQ_InputControl* in);
    // 1 while the action's button holds a finger, else 0 (0 when the set has no button for it).
    float GetPressedValue(RQ_InputControl::But but) const;
    // The thumb-stick value, -1..1 each, x positive to the left.
    eng::Vec2 dPadValue() const;
    // The camera finger's velocity, pixels per frame.
    eng::Vec2 camRotVelocity() const;

private:
    bool counted_ = false;
};
