#pragma once
// On the getting-in, getting-out and windscreen states: reports the end of each animation to the
// person exactly once.
#include "characters/RQ_AnimCachPlayer.h"

class RQ_AnimCar : public RQ_AnimCachPlayer {
public:
    bool isExitFromWindow = false;
    bool needCallFinish = false;

    static void Describe(eng::Fields& f) { RQ_AnimCachPlayer::Describe(f); }

    void OnStateEnter(eng::Animator& a, const eng::AnimatorStateInfo& s, int layer) override;
    void OnStateUpdate(eng::Animator& a, const eng::AnimatorStateInfo& s, int layer) override;
    void OnStateExit(eng::Animator& a, const eng::AnimatorStateInfo& s, int layer) override;
};
