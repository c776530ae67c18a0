#pragma once
// The car's mine layer: four mines, one every 800 ms at most, put down under the car. A racing
// bot drops them in front of the player it is just ahead of, sooner the straighter the player
// comes at it, and quickly once it has been hit.
#include "characters/RQ_Weapone.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"

class RQ_WeaponeMine1 : public RQ_Weapone {
public:
    static constexpr float kShotMs = 800;

    eng::Ref<eng::SceneObject> useMine;  // the mine kind (its name picks the scene root's template)
    float last_shot_live = 0;            // the owner's health at the last bot drop

    RQ_WeaponeMine1() { type = Type::CarMine; }

    static void Describe(eng::Fields& f) {
        RQ_Weapone::Describe(f);
        f.Add("useMine", &RQ_WeaponeMine1::useMine);
    }

    void OnUpdate() override;
    int GetMaxCount() override { return 4; }
    void Fire() override;

    // A racing bot's time between drops, in game ms, from where player 1 is in the race; false
    // when player 1 is not racing (or this car is not driven by a racing bot).
    bool AiDropInterval(float& ms) const;
};
