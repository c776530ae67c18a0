#include "characters/RQ_Chainsaw.h"

#include "characters/RQ_WeaponeInfo.h"
#include "frame/RQ_CachParticles.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/audio/AudioSource.h"

void RQ_Chainsaw::YouSelect(bool selected) {
    RQ_PlayerWeaponeBase::YouSelect(selected);
    for (eng::AudioSource* s : {enableSound.get(), workSound.get()})
        if (s) {
            if (selected) s->Play();
            else s->Stop();
        }
}

void RQ_Chainsaw::Fire() {
    if (!RQ_Zelqa_Time::GamePassed(last_time_shot, repeatShotTime)) return;
    last_time_shot = RQ_Zelqa_Time::GameThisFrame;
    SetAnim(Anim_Shot);
    wasShot = true;
    if (RQ_WeaponeInfo* info = weaponeInfo.get(); info && info->firePoint)
        if (RQ_CachParticles* fx = RQ_CachParticles::me()) fx->PlayAll(info->firePoint.get(), info->GetPartiles());
}

QV_COMPONENT(RQ_Chainsaw);
