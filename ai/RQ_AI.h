#pragma once
// The computer-driver slot every input carries. It holds at most one driver; without one it
// writes nothing and the input is driven by its devices only.
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_InputControl;

class RQ_AI : public eng::Component {
public:
    eng::Ref<RQ_InputControl> input;  // the input on the same object

    void OnCreate() override;
    // A racing driver runs in this slot.
    bool isAiRacing() const;
    // The input's current control changed (told by RQ_InputControl::SetCurrent).
    void CurrentChanged();
    // Put the traffic-car driver / the pedestrian driver in the slot.
    void InitAiCarTraffic();
    void InitAiHumanTraffic();
};
