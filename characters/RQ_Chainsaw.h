#pragma once
// The chainsaw: a pooled object of its own in the person's right hand (no separate model). Its
// engine sounds run while it is selected; held fire revs it with sparks every 80 ms. It hurts
// nobody by itself.
#include "characters/RQ_PlayerWeaponeBase.h"

namespace eng {
class AudioSource;
}

class RQ_Chainsaw : public RQ_PlayerWeaponeBase {
public:
    eng::Ref<eng::AudioSource> enableSound;  // starting up
    eng::Ref<eng::AudioSource> workSound;    // running

    RQ_Chainsaw() {
        Anim_Up = "Chainsaw";
        repeatShotTime = 80;
        alignRArm = false;
        alignLArm = false;
        isNeedCreateCachObj = false;
    }
    static void Describe(eng::Fields& f) {
        RQ_PlayerWeaponeBase::Describe(f);
        f.Add("enableSound", &RQ_Chainsaw::enableSound);
        f.Add("workSound", &RQ_Chainsaw::workSound);
    }

    void YouSelect(bool selected) override;
    void Fire() override;
};
