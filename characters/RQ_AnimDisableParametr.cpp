#include "characters/RQ_AnimDisableParametr.h"

#include "platform/animation/Animator.h"

void RQ_AnimDisableParametr::OnStateEnter(eng::Animator& a, const eng::AnimatorStateInfo&, int) {
    if (!Param.empty()) a.SetBool(Param, setVal);
}

QV_STATE_BEHAVIOUR(RQ_AnimDisableParametr);
