/*
 * Keeps a shared list of ground surfaces, searched by physic material, and plays footsteps from a
 * growing pool of voices. OnStart adds a surface to the list, so Get and defFoot can find it only
 * afterwards. List handles may resolve to null, so lookups test each one before use.
 */
#include "vehicles/RQ_PhysicMaterialData.h"

#include "platform/core/World.h"

RQ_PhysicMaterialData* RQ_PhysicMaterialData::Get(const eng::PhysicMaterial* m) {
    for (const auto& r : mats)
        if (RQ_PhysicMaterialData* d = r.get(); d && d->mat.get() == m) return d;
    return nullptr;
}

RQ_PhysicMaterialData::Foot* RQ_PhysicMaterialData::defFoot() {
    RQ_PhysicMaterialData* d = defFootFrom.get();
    return d ? &d->foot : nullptr;
}

void RQ_PhysicMaterialData::OnStart() {
    // A repeated start must not list the surface twice.
    if (registered_) return;
    registered_ = true;
    if (eng::SceneObject* t = wheel.ParticlesAndSound.get()) {
        wheel.particleSystem = t->GetComponentInChildren<eng::ParticleSystem>(true);
        wheel.sound = t->GetComponentInChildren<eng::AudioSource>(true);
    }
    mats.push_back(this);
    // Rescans the whole list without stopping, so the last live default wins.
    for (const auto& r : mats)
        if (RQ_PhysicMaterialData* d = r.get(); d && d->foot.isDefault) defFootFrom = d;
}

void RQ_PhysicMaterialData::Foot::Play(eng::Vec3 pos, float volume) {
    // Below 0.01 the step is skipped entirely, particles included.
    if (volume < 0.01f || sounds.empty()) return;
    eng::AudioSource* src = nullptr;
    for (const auto& r : sounds)
        if (eng::AudioSource* s = r.get(); s && !s->isPlaying()) {
            src = s;
            break;
        }
    if (!src) {
        // Every voice busy: the pool grows by a copy of the next entry in turn.
        const int from = lastCopyIndex + 1;
        // With two sounds, the first copy is of entry 0 and becomes entry 2; later copies take
        // entry 1, then entry 2.
        eng::AudioSource* model = from < int(sounds.size()) ? sounds[size_t(from)].get() : nullptr;
        eng::AudioSource* first = sounds.front().get();
        eng::World* w = eng::World::Current();
        if (!model || !first || !w) return;
        eng::SceneObject* copy = w->Clone(model->object(), first->transform()->parent());
        src = copy->GetComponent<eng::AudioSource>();
        sounds.push_back(src);
        lastCopyIndex = from;
        if (!src) return;
    }
    src->transform()->SetPosition(pos);
    src->volume = volume;
    src->Play();
    if (eng::ParticleSystem* p = particles.get()) {
        p->transform()->SetPosition(pos);
        p->Emit(1);
    }
}

QV_COMPONENT(RQ_PhysicMaterialData);
