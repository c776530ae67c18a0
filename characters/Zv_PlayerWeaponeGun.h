#pragma once
// The pistol: a shot every 400 ms while fire is held, both arms aimed.
#include "characters/RQ_PlayerWeaponeBase.h"

class Zv_PlayerWeaponeGun : public RQ_PlayerWeaponeBase {
public:
    Zv_PlayerWeaponeGun() {
        Anim_Up = "Gun";
        repeatShotTime = 400;
        alignLArm = true;
    }
    static void Describe(eng::Fields& f) { RQ_PlayerWeaponeBase::Describe(f); }
    std::shared_ptr<RQ_CachObj::Item> CreateCachObj() override;
};
