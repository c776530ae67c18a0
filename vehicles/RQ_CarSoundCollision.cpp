/*
 * Plays a car's impact on an idle voice from a pool shared by the cars. Voices join arr when
 * enabled and leave it when destroyed; NewImpact filters out weak, too frequent and distant
 * impacts, moves the chosen voice to the contact point and may add particles there.
 */
#include "vehicles/RQ_CarSoundCollision.h"

#include <algorithm>

#include "frame/RQ_CachParticles.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/physics/Physics.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarData.h"

void RQ_CarSoundCollision::OnCreate() {
    sound = object()->GetComponent<eng::AudioSource>();
    if (eng::AudioSource* s = sound.get()) mulVolume = s->volume;
}

void RQ_CarSoundCollision::OnEnable() {
    // Voices of a world that is gone read null: they leave the list here.
    std::erase_if(arr, [](const eng::Ref<RQ_CarSoundCollision>& r) { return !r; });
    // A voice can be enabled again after a disable and must stay in the list once.
    for (const auto& r : arr)
        if (r.get() == this) return;
    arr.push_back(this);
}

void RQ_CarSoundCollision::OnDestroy() {
    std::erase_if(arr, [this](const eng::Ref<RQ_CarSoundCollision>& r) { return !r || r.get() == this; });
}

void RQ_CarSoundCollision::NewImpact(float imp, const eng::ContactPoint& point, RQ_CarControl* car) {
    if (!car || imp < 250) return;
    const float now = RQ_Zelqa_Time::Game();
    if (now - car->lastCollisionSound < 80 || car->distToCam > 80) return;
    // Stamped before the search, so an impact that finds no idle voice still starts this car's 80
    // ms wait.
    car->lastCollisionSound = now;

    // The idle voice that played longest ago (the first of equals).
    RQ_CarSoundCollision* best = nullptr;
    for (const auto& r : arr) {
        RQ_CarSoundCollision* v = r.get();
        eng::AudioSource* s = v ? v->sound.get() : nullptr;
        if (!s || s->isPlaying()) continue;
        if (!best || v->lastPlay < best->lastPlay) best = v;
    }
    if (!best) return;
    eng::AudioSource* s = best->sound.get();
    best->transform()->SetPosition(point.point);
    s->Play();
    best->lastPlay = now;
    // An impact of 2500 gives half the voice's own volume, 5000 and more the full one.
    s->volume = eng::Clamp01(imp / 5000) * best->mulVolume;

    if (imp > 300 && RQ_CarData::me) {
        const auto& list = RQ_CarData::me->impactParticles;
        // 1500 gives entry 0, 1501 entry 1 and 3501 entry 2; a list too short for the entry shows
        // no particles.
        const size_t i = imp > 3500 ? 2 : (imp > 1500 ? 1 : 0);
        if (i < list.size())
            if (eng::SceneObject* tmpl = list[i].get())
                if (RQ_CachParticles* pool = RQ_CachParticles::me())
                    pool->PlayAll(point.point, eng::Quat::Identity(), tmpl);
    }
}

QV_COMPONENT(RQ_CarSoundCollision);
