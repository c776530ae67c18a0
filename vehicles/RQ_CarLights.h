#pragma once
// The lamps of a car, on the car root: the working lamps join the list at their creation (a
// broken lamp leaves it). Each frame the tail lamps show the brake from the driver's commands,
// and the head lamps can blink.
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_CarControl;
class RQ_CarLight;

class RQ_CarLights : public eng::Component {
public:
    eng::Ref<RQ_CarControl> car;
    std::vector<eng::Ref<RQ_CarLight>> lights;
    bool use_blink = false;
    float blink_time = 0;
    bool is_blink_show = false;

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("use_blink", &RQ_CarLights::use_blink);
    }

    void OnCreate() override;
    void OnUpdate() override;

    void SetEnableFront(bool is_enable);
    void SetEnableFrontLow(bool is_enable);
    void SetEnableBlink(bool is_enable);
    void UpNeedEnableFront() { SetEnableFront(true); }
    void UpdateBlink() {}
    // Every lamp leaves the list.
    void DestroySelf();
};
