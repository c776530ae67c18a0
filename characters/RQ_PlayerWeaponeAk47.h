#pragma once
// The assault rifle: a shot every 120 ms; after the arm pose the rifle points at the left hand
// that holds its fore-end.
#include "characters/RQ_PlayerWeaponeBase.h"

class RQ_PlayerWeaponeAk47 : public RQ_PlayerWeaponeBase {
public:
    RQ_PlayerWeaponeAk47() {
        Anim_Up = "Ak47";
        repeatShotTime = 120;
        alignLArm = true;
    }
    static void Describe(eng::Fields& f) { RQ_PlayerWeaponeBase::Describe(f); }
    std::shared_ptr<RQ_CachObj::Item> CreateCachObj() override;
    void AfterPose() override;
};
