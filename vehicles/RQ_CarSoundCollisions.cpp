/*
 * Plays one sound from the car's own table, chosen by impact strength.
 */
#include "vehicles/RQ_CarSoundCollisions.h"

#include "library/RQ_Zelqa_Time.h"

void RQ_CarSoundCollisions::NewImpact(float imp, float) {
    if (imp < 30) return;
    const float now = RQ_Zelqa_Time::Game();
    if (now - lastPlay < 60) return;
    const CollisionSound* pick = nullptr;
    // There is no early exit, so thresholds must rise through the table for the strongest match to
    // win.
    for (const CollisionSound& s : sounds)
        if (s.impact < imp) pick = &s;
    if (!pick) return;
    if (eng::AudioSource* src = pick->sound.get()) {
        lastPlay = now;
        src->Play();
    }
}

QV_COMPONENT(RQ_CarSoundCollisions);
