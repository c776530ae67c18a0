#pragma once
// The car's machine gun: 30 rounds, one every 100 ms while fire is held, from its muzzle along
// the turret, which follows the car's target.
#include "characters/RQ_Weapone.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/audio/AudioSource.h"

class RQ_WeaponeGun1 : public RQ_Weapone {
public:
    static constexpr float kShotMs = 100;
    static constexpr float kAiShotMs = 5000;

    eng::Ref<eng::Transform> root;   // turret, aimed at the target
    eng::Ref<eng::Transform> Stvol;  // muzzle
    eng::Ref<eng::AudioSource> ShotSound;

    RQ_WeaponeGun1();

    static void Describe(eng::Fields& f) {
        RQ_Weapone::Describe(f);
        f.Add("root", &RQ_WeaponeGun1::root);
        f.Add("Stvol", &RQ_WeaponeGun1::Stvol);
        f.Add("ShotSound", &RQ_WeaponeGun1::ShotSound);
    }

    void OnUpdate() override;
    // A quarter of a full belt, up to full.
    bool AddOne() override;
    int GetMaxCount() override { return 30; }
    void Fire() override;
    void SetVisible(bool) {}
    void SetValue(float) {}
};
