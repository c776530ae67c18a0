#pragma once
// The car's nitro: up to 20 charges; one charge burns 2500 ms, doubles the drive and widens the
// driver's view while the car goes fast on the throttle. The flame (mesh, light, particles) shows
// at every exhaust point and fades in and out over about 17 physics steps; a new charge can only
// be lit once the flame is out.
#include <memory>
#include <vector>

#include "characters/RQ_Weapone.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/audio/AudioSource.h"

namespace eng {
class Light;
class Material;
}  // namespace eng

class RQ_CarControl;

class RQ_WeaponeAzot1 : public RQ_Weapone {
public:
    static constexpr float kBurnMs = 2500;

    eng::Ref<eng::SceneObject> view;  // the flame: mesh, light, particles
    eng::Ref<eng::AudioSource> StartSound;
    std::shared_ptr<eng::Material> mat;     // the flame material, shared by every exhaust
    std::vector<eng::Ref<eng::Light>> lights;
    float baseLightRage = 1;                // the flame light's editor range
    bool is_visible = true;
    float curAlpha = -1;                    // flame intensity 0..1
    eng::Ref<RQ_CarControl> car;
    std::vector<eng::Ref<eng::ParticleSystem>> systesm;

    RQ_WeaponeAzot1();

    static void Describe(eng::Fields& f) {
        RQ_Weapone::Describe(f);
        f.Add("view", &RQ_WeaponeAzot1::view);
        f.Add("StartSound", &RQ_WeaponeAzot1::StartSound);
    }

    void OnFixedStep() override;

    void DestroyAfterRace() override {}
    void Init() override;
    int FillStepCount() override { return 5; }
    int GetMaxCount() override { return 20; }
    // Lights a charge when the flame is out.
    void Fire() override;
    // One physics step of the flame (nothing before Init).
    void NitroStep();
    void SetAlpha(float a);
    void UpdateValue() {}
    void SetValue(float) {}
    void InitBalon() {}

private:
    void SetEmission(bool on);
    bool initDone_ = false;
};
