/*
 * Plays footsteps by following how far each foot is ahead of the body. Every late update passes
 * both feet through a small two-state check, and a foot that triggers calls Step, which takes the
 * surface from the contact data kept by the person's physics.
 */
#include "characters/RQ_PlayerSound.h"

#include <cmath>

#include "characters/RQ_PlayerControl.h"
#include "characters/RQ_PlayerPhysics.h"
#include "platform/animation/Animator.h"
#include "vehicles/RQ_PhysicMaterialData.h"

void RQ_PlayerSound::OnStart() {
    player = object()->GetComponent<RQ_PlayerControl>();
    playerPhysics = object()->GetComponent<RQ_PlayerPhysics>();
    FindFeet();
}

void RQ_PlayerSound::FindFeet() {
    RQ_PlayerControl* p = player.get();
    eng::Animator* a = p ? p->animator.get() : nullptr;
    foots[0].footTr = a ? a->GetBoneTransform(eng::HumanBone::LeftFoot) : nullptr;
    foots[1].footTr = a ? a->GetBoneTransform(eng::HumanBone::RightFoot) : nullptr;
    for (Foot& f : foots) f.playerTr = transform();
}

void RQ_PlayerSound::OnDestroy() {
    player = nullptr;
    playerPhysics = nullptr;
    for (Foot& f : foots) f.footTr = f.playerTr = nullptr;
}

void RQ_PlayerSound::OnLateUpdate() {
    RQ_PlayerControl* p = player.get();
    if (!p || !p->isCanMove()) return;
    for (Foot& f : foots) f.Update(*this);
}

void RQ_PlayerSound::Foot::Update(RQ_PlayerSound& owner) {
    eng::Transform* f = footTr.get();
    eng::Transform* p = playerTr.get();
    if (!f || !p) return;
    const eng::Vec3 at = f->position();
    const float z = p->InverseTransformPoint(at).z;
    // After a step the foot has to fall back behind kArmZ before it can sound again, which gives
    // one step per swing.
    if (!canPlay) {
        if (z < kArmZ) canPlay = true;
        return;
    }
    // The first frame without forward progress ends the swing. Offsets of 0.20, 0.31 and 0.30
    // trigger on the third, at a volume of about 0.36.
    if (z > kArmZ && z - lastZ <= 0) {
        canPlay = false;
        owner.Step(at, std::pow(z, 0.85f));
        return;
    }
    lastZ = z;
}

void RQ_PlayerSound::Step(eng::Vec3 pos, float volume) {
    RQ_PlayerPhysics* ph = playerPhysics.get();
    RQ_PhysicMaterialData* surface = ph ? ph->contactInfo.phMatData() : nullptr;
    // Without surface data the default footstep is used, if there is one.
    RQ_PhysicMaterialData::Foot* foot = surface ? &surface->foot : RQ_PhysicMaterialData::defFoot();
    if (foot) foot->Play(pos, volume);
}

QV_COMPONENT(RQ_PlayerSound);
