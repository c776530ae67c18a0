#pragma once
// The per-player HUD canvas: minimap, health bar and consumables panel.
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_InputControl;

class RQ_MiniMap : public eng::Component {
public:
    eng::Ref<RQ_InputControl> input;
    // Binds the HUD to a player.
    void Init(RQ_InputControl* in);
};
