/*
 * Runs the select, shoot and pose cycle shared by held weapons. Selecting finds the owner's bones,
 * sets an arm animation and mounts a pooled model; deselecting gives the pool entry back. An empty
 * cachItem switches the late pose pass off. Mounting fills weaponeInfo, which the crosshair and
 * the muzzle effect read, so a model has to be in the hand before either can show. Subclasses
 * supply the model and may replace the shot.
 */
#include "characters/RQ_PlayerWeaponeBase.h"

#include <cmath>
#include <stdexcept>

#include "characters/RQ_PlayerControl.h"
#include "characters/RQ_Shots.h"
#include "characters/RQ_WeaponeInfo.h"
#include "frame/RQ_CachParticles.h"
#include "library/RQ_Zelqa_Help.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/animation/Animator.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "players/RQ_Cam.h"
#include "players/RQ_InputControl.h"
#include "players/RQ_SplitScreen.h"

using eng::Quat;
using eng::Vec3;

RQ_PlayerWeaponeBase::RQ_PlayerWeaponeBase() {
    // Not a car weapon: pickups and ammunition boxes of any kind pass a walker by.
    type = Type::Unknown;
}

void RQ_PlayerWeaponeBase::OnStart() { FindBones(); }

void RQ_PlayerWeaponeBase::FindBones() {
    // The flag is set before the search, so only the first call looks. The owner and its animator
    // must exist by then, or the handles stay null and the code that uses them skips its work.
    if (bonesFound_) return;
    bonesFound_ = true;
    player = dynamic_cast<RQ_PlayerControl*>(control.get());
    if (!player) player = object()->GetComponentInParent<RQ_PlayerControl>();
    RQ_PlayerControl* p = player.get();
    eng::Animator* a = p ? p->animator.get() : nullptr;
    if (!a) return;
    using B = eng::HumanBone;
    rHand = a->GetBoneTransform(B::RightHand);
    lHand = a->GetBoneTransform(B::LeftHand);
    rArm = a->GetBoneTransform(B::RightUpperArm);
    lArm = a->GetBoneTransform(B::LeftUpperArm);
    hips = a->GetBoneTransform(B::Hips);
    spine = a->GetBoneTransform(B::Spine);
    Chest = a->GetBoneTransform(B::Chest);
}

RQ_InputControl* RQ_PlayerWeaponeBase::Input() const {
    RQ_Control* owner = player ? static_cast<RQ_Control*>(player.get()) : control.get();
    return owner ? owner->input.get() : nullptr;
}

void RQ_PlayerWeaponeBase::SetAnim(const std::string& name) {
    if (!name.empty())
        if (RQ_PlayerControl* p = player.get()) p->SetAnimBool(name.c_str(), true);
}

void RQ_PlayerWeaponeBase::MountInHand(eng::SceneObject* obj) {
    if (!obj) return;
    // Parenting comes first because the position and rotation set below are local to the hand.
    if (eng::Transform* hand = rHand.get()) RQ_Zelqa_Help::SetParentResetLocal(obj->transform(), hand);
    weaponeInfo = obj->GetComponentInChildren<RQ_WeaponeInfo>(true);
    if (RQ_WeaponeInfo* info = weaponeInfo.get()) {
        obj->transform()->SetLocalRotation(Quat::Euler(info->baseRot));
        obj->transform()->SetLocalPosition(info->basePos);
    }
}

void RQ_PlayerWeaponeBase::InitToPlayer(RQ_Control* owner, std::shared_ptr<RQ_CachObj::Item> item) {
    RQ_Weapone::InitToPlayer(owner, std::move(item));
    FindBones();
    // A weapon living on its own pooled object (the chainsaw) goes into the hand; one on the
    // person's own object stays where it is.
    RQ_Control* p = control.get();
    if (!p || object() != p->object()) MountInHand(object());
}

void RQ_PlayerWeaponeBase::YouSelect(bool selected) {
    FindBones();
    SetAnim(selected ? Anim_Up : Anim_Down);
    // Moving the entry out leaves cachItem empty, which also stops the pose pass in OnLateUpdate.
    if (!selected) {
        // A model already gone (a thrown bomb) has no entry left to give back.
        if (std::shared_ptr<RQ_CachObj::Item> item = std::move(cachItem)) item->ReturnToCach();
        weaponeInfo = nullptr;
    } else if (isNeedCreateCachObj) {
        CreateCachObject();
    }
    // This follows the mounting because the crosshair is read from weaponeInfo. Deselecting, or a
    // model without weapon info, passes null.
    if (RQ_InputControl* in = Input()) {
        if (RQ_SplitScreen::Item* pane = in->splitItem.get()) {
            RQ_WeaponeInfo* info = weaponeInfo.get();
            pane->SetPointer(selected && info ? info->pointer : nullptr);
        }
        if (RQ_Cam* rig = in->cam.get()) rig->SetOffset(selected ? Vec3(0.5f, 0.4f, 0.8f) : Vec3());
    }
}

// A weapon that leaves isNeedCreateCachObj on has to override this, or selecting it throws.
std::shared_ptr<RQ_CachObj::Item> RQ_PlayerWeaponeBase::CreateCachObj() { throw std::runtime_error("Imp it"); }

std::shared_ptr<RQ_CachObj::Item> RQ_PlayerWeaponeBase::FromPool(eng::SceneObject* tmpl, const char* what) {
    RQ_CachObj* pool = RQ_CachObj::me();
    if (!tmpl || !pool) {
        eng::Log::Error(std::string("No hand-weapon model ") + what + " in RQ_PlayerGlobalData.weapones");
        return nullptr;
    }
    eng::SceneObject* obj = pool->Get(tmpl);
    return obj ? pool->ItemOf(obj) : nullptr;
}

void RQ_PlayerWeaponeBase::CreateCachObject() {
    cachItem = CreateCachObj();
    MountInHand(cachItem ? cachItem->obj.get() : nullptr);
    eng::Log::Warning("Create Cach OBJ");
}

bool RQ_PlayerWeaponeBase::StartShot() {
    // A refused call leaves the stamp alone, so holding fire does not lengthen the wait. With
    // repeatShotTime 1500, a call 900 ms after the last accepted shot returns false and the next
    // chance is still 600 ms away.
    if (!RQ_Zelqa_Time::GamePassed(last_time_shot, repeatShotTime)) return false;
    last_time_shot = RQ_Zelqa_Time::GameThisFrame;
    SetAnim(Anim_Shot);
    wasShot = true;
    return true;
}

void RQ_PlayerWeaponeBase::PlayMuzzle() {
    if (RQ_WeaponeInfo* info = weaponeInfo.get(); info && info->firePoint)
        if (RQ_CachParticles* fx = RQ_CachParticles::me()) fx->PlayAll(info->firePoint.get(), info->GetPartiles());
}

void RQ_PlayerWeaponeBase::Fire() {
    if (!StartShot()) return;
    RQ_InputControl* in = Input();
    // Without a view camera no bullet is added, yet the shot has been counted and the muzzle
    // effect still plays.
    eng::Camera* view = in ? in->viewCamera.get() : nullptr;
    // The bullet starts at the camera and not at the muzzle, so its path follows the player's view
    // whatever the arm pose is.
    if (RQ_Shots* shots = RQ_Shots::me.get(); shots && view)
        shots->Add(view->transform()->position(), view->transform()->forward(), kShotSpeed, kShotMass, player.get());
    PlayMuzzle();
}

// The turns below are added to the rotations the bones already hold. They rely on the animator
// writing a new pose each frame; otherwise they would pile up.
void RQ_PlayerWeaponeBase::OnLateUpdate() {
    if (!cachItem) return;
    RQ_InputControl* in = Input();
    RQ_Cam* rig = in ? in->cam.get() : nullptr;
    if (!rig) return;
    if (ForceRotatePlayer()) {
        // The legs step sideways while the upper body keeps facing the camera.
        const float a = in->GetHorizontal() * kMaxTwist;
        // At a side input of 1 the hips turn by -45 degrees and the spine and chest by 22.5 each,
        // so the sum is zero and the chest keeps its heading. An input of 0.1 gives 4.5 and no
        // twist.
        if (std::fabs(a) > 5) {
            if (eng::Transform* h = hips.get()) h->SetLocalRotation(h->localRotation() * Quat::AngleAxis(-a, Vec3::Up()));
            if (eng::Transform* s = spine.get()) s->SetLocalRotation(s->localRotation() * Quat::AngleAxis(a / 2, Vec3::Up()));
            if (eng::Transform* c = Chest.get()) c->SetLocalRotation(c->localRotation() * Quat::AngleAxis(a / 2, Vec3::Up()));
        }
    }
    const float p = rig->pitch();
    // The arms come after the twist because they hang below the chest and their world rotation is
    // read here. The two sides take opposite signs of the same pitch.
    if (eng::Transform* l = lArm.get(); l && alignLArm) l->SetRotation(l->rotation() * Quat::AngleAxis(p, Vec3::Forward()));
    if (eng::Transform* r = rArm.get(); r && alignRArm) r->SetRotation(r->rotation() * Quat::AngleAxis(-p, Vec3::Forward()));
    AfterPose();
}

QV_COMPONENT(RQ_PlayerWeaponeBase);
