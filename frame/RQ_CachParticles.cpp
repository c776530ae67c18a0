/*
 * Plays one-shot effects from pooled clones. PlayAll asks Take for an idle instance of the
 * template, or a new clone, then places it and restarts its particles, sound and light. No call
 * gives an instance back: CanReUse works out from the frame counter and the live particles when it
 * is idle.
 */
#include "frame/RQ_CachParticles.h"

#include <algorithm>

#include "frame/Quorvane.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/World.h"

QV_COMPONENT(RQ_CachParticles);

bool RQ_CachParticles::Item::CanReUse() const {
    if (RQ_Zelqa_Time::curFrameID <= playInFrameID) return false;
    // Only particles are counted, so an instance without particle systems is free as soon as the
    // frame margin has passed.
    for (const auto& s : systesm)
        if (eng::ParticleSystem* p = s.get(); p && p->particleCount() > 0) return false;
    return true;
}

RQ_CachParticles* RQ_CachParticles::me() {
    if (me_.IsLive()) return me_.get();
    eng::World* w = eng::World::Current();
    if (!w) return nullptr;
    Quorvane* root = Quorvane::me();
    eng::SceneObject* o = w->CreateObject("CachParticles", root ? root->transform() : nullptr);
    me_ = o->AddComponent<RQ_CachParticles>();
    return me_.get();
}

// The template must not be null; PlayAll checks this before calling.
RQ_CachParticles::Item* RQ_CachParticles::Take(eng::SceneObject* fromObject) {
    // An instance destroyed by its user can never play again: forget it.
    items.erase(std::remove_if(items.begin(), items.end(), [](const std::shared_ptr<Item>& i) { return !i->obj.IsLive(); }),
                items.end());
    for (auto& i : items)
        if (i->fromObject.get() == fromObject && i->CanReUse()) return i.get();
    auto item = std::make_shared<Item>();
    eng::SceneObject* inst = object()->world()->Clone(fromObject, transform());
    item->fromObject = fromObject;
    item->obj = inst;
    // The parts are collected once, at cloning, and every later play uses these references without
    // another search.
    for (eng::ParticleSystem* p : inst->GetComponentsInChildren<eng::ParticleSystem>()) item->systesm.push_back(p);
    item->sound = inst->GetComponentInChildren<eng::AudioSource>();
    item->lightCurve = inst->GetComponentInChildren<RQ_LightCurve>();
    items.push_back(item);
    return item.get();
}

RQ_CachParticles::Item* RQ_CachParticles::PlayAll(eng::Vec3 pos, eng::Quat rot, eng::SceneObject* fromObject) {
    if (!fromObject) return nullptr;
    Item* it = Take(fromObject);
    it->obj->transform()->SetPositionAndRotation(pos, rot);
    for (auto& s : it->systesm)
        if (eng::ParticleSystem* p = s.get()) {
            // A looping system would keep emitting, its particle count might never reach zero, and
            // the instance would not become reusable.
            p->looping = false;
            p->Stop();  // a new cycle even if the last one is still emitting
            p->Play();
        }
    if (eng::AudioSource* a = it->sound.get()) a->Play();
    if (RQ_LightCurve* l = it->lightCurve.get()) l->Play();
    // A system just started may have no particle yet and would look idle. Played at frame 100, the
    // instance is held through 105 and can be taken from 106 on.
    it->playInFrameID = RQ_Zelqa_Time::curFrameID + 5;
    return it;
}

RQ_CachParticles::Item* RQ_CachParticles::PlayAll(eng::Transform* at, eng::SceneObject* fromObject) {
    if (!at) return nullptr;
    // The pose is read once, so the effect stays where it started if the transform moves on.
    return PlayAll(at->position(), at->rotation(), fromObject);
}
