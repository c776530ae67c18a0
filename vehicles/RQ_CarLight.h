#pragma once
// One head or tail lamp of a car: the lamp mesh, an optional glow child (its name contains
// "Oreol") and an optional engine light. Brightness fades in physics steps and shows in three
// places at once: the glow colour's alpha, the red channel of the lamp's own colour (whose green
// marks a broken lamp) and the light's range. A strong hit close to the glow breaks the lamp
// until the car is repaired.
#include <cstdint>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "vehicles/RQ_CarDamage.h"
#include "vehicles/RQ_FixIt.h"

namespace eng {
class Light;
class MeshRenderer;
}  // namespace eng

class RQ_CarLights;

class RQ_CarLight : public RQ_FixIt, public RQ_CarDamage::IPoint {
public:
    enum class State : int32_t { Unknown = 0, Def = 1, On = 2, OnLow = 3, Dead = 4 };

    bool IsBack = false;                // tail lamp (brake light); else head lamp
    eng::Color UseColor{1, 1, 1, 1};    // glow and light colour; alpha is the brightness
    State curState = State::Unknown;
    eng::Ref<eng::MeshRenderer> mesh;
    eng::Ref<eng::MeshRenderer> oreol;
    eng::Ref<eng::Light> useLight;
    float needAlpha = 0;
    float curAlpha = 0;
    float lightDefRange = 0;

    static void Describe(eng::Fields& f) {
        RQ_FixIt::Describe(f);
        f.Add("IsBack", &RQ_CarLight::IsBack);
        f.Add("UseColor", &RQ_CarLight::UseColor);
    }

    void OnCreate() override;
    void OnDestroy() override { DestroySelf(); }
    void OnFixedStep() override { FadeStep(); }

    void SetState(State set);
    void SetEnable(bool on);
    void SetEnableLow(bool on);
    void SetEnableBack(bool is_enable, bool is_day);
    void SetNeedAlpha(float set);
    // Shows or hides the glow and switches the fade steps on or off.
    void Enabled(bool setEnabled);
    void FadeStep();
    void Fix() override { SetState(State::Def); }
    void Damage(eng::Vec3 pos, eng::Vec3 local_pos, eng::Vec3 dir, float value,
                RQ_CarDamage::CarDamageType type) override;
    void Deform(eng::Vec3, float, eng::Vec3, eng::Vec3) override {}
    // Leaves the car's lamp list and the hub's listeners.
    void DestroySelf();
    bool isDead() const { return curState == State::Dead; }

private:
    void Join();
    void Leave();
    eng::Ref<RQ_CarLights> lights_;
    eng::Ref<RQ_CarDamage> hub_;
};

QV_ENUM_NAMES(RQ_CarLight::State, "Unknown", "Def", "On", "OnLow", "Dead")
