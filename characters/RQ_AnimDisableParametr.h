#pragma once
// A state behaviour that sets one bool of its state machine when its state is entered: one-shot
// flags (a shot, a weapon just selected, getting into a car) are cleared by the state they start.
//   <behaviour type="RQ_AnimDisableParametr" Param="Weapone_Shot" setVal="false"/>
#include <string>

#include "platform/animation/Animator.h"
#include "platform/animation/StateBehaviour.h"

class RQ_AnimDisableParametr : public eng::StateBehaviour {
public:
    std::string Param;
    bool setVal = false;

    static void Describe(eng::Fields& f) {
        eng::StateBehaviour::Describe(f);
        f.Add("Param", &RQ_AnimDisableParametr::Param);
        f.Add("setVal", &RQ_AnimDisableParametr::setVal);
    }

    void OnStateEnter(eng::Animator& animator, const eng::AnimatorStateInfo& state, int layer) override;
};
