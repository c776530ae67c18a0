#pragma once
// The car's rocket launcher: one rocket per mount, fired from the last loaded mount every 800 ms
// at most; the turret follows the car's target and the car visibly carries what is left.
#include <vector>

#include "characters/RQ_Weapone.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/audio/AudioSource.h"

class RQ_WeaponeRocket1 : public RQ_Weapone {
public:
    static constexpr float kShotMs = 800;
    static constexpr float kAiShotMs = 3000;

    eng::Ref<eng::Transform> root;                 // turret
    std::vector<eng::Ref<eng::Transform>> rokets;  // rocket mounts, each with a rocket model
    eng::Ref<eng::AudioSource> ShotSound;

    RQ_WeaponeRocket1() { type = Type::CarRocket; }

    static void Describe(eng::Fields& f) {
        RQ_Weapone::Describe(f);
        f.Add("root", &RQ_WeaponeRocket1::root);
        f.Add("rokets", &RQ_WeaponeRocket1::rokets);
        f.Add("ShotSound", &RQ_WeaponeRocket1::ShotSound);
    }

    void OnUpdate() override;
    int GetMaxCount() override { return int(rokets.size()); }
    void Fire() override;
    // Shows the rocket models of mounts 0 .. itemCount - 1 and hides the rest.
    void ItemCountChanget() override;
    void SetVisible(bool) {}
    void SetValue(float) {}
};
