#pragma once
// The detonator: pressing fire sets off every bomb its player threw and hands the person the
// bombs again.
#include "characters/RQ_PlayerWeaponeBase.h"

class RQ_PlayerWeaponeDetonator : public RQ_PlayerWeaponeBase {
public:
    RQ_PlayerWeaponeDetonator() {
        Anim_Up.clear();
        repeatShotTime = 200;
        alignRArm = false;
        alignLArm = false;
    }
    static void Describe(eng::Fields& f) { RQ_PlayerWeaponeBase::Describe(f); }
    std::shared_ptr<RQ_CachObj::Item> CreateCachObj() override;
    bool ForceRotatePlayer() override { return false; }
    void Fire() override;
};
