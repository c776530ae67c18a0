/*
 * Puts a car back on its route or upright and holds it in a ghost state for a while. Creation
 * moves it to the respawn layer, places it, then swaps its materials; updates test whether the
 * ghost may end; destruction returns the car to its normal layer. The ghost lasts more than 2000
 * ms and until the car overlaps no other active car. Meanwhile mats holds the materials to put
 * back.
 */
#include "vehicles/RQ_CarRespaum.h"

#include "ai/RQ_AI.h"
#include "ai/RQ_AI_Car_CalcMoveTo.h"
#include "ai/RQ_AI_Racing.h"
#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_AI_TrassaBlock.h"
#include "ai/RQ_RaceSettings.h"
#include "ai/RQ_WayPoint.h"
#include "frame/RQ_Game_Physics.h"
#include "library/RQ_Zelqa_Help.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/World.h"
#include "platform/physics/Body.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarPh.h"

using eng::Vec3;

void RQ_CarRespaum::OnCreate() {
    RQ_CarControl* c = object()->GetComponent<RQ_CarControl>();
    car = c;
    time_respaum = RQ_Zelqa_Time::Game();
    RQ_Game_Physics::InitLayers();
    if (RQ_Game_Physics::carRespaumLayer >= 0) object()->SetLayer(RQ_Game_Physics::carRespaumLayer);
    if (c && !c->resp) c->resp = this;
    // Comes before the material swap, which returns early when there are no race settings or no
    // ghost material.
    StartRayCast();

    // The ghost look, kept off the lamp glows.
    RQ_RaceSettings* rs = RQ_RaceSettings::me.get();
    if (!rs || !rs->RespauMaterial) return;
    for (eng::MeshRenderer* r : object()->GetComponentsInChildren<eng::MeshRenderer>()) {
        if (!r->enabled()) continue;
        eng::MeshFilter* f = r->filter();
        if (!f || !f->sharedMesh() || f->sharedMesh()->name == "CarLightSphere") continue;
        // Saved before the overwrite; the list keeps its length, so each slot gets the ghost
        // material.
        mats.emplace_back(r, r->sharedMaterials);
        r->sharedMaterials.assign(r->sharedMaterials.size(), rs->RespauMaterial);
    }
}

void RQ_CarRespaum::OnUpdate() {
    if (!(RQ_Zelqa_Time::Game() - time_respaum > 2000)) return;
    // An overlap keeps the ghost for another update, since the car must not turn solid inside
    // another one.
    if (RQ_CarControl* c = car.get())
        for (const auto& other : RQ_Control::controls)
            if (RQ_Control* o = other.get(); o && o != c && o->IsActiveAndEnabled() && c->Intersection(o)) return;
    for (auto& [renderer, materials] : mats)
        if (eng::MeshRenderer* r = renderer.get()) r->sharedMaterials = materials;
    mats.clear();
    object()->world()->Destroy(this);
}

void RQ_CarRespaum::OnDestroy() {
    RQ_Game_Physics::InitLayers();
    if (RQ_Game_Physics::carLayer >= 0) object()->SetLayer(RQ_Game_Physics::carLayer);
    // Cleared only if it is still this one: OnCreate leaves an existing resp alone, so it may
    // belong to another respawn.
    if (RQ_CarControl* c = car.get(); c && c->resp.get() == this) c->resp = nullptr;
    mats.clear();
}

// Measured back from the exit: with the entry at z = 0, the exit at z = 40 and r = 10 the point is
// z = 30, while r = 50 gives the middle, z = 20. The negated test also sends a NaN to the middle.
Vec3 RQ_CarRespaum::BlockPos(Vec3 block_in, Vec3 block_out, float r) {
    const float length = Vec3::Distance(block_in, block_out);
    // Progress outside the block (behind its entry or past its exit) puts the car in its middle.
    if (!(r >= 0 && r <= length)) return (block_in + block_out) * 0.5f;
    return block_out + (block_in - block_out).Normalized() * r;
}

bool RQ_CarRespaum::PlaceOnBlock(Vec3 block_in, Vec3 block_out, float r, bool finished) {
    RQ_CarControl* c = car.get();
    if (!c) return false;
    p_in = block_in;
    p_out = block_out;
    pos = BlockPos(block_in, block_out, r);
    // The ground below, not the car itself nor anyone's trigger volume.
    eng::RaycastHit hit;
    // The ray starts 1.5 m above the point and is 10 m long, so it finds ground down to 8.5 m
    // below the point.
    if (!RQ_Game_Physics::RaycastNoTriggers(eng::Ray(pos + Vec3(0, 1.5f, 0), Vec3::Down()), hit, 10, c->body.get()))
        return false;
    const Vec3 n = hit.normal.Normalized();
    const Vec3 f = (p_out - p_in).Normalized();
    const eng::Quat rot = RQ_Zelqa_Help::FromAxes(Vec3::Cross(n, f), n, f);
    transform()->SetPositionAndRotation(hit.point + Vec3(0, 0.5f, 0), rot);
    eng::Physics::SyncTransforms();
    if (RQ_CarPh* ph = c->ph_car.get()) ph->WasMovedResetForces();
    if (eng::Body* b = c->body.get()) {
        RQ_Zelqa_Help::ResetForces(b);
        // Local z now runs along the block, so a racer still in the race rolls off forward at 8,
        // and a finished one stands.
        b->SetLocalVelocity(finished ? Vec3() : Vec3(0, 0, 8));
    }
    c->UpBodyInfo();
    return true;
}

void RQ_CarRespaum::StartRayCast() {
    // A racer goes back onto its current route block at its progress on the lap; every other car
    // (and a racer without a block, or with no ground under the block) is righted where it stands.
    RQ_CarControl* c = car.get();
    RQ_InputControl* in = c ? c->input.get() : nullptr;
    RQ_AI* slot = in ? in->ai.get() : nullptr;
    const RQ_AI_Racing* racer = slot ? slot->GetAiRacing() : nullptr;
    const RQ_AI_Car_CalcMoveTo* look = racer ? racer->calc_move_to.get() : nullptr;
    const RQ_AI_TrassaBlock* block = look ? look->block_on : nullptr;
    const RQ_WayPoint* in_wp = block ? block->wp_in.get() : nullptr;
    const RQ_WayPoint* out_wp = block ? block->wp_out.get() : nullptr;
    if (in_wp && out_wp) {
        const RQ_AI_Trassa* route = racer->trassa.get();
        const float lap = route ? route->all_dist : 0.0f;
        // Progress within the lap is subtracted from the out point's distance: with a lap of 1000,
        // 2 laps done, complite 2300 and dist 340, r is 340 - 300 = 40. A negative r ends in the
        // block's middle.
        const float r = out_wp->dist - (racer->complite - lap * float(racer->lap_complite));
        if (PlaceOnBlock(in_wp->GetPosW(), out_wp->GetPosW(), r, racer->is_finish)) return;
    }
    Upright();
}

void RQ_CarRespaum::Upright() {
    RQ_CarControl* c = car.get();
    if (!c) return;
    if (eng::Body* b = c->body.get()) RQ_Zelqa_Help::ResetForces(b);
    // Replaces the whole rotation, heading included; the position stays.
    transform()->SetRotation(eng::Quat());
    eng::Physics::SyncTransforms();
    // Placed by hand: the tyres must not pull toward where they touched the ground before.
    if (RQ_CarPh* ph = c->ph_car.get()) ph->WasMovedResetForces();
    c->UpBodyInfo();
}

QV_COMPONENT(RQ_CarRespaum);
