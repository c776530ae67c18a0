/*
 * Tells the person once per visit to the state that the car animation has finished: at 98% of it
 * for a windscreen exit, otherwise when the state is left.
 */
#include "characters/RQ_AnimCar.h"

#include "characters/RQ_PlayerControl.h"
#include "platform/animation/Animator.h"

void RQ_AnimCar::OnStateEnter(eng::Animator& a, const eng::AnimatorStateInfo&, int) {
    a.SetBool("CarEnter", false);
    a.SetBool("CarIn", false);
    a.SetBool("CarExit", false);
    needCallFinish = true;
    RQ_PlayerControl* p = GetPlayer(a);
    isExitFromWindow = p && p->carState == RQ_PlayerControl::CarState::StartExit_Window;
}

void RQ_AnimCar::OnStateUpdate(eng::Animator& a, const eng::AnimatorStateInfo& s, int) {
    // The windscreen state lets the person go just before its end, while still in the state.
    if (!isExitFromWindow || !needCallFinish || s.normalizedTime < 0.98f) return;
    needCallFinish = false;
    if (RQ_PlayerControl* p = GetPlayer(a)) p->CarEnterOrExit_AnimFinish();
}

void RQ_AnimCar::OnStateExit(eng::Animator& a, const eng::AnimatorStateInfo&, int) {
    // OnStateUpdate has already reported a windscreen exit that reached 0.98; one left earlier is
    // still reported here.
    if (!needCallFinish) return;
    needCallFinish = false;
    if (RQ_PlayerControl* p = GetPlayer(a)) p->CarEnterOrExit_AnimFinish();
}

QV_STATE_BEHAVIOUR(RQ_AnimCar);
