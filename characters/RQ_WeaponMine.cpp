/*
 * Keeps mines in a shared list and cycles each between hidden and live, with the component's
 * enabled flag as the state: off means free for Create to reuse, on means lying on the ground.
 * Activate places a mine and records its layer in creator, which blocks OnTriggerEnter until
 * OnTriggerExit clears it. The next control to enter then sets off the explosion and switches the
 * mine off again.
 */
#include "characters/RQ_WeaponMine.h"

#include <algorithm>

#include "frame/Quorvane.h"
#include "frame/RQ_CachParticles.h"
#include "frame/RQ_Game_Physics.h"
#include "library/RQ_Zelqa_Quat.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "players/RQ_Control.h"
#include "vehicles/RQ_Created.h"

using eng::Vec3;

RQ_WeaponMine* RQ_WeaponMine::Create(RQ_Control* activator, const std::string& name) {
    RQ_WeaponMine* use = nullptr;
    for (const auto& r : mines)
        if (RQ_WeaponMine* m = r.get(); m && m->CanReUse(name)) {
            use = m;
            break;
        }
    if (!use) {
        Quorvane* root = Quorvane::me();
        eng::SceneObject* tmpl = nullptr;
        if (root)
            for (const auto& t : root->weapones.mines)
                if (t && t->name == name) {
                    tmpl = t.get();
                    break;
                }
        eng::World* w = eng::World::Current();
        if (!tmpl || !w) {
            eng::Log::Error("No mine template named " + name + " in Quorvane.weapones.mines");
            return nullptr;
        }
        RQ_Created* created = RQ_Created::me.get();
        eng::SceneObject* copy = w->Clone(tmpl, created ? created->WeaponeItems.get() : nullptr);
        use = copy ? copy->GetComponent<RQ_WeaponMine>() : nullptr;
        if (!use) return nullptr;
        // CanReUse compares this name, so without it the mine would not be found again for a later
        // request of the same kind.
        use->prefabName = name;
    }
    // The mine is returned even when Activate finds no ground; it then stays hidden and disabled,
    // free for a later call.
    use->Activate(activator);
    return use;
}

void RQ_WeaponMine::OnCreate() {
    mines.push_back(this);
    meshRenderers.clear();
    for (eng::MeshRenderer* r : object()->GetComponentsInChildren<eng::MeshRenderer>(true)) meshRenderers.push_back(r);
    // A new mine lies nowhere until it is put down: hidden, and no trigger reaction.
    SetMeshesVisible(false);
    SetEnabled(false);
}

void RQ_WeaponMine::OnDestroy() {
    std::erase_if(mines, [this](const eng::Ref<RQ_WeaponMine>& r) { return !r || r.get() == this; });
}

void RQ_WeaponMine::SetMeshesVisible(bool on) {
    for (const auto& m : meshRenderers)
        if (eng::MeshRenderer* r = m.get()) r->SetEnabled(on);
}

void RQ_WeaponMine::Activate(RQ_Control* activator) {
    if (!activator) return;
    eng::RaycastHit hit;
    // Tested before anything is changed, so a miss leaves the mine without a layer, a new place or
    // a sound.
    if (!RQ_Game_Physics::RaycastNoTriggers(eng::Ray(activator->body_pos, Vec3::Down()), hit, 10, activator->body.get()))
        return;
    creator = activator;
    const Vec3 x(1, 0, 0);
    // On level ground the normal is (0, 1, 0) and the cross product (0, 0, 1), so the axes are the
    // world's own; on a slope the up axis follows the normal.
    transform()->SetPositionAndRotation(hit.point, RQ_Zelqa_Quat::FromAxes(x, hit.normal, Vec3::Cross(x, hit.normal)));
    eng::Physics::SyncTransforms();
    if (eng::AudioSource* a = enterSound.get()) a->Play();
    SetMeshesVisible(true);
    SetEnabled(true);
}

void RQ_WeaponMine::OnTriggerExit(eng::Collider* other) {
    RQ_Control* layer = creator.get();
    if (!layer || !other) return;
    // Compared by attached body, because the collider that leaves can be any part of the layer's
    // car.
    if (eng::Body* b = other->attachedBody(); b && b == layer->body.get()) creator = nullptr;
}

void RQ_WeaponMine::OnTriggerEnter(eng::Collider* other) {
    if (creator || !other || !enabled() || !other->attachedBody()) return;
    if (!other->object()->GetComponent<RQ_Control>()) return;
    SetMeshesVisible(false);
    creator = nullptr;
    // Off before the explosion below, so a trigger event raised by it cannot set off the same mine
    // again.
    SetEnabled(false);
    if (!isPrint) {
        isPrint = true;
        eng::Log::Warning("imp Mine GetGlobals(scene).rokets.CreateSmoke(c, ppos);");
    }
    const Vec3 p = transform()->position();
    if (RQ_CachParticles* fx = RQ_CachParticles::me())
        fx->PlayAll(p + Vec3::Up(), transform()->rotation(), bumParticle.get());
    RQ_Game_Physics::Explosion(p, kRadius, nullptr);
}

QV_COMPONENT(RQ_WeaponMine);
