#pragma once
// Sets one animation bool when its state is entered (clears one-shot bools such as shot flags).
#include <string>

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

    void OnStateEnter(eng::Animator& a, const eng::AnimatorStateInfo& s, int layer) override;
};
