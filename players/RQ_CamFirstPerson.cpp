/*
 * Steers and places a view at a person's eyes. Apply runs in the physics step: it notices a change
 * of the followed control and smooths the turning and braking that sway the seated view. turn adds
 * look input to yaw and pitch, and PlaceCamera turns that state into the pose of the camera's
 * holder. PlaceCamera finds the person through lastControl, which Apply sets, so nothing is placed
 * before the first Apply with a control.
 */
#include "players/RQ_CamFirstPerson.h"

#include <cmath>

#include "characters/RQ_PlayerControl.h"
#include "characters/RQ_PlayerHead.h"
#include "characters/RQ_RagDoll.h"
#include "frame/RQ_Game_Camera.h"
#include "library/RQ_Zelqa_Help.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "players/RQ_Cam.h"
#include "players/RQ_Game_VR.h"
#include "players/RQ_InputControl.h"
#include "vehicles/RQ_CarWindow.h"

using eng::Quat;
using eng::Vec3;

namespace {

// A person stands for itself. For another control the first child still alive decides, and the
// search ends there: if that child is no person the result is null, even when a later child is
// one.
RQ_PlayerControl* PersonOf(RQ_Control* c) {
    if (!c) return nullptr;
    if (auto* p = dynamic_cast<RQ_PlayerControl*>(c)) return p;
    for (const auto& child : c->child_controls)
        if (RQ_Control* first = child.get()) return dynamic_cast<RQ_PlayerControl*>(first);
    return nullptr;
}

eng::Transform* HeadOf(RQ_PlayerControl* p) {
    RQ_PlayerHead* h = p ? p->object()->GetComponent<RQ_PlayerHead>() : nullptr;
    // The bones are looked up on first need; the result can still be null, so callers check it.
    if (h && !h->headTr) h->FindBones();
    return h ? h->headTr.get() : nullptr;
}

bool Limp(const RQ_PlayerControl* p) {
    const RQ_RagDoll* r = p ? p->ragdoll.get() : nullptr;
    return r && r->isRagdolled;
}

}  // namespace

// With x before z in atan2, a forward of +z gives 0 degrees and +x gives 90.
float RQ_CamFirstPerson::WorldYaw(const eng::Transform* t) {
    if (!t) return 0;
    const Vec3 f = t->forward();
    return std::atan2(f.x, f.z) * eng::kRad2Deg;
}

void RQ_CamFirstPerson::OnCreate() {
    cam = object()->GetComponent<RQ_Cam>();
    input = cam ? cam->input.get() : object()->GetComponentInParent<RQ_InputControl>();
}

namespace {

// Every car's windows see again whether a player's camera is inside them.
void WindowsCheckCamera() {
    eng::World* w = eng::World::Current();
    if (!w) return;
    for (RQ_CarWindow* win : w->FindObjectsOfType<RQ_CarWindow>()) win->CheckCameraInside();
}

}  // namespace

void RQ_CamFirstPerson::OnEnable() { WindowsCheckCamera(); }

void RQ_CamFirstPerson::OnDisable() {
    // PlaceCamera hides the head and shifts the camera inside its holder; both must be undone, or
    // they would outlast this view.
    if (RQ_PlayerHead* h = head.get()) h->SetVisibleHead(true);
    RQ_InputControl* in = input.get();
    if (eng::Camera* c = in ? in->viewCamera.get() : nullptr) {
        c->transform()->SetLocalPosition(Vec3::Zero());
        c->transform()->SetLocalRotation(Quat::Identity());
    }
    WindowsCheckCamera();
}

void RQ_CamFirstPerson::SetYaw(float degrees) {
    yaw = degrees;
    cam_rot = Quat::AngleAxis(yaw, Vec3::Up());
}

void RQ_CamFirstPerson::FixYawMinMax() {
    RQ_PlayerHead* h = head.get();
    eng::Transform* spine = h ? h->SpineTr.get() : nullptr;
    if (!spine) return;
    const float s = WorldYaw(spine);
    // remainder takes the short way round: yaw 350 with the spine at 10 gives -20, not 340, so the
    // clamp leaves it and the yaw becomes -10, the same heading.
    float d = std::remainder(yaw - s, 360.0f);
    d = eng::Clamp(d, -120, 120);
    SetYaw(s + d);
}

void RQ_CamFirstPerson::StartSwitchBlend() {
    timeSwith = RQ_Zelqa_Time::Game();
    swithQuat = cam_rot;
}

void RQ_CamFirstPerson::Apply(Vec3, Quat, RQ_Control* control, bool) {
    if (!control) return;
    if (control != lastControl.get()) {
        if (auto* p = dynamic_cast<RQ_PlayerControl*>(control)) {
            isInside = false;
            // Seated yaw counts from the head, on foot it is a world heading: 30 seated with the
            // head facing 90 becomes 120.
            SetYaw(yaw + WorldYaw(HeadOf(p)));
        } else {
            isInside = true;
            StartSwitchBlend();
            yaw = 0;
        }
        lastControl = control;
    }
    lastAngular = RQ_Zelqa_Help::Slerp(lastAngular, control->body_angularW, 0.1f);
    const Vec3 v = control->body_linear;
    // Each step adds a tenth of the speed lost and then fades by 8 percent. Losing 0.5 m/s forward
    // in every step settles near 0.575, about 17 degrees of pitch in PlaceCamera; speeding up goes
    // negative and is cut off by Clamp01.
    velocity = (velocity - (v - lastVel) * 0.1f) * 0.92f;
    lastVel = v;
    curOffset.z = eng::Clamp01(velocity.z);
    RQ_InputControl* in = input.get();
    RQ_Control* current = in ? in->current.get() : nullptr;
    // On foot the body's rotation is taken at once; in a car it is approached by a twentieth per
    // step, which softens jerks.
    if (dynamic_cast<RQ_PlayerControl*>(current)) useFpQ = current->body_rot;
    else if (current) useFpQ = Quat::Slerp(useFpQ, current->body_rot, 0.05f);
}

void RQ_CamFirstPerson::turn(float yawSpeed, float pitchSpeed, bool) {
    RQ_PlayerControl* p = player ? player.get() : PersonOf(lastControl.get());
    if (!p || !HeadOf(p) || Limp(p)) return;
    pitch = eng::Clamp(pitch + 0.15f * pitchSpeed, -70, 70);
    SetYaw(yaw + 0.15f * yawSpeed);
    if (eng::Transform* t = p->transform()) {
        // The body gets the same yaw step as the view, so both stay aligned on foot: a yawSpeed of
        // 10 turns each by 1.5 degrees.
        t->SetRotation(Quat::AngleAxis(0.15f * yawSpeed, Vec3::Up()) * t->rotation());
        p->CurDirByBodyRot();
    }
    if (isInside) SetYaw(eng::Clamp(yaw, -120, 120));
}

void RQ_CamFirstPerson::PlaceCamera() {
    RQ_PlayerControl* p = PersonOf(lastControl.get());
    if (!p) return;
    if (p != player.get()) {
        player = p;
        head = p->object()->GetComponent<RQ_PlayerHead>();
    }
    eng::Transform* headTr = HeadOf(p);
    if (!headTr) return;
    const bool limp = Limp(p);
    if (limp && !wasRagdolled) {
        wasRagdolled = true;
        // yaw is written without SetYaw, so cam_rot still holds the old heading and the blend
        // starts from it.
        yaw = 0;
        StartSwitchBlend();
    } else if (!limp && wasRagdolled) {
        wasRagdolled = false;
        SetYaw(WorldYaw(headTr));
    }
    RQ_InputControl* in = input.get();
    eng::Camera* view = in ? in->viewCamera.get() : nullptr;
    eng::Transform* holder = view ? view->transform()->parent() : nullptr;
    if (!holder) return;

    Vec3 pos;
    Quat rot;
    if (RQ_Game_VR::isVrNoVirtualScreen()) {
        rot = useFpQ;
        pos = isInside ? headTr->position() + headTr->rotation() * Vec3(0, 0.07f, 0)
                       : p->transform()->position() + Vec3(0, 1.7f, 0);
    } else {
        // Pitch lives in the camera's local pose and not in the holder's. The eye offset is turned
        // by it too, so the eye swings around the head bone when looking up or down.
        const Quat look = Quat::Euler(pitch, 0, 0);
        view->transform()->SetLocalRotation(look);
        view->transform()->SetLocalPosition(look * Vec3(0, 0.07f, 0.07f));
        pos = headTr->position();
        if (isInside)
            rot = headTr->rotation() * Quat::Euler(curOffset.z * 30 - 6 * lastAngular.x, yaw - 6 * lastAngular.y,
                                                   -6 * lastAngular.z);
        else if (limp)
            rot = headTr->rotation();
        else
            rot = p->transform()->rotation();
        // The blend runs from the heading saved by StartSwitchBlend to the current target, which
        // may keep moving: after 300 ms the view is halfway. Clearing timeSwith ends it.
        if (timeSwith > 0) {
            const float t = RQ_Zelqa_Time::Game() - timeSwith;
            if (t < 600) rot = Quat::Slerp(swithQuat, rot, t / 600);
            else timeSwith = 0;
        }
        if (RQ_Cam* rig = cam.get()) pos += rot * Vec3(0.6f * rig->jolt_random.x, 0.6f * rig->jolt_random.y, 0);
    }
    holder->SetPositionAndRotation(pos, rot);
    RQ_Game_Camera::SetFovY_CheckVR(view, 60, true);
    if (RQ_PlayerHead* h = head.get()) h->SetVisibleHead(false);
}

QV_COMPONENT(RQ_CamFirstPerson);
