/*
 * On state entry, writes setVal into the animator bool that Param names.
 */
#include "characters/RQ_AnimDisableParametr.h"

QV_STATE_BEHAVIOUR(RQ_AnimDisableParametr);

void RQ_AnimDisableParametr::OnStateEnter(eng::Animator& animator, const eng::AnimatorStateInfo&, int) {
    animator.SetBool(Param, setVal);
}
