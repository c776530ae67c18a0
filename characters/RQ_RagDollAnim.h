#pragma once
// On the stand-up states: starts the 0.7 s blend back when the state begins and ends the
// stand-up when it is left.
#include "platform/animation/StateBehaviour.h"
#include "platform/core/Handle.h"

class RQ_RagDoll;

class RQ_RagDollAnim : public eng::StateBehaviour {
public:
    eng::Ref<RQ_RagDoll> ragdoll;
    bool needCallFinish = false;

    static void Describe(eng::Fields& f) { eng::StateBehaviour::Describe(f); }

    void SetRagDoll(RQ_RagDoll* r);
    void OnStateEnter(eng::Animator& a, const eng::AnimatorStateInfo& s, int layer) override;
    void OnStateExit(eng::Animator& a, const eng::AnimatorStateInfo& s, int layer) override;
};
