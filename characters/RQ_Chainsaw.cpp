/*
 * Selecting the weapon plays both engine sources and deselecting stops them; each shot that
 * StartShot accepts plays the muzzle effect.
 */
#include "characters/RQ_Chainsaw.h"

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
    if (StartShot()) PlayMuzzle();
}

QV_COMPONENT(RQ_Chainsaw);
