#pragma once
// The armour shell of a car: a bubble around it that, once used, keeps the car from being killed
// and its body from denting for 4000 ms, fading in over the first 600 ms and out over the last.
#include <memory>

#include "platform/core/Handle.h"
#include "platform/core/Object.h"

namespace eng {
class Material;
class MeshRenderer;
}  // namespace eng

class RQ_CarControl;

class RQ_CarBron : public eng::Component {
public:
    static constexpr float kFadeMs = 600;
    static constexpr float kOnMs = 4000;

    eng::Ref<RQ_CarControl> car;
    eng::Ref<eng::MeshRenderer> mesh;
    std::shared_ptr<eng::Material> mat;
    float time_create = 0;  // game ms when the shell went on; 0 while it is off

    void OnCreate() override;
    void OnUpdate() override;

    // Switches the shell on (again) for 4000 ms.
    void Use();
    // The shell is on.
    bool GetUse() const { return time_create > 0; }
    // Switches the shell off: hidden, the component disabled, time_create 0.
    void DoNotUse() { SetVisible(false); }
    void SetVisible(bool on);
    // The bubble's brightness, 0..1.
    void SetAlpha(float a);
};
