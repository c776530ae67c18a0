#pragma once
// A minimal drivable actor for tests: each physics step it reads its input's driving actions,
// moves and turns its object (no rigid body needed), refreshes its body cache and feeds the
// input's camera rig, as a real car does. It also keeps the action events it was sent.
#include <cmath>
#include <string>
#include <vector>

#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"

namespace eng::test {

class TestControl : public RQ_Control {
public:
    enum class Ev { Start, End, Change };
    struct Event {
        Ev kind;
        RQ_InputControl::But but;
        float value;  // the slot's value when the event came
        // Values within a millionth count as equal (they come from float arithmetic).
        bool operator==(const Event& o) const {
            return kind == o.kind && but == o.but && std::fabs(value - o.value) <= 1e-6f;
        }
    };

    float speed = 10;       // m/s at full throttle
    float turnSpeed = 90;   // degrees per second at full steering
    Vec3 velocity;          // world axes, this step
    std::vector<Event> events;
    int inputStates = 0;    // SetInputState calls
    Ref<RQ_InputControl> lastInputState;

    void OnFixedStep() override;
    void EventButStart(RQ_InputControl::But but, RQ_InputControl* in) override;
    void EventButEnd(RQ_InputControl::But but, RQ_InputControl* in) override;
    void EventButChange(RQ_InputControl::But but, RQ_InputControl* in) override;
    void SetInputState(RQ_InputControl* in) override;
};

}  // namespace eng::test
