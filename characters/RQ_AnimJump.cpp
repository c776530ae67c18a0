/*
 * Passes the jump state's entry and exit to the person as true and false through one call; with no
 * person found, both do nothing.
 */
#include "characters/RQ_AnimJump.h"

#include "characters/RQ_PlayerControl.h"

void RQ_AnimJump::OnStateEnter(eng::Animator& a, const eng::AnimatorStateInfo&, int) {
    if (RQ_PlayerControl* p = GetPlayer(a)) p->AnimJumpBeginOrEnd(true);
}

void RQ_AnimJump::OnStateExit(eng::Animator& a, const eng::AnimatorStateInfo&, int) {
    if (RQ_PlayerControl* p = GetPlayer(a)) p->AnimJumpBeginOrEnd(false);
}

QV_STATE_BEHAVIOUR(RQ_AnimJump);
