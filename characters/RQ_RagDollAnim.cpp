/*
 * Stamps the start time on the linked ragdoll when the state is entered and reports the end when
 * it is left, with needCallFinish pairing the two so that an end follows only a start.
 */
#include "characters/RQ_RagDollAnim.h"

#include "characters/RQ_RagDoll.h"
#include "platform/animation/Animator.h"
#include "platform/core/Time.h"

void RQ_RagDollAnim::SetRagDoll(RQ_RagDoll* r) {
    ragdoll = r;
    // A newly linked ragdoll gets no end call for a stand-up begun on the previous one.
    needCallFinish = false;
}

void RQ_RagDollAnim::OnStateEnter(eng::Animator&, const eng::AnimatorStateInfo&, int) {
    RQ_RagDoll* r = ragdoll.get();
    if (!r) return;
    r->ResetAnimVariables();
    r->AnimStandUpStartedTime = eng::Time::Game();
    needCallFinish = true;
}

void RQ_RagDollAnim::OnStateExit(eng::Animator&, const eng::AnimatorStateInfo&, int) {
    if (!needCallFinish) return;
    needCallFinish = false;
    if (RQ_RagDoll* r = ragdoll.get()) r->SetAnimStandUpEnd();
}

QV_STATE_BEHAVIOUR(RQ_RagDollAnim);
