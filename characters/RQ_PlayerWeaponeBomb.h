#pragma once
// Sticky bombs: one every 1500 ms at most; a thrown bomb waits for the thrower's detonator.
#include "characters/RQ_PlayerWeaponeGranatBase.h"

class RQ_PlayerWeaponeBomb : public RQ_PlayerWeaponeGranatBase {
public:
    RQ_PlayerWeaponeBomb() {
        Anim_Up = "Bomb";
        repeatShotTime = 1500;
    }
    static void Describe(eng::Fields& f) { RQ_PlayerWeaponeGranatBase::Describe(f); }
    std::shared_ptr<RQ_CachObj::Item> CreateCachObj() override;

protected:
    void Released(eng::SceneObject* model) override;
};
