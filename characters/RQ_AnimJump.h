#pragma once
// On the jump state: the jump starts when the state is entered and ends when it is left.
#include "characters/RQ_AnimCachPlayer.h"

class RQ_AnimJump : public RQ_AnimCachPlayer {
public:
    static void Describe(eng::Fields& f) { RQ_AnimCachPlayer::Describe(f); }

    void OnStateEnter(eng::Animator& a, const eng::AnimatorStateInfo& s, int layer) override;
    void OnStateExit(eng::Animator& a, const eng::AnimatorStateInfo& s, int layer) override;
};
