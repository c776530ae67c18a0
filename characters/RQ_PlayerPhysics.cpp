/*
 * Moves a person on foot by rewriting its body's velocity, and reacts to what the body hits. Init
 * has to run first, since it finds the body, capsule and feet that the other methods read.
 * DoRaycast and Contact refresh time_collision_ground and contactInfo, and both the fall check and
 * the end of a jump depend on that time. UpdateBodyPhysics checks for a fall, resizes the capsule,
 * ramps up_speed, turns the body and sets the velocity last; the ramp comes before turning and
 * moving because both read up_speed.
 */
#include "characters/RQ_PlayerPhysics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ai/RQ_SpawnPos.h"
#include "characters/RQ_PlayerControl.h"
#include "characters/RQ_PlayerGlobalData.h"
#include "characters/RQ_PlayerSoundCollision.h"
#include "characters/RQ_RagDoll.h"
#include "frame/RQ_Game_Physics.h"
#include "frame/RQ_mRandom.h"
#include "library/RQ_Zelqa_Base.h"
#include "library/RQ_Zelqa_Help.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/animation/Animator.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "players/RQ_Cam.h"
#include "players/RQ_InputControl.h"
#include "vehicles/RQ_CarWindow.h"

using eng::Quat;
using eng::Vec3;
using But = RQ_InputControl::But;

namespace {

float Step(float from, float to, float step, float mul) { return RQ_Zelqa_Base::FloatStep(from, to, step, mul); }

// The yaw-only rotation facing d on the ground plane (identity for a vertical or zero d).
Quat YawOf(Vec3 d) {
    d.y = 0;
    return d.SqrMagnitude() > 1e-12f ? Quat::LookRotation(d.Normalized()) : Quat::Identity();
}

}  // namespace

// ---- the capsule --------------------------------------------------------------------------------

void RQ_PlayerPhysics::Capsule::SetFootOffsetY(float v) {
    // An unchanged value skips the resize, so the collider has to be set before the first call or
    // the capsule keeps its old size.
    if (v == footOffsetY_) return;
    footOffsetY_ = v;
    UpSize();
}

void RQ_PlayerPhysics::Capsule::SetSitDown(float v) {
    v = eng::Clamp01(v);
    if (v == sitDown_) return;
    sitDown_ = v;
    UpSize();
}

void RQ_PlayerPhysics::Capsule::UpSize() {
    eng::CapsuleCollider* c = collider.get();
    if (!c) return;
    // Taking the offset off the height and moving the centre up by half of it raises the lower end
    // while the top stays put. With DefH 1.8, DefY 0.9 and an offset of 0.2, the height is 1.6 and
    // the centre 1.0, so the capsule spans 0.2 to 1.8.
    c->SetHeight(DefH - offsetY());
    c->SetCenter(Vec3(0, DefY + offsetY() / 2, 0));
}

// ---- set-up -------------------------------------------------------------------------------------

void RQ_PlayerPhysics::Init() {
    player = object()->GetComponent<RQ_PlayerControl>();
    RQ_PlayerControl* p = player.get();
    ragdoll = p ? p->ragdoll.get() : object()->GetComponent<RQ_RagDoll>();
    body = object()->GetComponent<eng::Body>();
    // The movement step writes the velocity itself: the body never sleeps and never tips over.
    if (eng::Body* b = body.get()) {
        b->SetNeverSleep(true);
        b->SetConstraints(eng::Body::kFreezeRotation);
    }
    eng::CapsuleCollider* c = object()->GetComponent<eng::CapsuleCollider>();
    // The editor size is read only once. Reading it again on a repeated Init would take the
    // already shortened capsule for the original and shrink it further.
    if (c && !capsule.collider) {
        capsule.collider = c;
        capsule.DefH = c->height();
        capsule.DefY = c->center().y;
    }
    capsule.SetFootOffsetY(0.2f);
    eng::Animator* a = p ? p->animator.get() : nullptr;
    foots[0] = a ? a->GetBoneTransform(eng::HumanBone::LeftFoot) : nullptr;
    foots[1] = a ? a->GetBoneTransform(eng::HumanBone::RightFoot) : nullptr;
    // Needs both foot bones from above; UpdateCapsuleSize measures the lift of the feet in a jump
    // against this height.
    defFootY = GetFootY();
}

float RQ_PlayerPhysics::GetFootY() const {
    // Starting from 0 means that feet below the body origin, or missing bones, give 0 and never a
    // negative height.
    float y = 0;
    for (const auto& f : foots)
        if (eng::Transform* t = f.get()) y = std::max(y, transform()->InverseTransformPoint(t->position()).y);
    return y;
}

bool RQ_PlayerPhysics::isFly() const { return start_fly_time >= FLT_MIN; }

void RQ_PlayerPhysics::ForceReset() {
    start_fly_time = 0;
    capsule.SetSitDown(0);
}

// ---- the ground ray -----------------------------------------------------------------------------

void RQ_PlayerPhysics::DoRaycast() {
    eng::Body* b = body.get();
    RQ_PlayerControl* p = player.get();
    if (!b || !p) return;
    // Set before the ray is cast, so a miss leaves 10 and not the distance of an earlier step.
    distToRayCast = 10;
    eng::Transform* t = transform();
    const Vec3 pos = t->position();
    // The ray starts 0.1 above the capsule's lower end, and the same 0.1 is taken off the distance
    // below, so d is the gap between that end and the ground.
    const Vec3 origin = pos + Vec3(0, capsule.offsetY() + 0.1f, 0);
    eng::RaycastHit hit;
    if (!RQ_Game_Physics::RaycastNoTriggers(eng::Ray(origin, Vec3::Down()), hit, 1.5f, b)) return;
    const float d = Vec3::Distance(origin, hit.point) - 0.1f;
    distToRayCast = d;
    const bool grounded = d <= capsule.footOffsetY() + 0.12f;
    if (grounded) {
        // In a jump the body may be pushed up out of the ground but not pulled down to it,
        // otherwise the ray would hold back the take-off.
        const float lowest = p->isJumping() ? 0.0f : -0.06f;
        // The gap should equal footOffsetY. With an offset of 0.2, a gap of 0.25 lowers the body
        // by 0.05, while a gap of 0.15 asks for 0.05 up but is limited to 0.03, which spreads
        // larger corrections over several steps.
        const float up = eng::Clamp(capsule.footOffsetY() - d, lowest, 0.03f);
        if (up != 0) t->SetPosition(pos + Vec3(0, up, 0));
        Vec3 v = b->velocity();
        // Takes 15% off the vertical speed on each grounded step, so that gravity does not build
        // up speed while the ray carries the body.
        v.y *= 0.85f;
        b->SetVelocity(v);
    }
    // Ground closer than 0.5 still counts as contact although the body is not moved, so small
    // drops do not start a fall.
    if (grounded || distToRayCast < 0.5f) {
        time_collision_ground = RQ_Zelqa_Time::Game();
        contactInfo.SetHit(hit);
    }
}

// ---- the movement step --------------------------------------------------------------------------

void RQ_PlayerPhysics::UpdateBodyPhysics() {
    eng::Body* b = body.get();
    RQ_PlayerControl* p = player.get();
    if (!b || !p || b->IsSleeping()) return;
    if (eng::Collider* c = p->body_collider.get(); c && c->isTrigger()) return;
    UpFlyDown();
    UpdateCapsuleSize();
    eng::Transform* t = transform();
    // The velocity is handled in the body's own axes, x sideways and z forward, and turned back
    // with the rotation UpRotation has set by then. The motion therefore follows the turn, and y
    // keeps what gravity and jumps gave it.
    Vec3 v = Quat::Inverse(t->rotation()) * b->velocity();
    v.x *= 0.75f;
    RQ_RagDoll* r = ragdoll.get();
    if (!r || r->isAnimStandUpEnd) {
        RQ_Weapone* w = p->selectWeapone.get();
        const bool fixed = w && w->ForceRotatePlayer();
        RQ_InputControl* in = p->input.get();
        RQ_Cam* rig = in ? in->cam.get() : nullptr;
        const bool fp = rig && rig->isFirstPerson();
        const bool reverse = UpMoveSpeed(fixed, fp);
        UpRotation(fixed, fp);
        UpMove(v, fixed, fp, reverse);
    } else {
        // Until the stand-up animation ends, input is ignored and the remaining motion dies away.
        v.z *= 0.75f;
        up_speed = 0;
    }
    b->SetVelocity(t->rotation() * v);
    b->SetAngularVelocity(Vec3::Zero());
}

void RQ_PlayerPhysics::UpFlyDown() {
    RQ_PlayerControl* p = player.get();
    RQ_RagDoll* r = ragdoll.get();
    const float now = RQ_Zelqa_Time::Game();
    // A fall needs a downward speed of at least 1.5 and 50 ms without ground contact, outside any
    // vehicle and not as a ragdoll. The animation flag is changed only when the state changes.
    const bool falling = !p->parent_control && !(r && r->isRagdolled) && p->body_linear.y <= -1.5f &&
                         now - time_collision_ground >= 50;
    if (falling) {
        if (!isFly()) {
            p->SetAnimBool("FlyDown", true);
            start_fly_time = now;
        }
        return;
    }
    if (isFly()) p->SetAnimBool("FlyDown", false);
    start_fly_time = 0;
}

void RQ_PlayerPhysics::UpdateCapsuleSize() {
    RQ_PlayerControl* p = player.get();
    // The lower end rises with the feet as the jump animation pulls them up. After the jump it
    // comes down by 0.05 a step, so a lift of 0.3 is gone in about six steps.
    if (p->isJumping()) capsule.SetSitDown(Step(capsule.sitDown(), GetFootY() - defFootY, 0.05f, 0.05f));
    else if (capsule.sitDown() > 0) capsule.SetSitDown(capsule.sitDown() - 0.05f);
}

Vec3 RQ_PlayerPhysics::MoveToOffset() const {
    // On the ground plane: a walk-to point above or below the person still counts as reached.
    const RQ_PlayerControl* p = player.get();
    const Vec3 pos = transform()->position();
    return Vec3(p->move_to_point.x - pos.x, 0, p->move_to_point.z - pos.z);
}

bool RQ_PlayerPhysics::UpMoveSpeed(bool fixed, bool fp) {
    RQ_PlayerControl* p = player.get();
    float a = 0;
    bool reverse = false;
    if (!p->isCanMove()) {
        up_speed = Step(up_speed, 0, 0.15f, 0.15f);
    } else {
        float target = 0;
        if (RQ_InputControl* in = p->input.get()) {
            const float V = in->GetVertical();
            const float H = in->GetHorizontal();
            // When the view or the weapon fixes the facing, only the vertical input drives
            // up_speed and the horizontal input is sidestepping, which UpMove handles. Otherwise
            // the person turns towards the input, so the stronger axis counts.
            const bool locked = fixed || fp;
            const float amount = locked ? std::fabs(V) : std::max(std::fabs(V), std::fabs(H));
            target = amount * (in->isPressed(But::Human_Run) ? 5.0f : 1.1f);
            a = locked ? std::fabs(H) : 0.0f;
            reverse = locked && V < 0;
        }
        // The walk-to point counts only without walking input, and the person stops within 0.1 of
        // it.
        if (target < 0.01f && p->is_use_move_to_point) target = MoveToOffset().Magnitude() > 0.1f ? 1.0f : 0.0f;
        up_speed = Step(up_speed, target, target > up_speed ? 0.07f : 0.15f, 0.07f);
    }
    // The sidestep amount goes only to the animator, so that the legs move while up_speed is 0.
    if (eng::Animator* an = p->animator.get()) an->SetFloat("up", up_speed + a);
    return reverse;
}

Vec3 RQ_PlayerPhysics::GetDirectionForRotation(bool fp) const {
    const RQ_PlayerControl* p = player.get();
    if (p->is_use_move_to_point) {
        Vec3 o = MoveToOffset();
        // Offsets shorter than 1 keep their length, which lets UpRotation stop turning once the
        // point is within 0.1.
        return o.Magnitude() > 1 ? o.Normalized() : o;
    }
    const RQ_InputControl* in = p->input.get();
    if (in && !fp) return p->cur_cam_dir * Vec3(-in->GetHorizontal(), 0, in->GetVertical());
    return Vec3::Zero();
}

void RQ_PlayerPhysics::UpRotation(bool fixed, bool fp) {
    RQ_PlayerControl* p = player.get();
    eng::Transform* t = transform();
    Quat rot;
    if (fixed) {
        RQ_InputControl* in = p->input.get();
        RQ_Cam* rig = in ? in->cam.get() : nullptr;
        rot = rig ? rig->GetCamDir() : t->rotation();
    } else {
        // In third person the turn continues from cur_dir and not from the transform, so code that
        // turns the person elsewhere has to update cur_dir too.
        rot = fp ? t->rotation() : YawOf(p->cur_dir);
        const Vec3 dir = GetDirectionForRotation(fp);
        if (dir.Magnitude() > 0.1f && up_speed > 0.01f && !p->isJumping()) {
            const Quat target = YawOf(dir);
            // Each step covers a tenth of the remaining angle: a 90 degree turn starts with 9
            // degrees, then 8.1.
            rot = fp ? target : Quat::Slerp(rot, target, 0.1f);
        }
    }
    p->cur_dir = rot * Vec3::Forward();
    t->SetRotation(rot);
}

void RQ_PlayerPhysics::UpMove(Vec3& v, bool fixed, bool fp, bool reverse) {
    RQ_PlayerControl* p = player.get();
    RQ_InputControl* in = p->input.get();
    if (p->isJumping() && in) {
        float target = in->GetVal(But::Human_Up) * 3;
        // For the first 500 ms the input steers the forward speed. After that, ground contact
        // newer than the take-off means a landing, and the speed fades instead.
        if (RQ_Zelqa_Time::Game() - p->beginJumpTime > 500 && time_collision_ground > p->beginJumpTime)
            target = v.z * 0.9f;
        v.z = Step(v.z, target, 0.5f, 0.2f);
        return;
    }
    // A factor of 0.025 aims at 1.5 m/s forwards, or at 0.75 m/s backwards.
    v.z = Step(v.z, (reverse ? -30.0f : 60.0f) * RQ_PlayerGlobalData::SpeedFactor(up_speed), 0.5f, 0.2f);
    if ((fixed || fp) && in) {
        float side = -in->GetHorizontal() * 1.6f;
        if (in->isPressed(But::Human_Run)) side *= 2;
        v.x = Step(v.x, side, 0.5f, 0.2f);
    }
}

// ---- contacts -----------------------------------------------------------------------------------

void RQ_PlayerPhysics::Contact(const eng::Collision& c, bool isNew) {
    RQ_PlayerControl* p = player.get();
    RQ_RagDoll* r = ragdoll.get();
    eng::Body* b = body.get();
    if (!p || !b || (r && r->isRagdolled)) return;
    const RQ_Zelqa_Help::Impact imp = RQ_Zelqa_Help::GetMaxImpact(c);
    // A resting contact has no strongest point: its first point still tells where it touches.
    Vec3 point = imp.point.point;
    if (imp.impulce <= 0) {
        if (c.contacts.empty()) return;
        point = c.contacts.front().point;
    }
    if (isNew) RQ_PlayerSoundCollision::NewImpact(imp.impulce, point, p);
    // Height of the hit relative to the body origin, scaled so that 1.6 or more gives 1. Below
    // 0.1, that is 0.16, the contact counts as ground.
    const float h = std::min(std::fabs(point.y - transform()->position().y), 1.6f) / 1.6f;
    if (h < 0.1f) {
        time_collision_ground = RQ_Zelqa_Time::Game();
        contactInfo.SetHit(c.collider);
    }
    if (imp.impulce <= 90) return;
    // Higher hits hurt more. An impulse of 200 at height 0.4 gives h 0.25 and m 100, so the damage
    // is 40 times 0.7 to 2.0, or 28 to 80. At foot level only a fall can hurt, and it takes an
    // impulse above 700.
    const float m = imp.impulce * (std::sqrt(h) + (start_fly_time > 0 ? 0.1f : 0.0f));
    if (m <= 70) return;
    const float damage = (m - 60) * RQ_mRandom::Range(0.7f, 2.0f);
    RQ_Control* creator = nullptr;
    if (eng::SceneObject* other = c.collider ? c.collider->object() : nullptr)
        creator = other->GetComponentInParent<RQ_Control>();
    p->MinusLive(point, damage, creator);
    // Checked again because MinusLive has run since the first check.
    if (r && !r->isRagdolled) r->Ragdoled();
}

// ---- leaving a car through the windscreen -------------------------------------------------------

bool RQ_PlayerPhysics::ExitTrougtWindow(bool isCatapulta) {
    RQ_PlayerControl* p = player.get();
    RQ_Control* car = p ? p->parent_control.get() : nullptr;
    if (!p || !car || p->carState != RQ_PlayerControl::CarState::InCar) return false;
    for (RQ_CarWindow* w : car->object()->GetComponentsInChildren<RQ_CarWindow>()) w->DestroyIfFront();
    p->carState = RQ_PlayerControl::CarState::StartExit_Window;
    p->SetAnimBool("CarExit_Window", true);
    const Quat carRot = car->body_rot;
    // The launch velocity is only stored here. It uses the size of the car's forward speed, so the
    // person leaves through the front even when the car rolls backwards.
    carLinearWhenStartExitWindow = carRot * Quat::Euler(-5, 0, 0) * Vec3(0, 0, std::fabs(car->body_linear.z));
    if (isCatapulta) {
        const float s = carLinearWhenStartExitWindow.Magnitude();
        // The kick is 8 from a standing car and drops to 7 once the speed reaches about 1.4.
        carLinearWhenStartExitWindow += carRot * Quat::Euler(-20, 0, 0) * Vec3::Forward() * (8 - std::min(0.7f * s, 1.0f));
    }
    return true;
}

// ---- hospital -----------------------------------------------------------------------------------

void RQ_PlayerPhysics::ToHospital() {
    RQ_PlayerControl* p = player.get();
    if (!p) return;
    p->SetLive(100);
    p->SetParentControl(nullptr);
    p->ResetAll("ForceIde");
    if (eng::Body* b = body.get()) RQ_Zelqa_Help::ResetForces(b);
    // The nearest hospital is chosen from the old position, so this has to come before the move.
    const RQ_Zelqa_Node::mTr pose = RQ_SpawnPos::NearHospital(transform()->position());
    transform()->SetPositionAndRotation(pose.pos, pose.rot);
    // The physics scene has to know the new pose before DoRaycast looks for the ground there.
    eng::Physics::SyncTransforms();
    p->CurDirByBodyRot();
    DoRaycast();
    if (RQ_InputControl* in = p->input.get())
        if (RQ_Cam* rig = in->cam.get()) rig->ResetBlend();
}

QV_COMPONENT(RQ_PlayerPhysics);
