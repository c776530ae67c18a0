/*
 * Plays body-impact sounds through a shared list of voices that join on creation and leave on
 * destruction. NewImpact drops weak, distant or too frequent impacts, then moves a fitting idle
 * voice to the spot and starts it. The visual effect comes last and only if a voice was found.
 */
#include "characters/RQ_PlayerSoundCollision.h"

#include <algorithm>

#include "characters/RQ_PlayerGlobalData.h"
#include "frame/RQ_CachParticles.h"
#include "library/RQ_Zelqa_Time.h"
#include "players/RQ_Control.h"

void RQ_PlayerSoundCollision::OnCreate() {
    sound = object()->GetComponent<eng::AudioSource>();
    // Kept apart because NewImpact overwrites the source's volume on every play.
    if (eng::AudioSource* s = sound.get()) mulVolume = s->volume;
    std::erase_if(arr, [](const eng::Ref<RQ_PlayerSoundCollision>& r) { return !r; });
    arr.push_back(this);
}

void RQ_PlayerSoundCollision::OnDestroy() {
    std::erase_if(arr, [this](const eng::Ref<RQ_PlayerSoundCollision>& r) { return !r || r.get() == this; });
}

int RQ_PlayerSoundCollision::EffectIndex(float s) {
    if (s <= 100) return -1;
    // Strengths of 150, 200 and 250 give 0, 1 and 2.
    return s > 230 ? 2 : (s > 180 ? 1 : 0);
}

void RQ_PlayerSoundCollision::NewImpact(float s, eng::Vec3 point, RQ_Control* person) {
    if (s < 30 || !person) return;
    const float now = RQ_Zelqa_Time::Game();
    if (now - person->lastCollisionSound < 80 || person->distToCam > 50) return;
    // Set before the search, so an impact that finds no free voice still silences this person for
    // 80 ms.
    person->lastCollisionSound = now;

    // The idle voice for this strength that played longest ago (the first of equals).
    RQ_PlayerSoundCollision* best = nullptr;
    for (const auto& r : arr) {
        RQ_PlayerSoundCollision* v = r.get();
        eng::AudioSource* src = v ? v->sound.get() : nullptr;
        if (!src || src->isPlaying() || s < v->impactMin || s > v->impactMax) continue;
        if (!best || v->lastPlay < best->lastPlay) best = v;
    }
    if (!best) return;
    // Low impacts are lifted by half a metre: one at 0.2 plays at 0.7.
    if (point.y - person->body_pos.y < 0.5f) point.y += 0.5f;
    best->transform()->SetPosition(point);
    best->lastPlay = now;
    eng::AudioSource* src = best->sound.get();
    // A strength of 200 plays at half the voice's own volume, 400 and above at full.
    src->volume = eng::Clamp01(s / 400) * best->mulVolume;
    src->Play();

    const int effect = EffectIndex(s);
    RQ_PlayerGlobalData* g = RQ_PlayerGlobalData::me.get();
    if (effect < 0 || !g || effect >= int(g->impactParticles.size())) return;
    if (eng::SceneObject* tmpl = g->impactParticles[size_t(effect)].get())
        if (RQ_CachParticles* pool = RQ_CachParticles::me()) pool->PlayAll(point, eng::Quat::Identity(), tmpl);
}

QV_COMPONENT(RQ_PlayerSoundCollision);
