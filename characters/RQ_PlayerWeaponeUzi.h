#pragma once
// The sub-machine gun: a shot every 80 ms, held in the right hand only.
#include "characters/RQ_PlayerWeaponeBase.h"

class RQ_PlayerWeaponeUzi : public RQ_PlayerWeaponeBase {
public:
    RQ_PlayerWeaponeUzi() {
        Anim_Up = "Uzi";
        repeatShotTime = 80;
        alignLArm = false;
    }
    static void Describe(eng::Fields& f) { RQ_PlayerWeaponeBase::Describe(f); }
    std::shared_ptr<RQ_CachObj::Item> CreateCachObj() override;
};
