#pragma once
// Fists, every person's default weapon. A punch (at most one per 1500 ms) lands 1000 ms after
// the press: the nearest walking person less than 1 m ahead is knocked over (pushed forward at
// 3 m/s, limp) without losing health.
#include "characters/RQ_Weapone.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"

class RQ_PlayerControl;

class RQ_PlayerWeaponeHand : public RQ_Weapone {
public:
    static constexpr float kRepeatMs = 1500;
    static constexpr float kHitAfterMs = 1000;
    static constexpr float kReach = 1;
    static constexpr float kPush = 3;  // m/s

    eng::Ref<RQ_PlayerControl> player;
    bool wasShot = false;
    eng::Ref<eng::Transform> rHand;

    RQ_PlayerWeaponeHand();
    static void Describe(eng::Fields& f) { RQ_Weapone::Describe(f); }

    void OnStart() override;
    void OnUpdate() override;
    void Fire() override;
    bool isDefWeapone() override { return true; }

private:
    void FindPlayer();
};
