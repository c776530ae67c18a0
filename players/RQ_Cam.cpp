/*
 * Turns the pose of a followed body into the position, rotation and field of view of the pane's
 * camera. Apply chooses between the death step, the first-person component and the chase step,
 * which builds its result in world and then applies freeze recovery, field of view, blend and
 * obstacle pull-in in that order. ApplyToRealCam adds the shake, records the pose in last_set_tr
 * and writes the camera; later blends start from that record. FromObject rebuilds the slots that
 * the chase step reads through cur_slot. Times are game milliseconds, but the smoothing factors
 * count per step, so their pace depends on the step rate.
 */
#include "players/RQ_Cam.h"

#include <cmath>

#include "frame/RQ_Game_Camera.h"
#include "frame/RQ_Game_Enum.h"
#include "frame/RQ_Game_Physics.h"
#include "library/RQ_Zelqa_Base.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "characters/RQ_PlayerControl.h"
#include "characters/RQ_PlayerPhysics.h"
#include "players/RQ_CamFirstPerson.h"
#include "players/RQ_Control.h"
#include "players/RQ_FlyCamera.h"
#include "players/RQ_Game_VR.h"
#include "players/RQ_InputControl.h"
#include "players/RQ_SplitScreen.h"
#include "vehicles/RQ_CarControl.h"

using eng::Quat;
using eng::Vec3;

namespace {
// The pure yaw (about the up axis) of a rotation.
Quat YawOf(const Quat& q) { return Quat::AngleAxis(q.EulerAngles().y, Vec3::Up()); }
// acos returns NaN when rounding pushes its argument just past 1; zero stops that from spreading
// into last_pitch and the following steps.
float NoNaN(float v) { return std::isnan(v) ? 0.0f : v; }
}  // namespace

void RQ_Cam::OnCreate() {
    input = object()->GetComponentInParent<RQ_InputControl>();
    RQ_CamFirstPerson* fp = object()->GetComponent<RQ_CamFirstPerson>();
    if (!fp) fp = object()->AddComponent<RQ_CamFirstPerson>();
    // The component's enabled flag is what isFirstPerson() reads, so the rig starts in chase mode.
    fp->SetEnabled(false);
    FirstPerson = fp;
    pitch_node.SetParentNode(&root_node);
    cam_pos_node.SetParentNode(&pitch_node);
}

void RQ_Cam::OnDestroy() {
    cam_pos_node.SetParentNode(nullptr);
    pitch_node.SetParentNode(nullptr);
}

// ---- look input and small operations ----

void RQ_Cam::turn(float yawSpeed, float pitchSpeed, bool isJoy) {
    if (isFirstPerson()) {
        FirstPerson->turn(yawSpeed, pitchSpeed, isJoy);
        return;
    }
    yawSpeed *= 5;
    pitchSpeed *= 5;
    float sum = std::fabs(yawSpeed) + std::fabs(pitchSpeed);
    // Tiny input leaves the stored speeds alone, so an earlier turn keeps fading out in ChaseStep.
    if (sum <= 0.0001f) return;
    // A raw yaw of 4 becomes 20 and then a speed of 0.5. ChaseStep multiplies by 0.9 before each
    // use, so this one input turns the rig by about 4.5 in total.
    touch_speed_yaw = yawSpeed * 0.025f;
    touch_speed_pitch = pitchSpeed * 0.05f;
    // A raw sum above 2 counts as a deliberate look and holds back automatic turning.
    if (sum > 10) last_time_touch = RQ_Zelqa_Time::Game();
}

// The gain shrinks as jolt grows: 100 adds 5 at rest, 2.5 when jolt is 50 and nothing at 100.
void RQ_Cam::SetJolt(float val) { jolt += val * 0.05f * (1 - jolt * 0.01f); }

void RQ_Cam::ApplyBlend(float lengthMs, bool isPos, bool isRot) {
    // The snapshot is the pose last written to the camera, shake included, so the blend begins at
    // what was on screen.
    blend = last_set_tr.Clone();
    blend.time = RQ_Zelqa_Time::Game();
    blend.is_pos = isPos;
    blend.is_rot = isRot;
    blend_time = lengthMs;
}

void RQ_Cam::ResetBlend() {
    blend_time = 0;
    blend.time = 0;
}

void RQ_Cam::SetOffset(Vec3 v) {
    // Starting from the current offset keeps a new move from jumping when it interrupts a running
    // one.
    offsetA = curOffset;
    offsetB = v;
    setOffsetTime = RQ_Zelqa_Time::Game();
}

void RQ_Cam::ResetRotation(Quat rot) {
    root_node.SetRot(YawOf(rot));
    pitch_node.SetRot(Quat::Identity());
}

Quat RQ_Cam::GetCamDir() {
    if (isFirstPerson()) return FirstPerson->cam_rot;
    // The root carries the heading alone; the pitch node and the slot's tilt are left out.
    return root_node.GetRotW();
}

bool RQ_Cam::isFirstPerson() const {
    RQ_CamFirstPerson* fp = FirstPerson.get();
    return fp && fp->enabled();
}

float RQ_Cam::pitch() {
    if (isFirstPerson()) return FirstPerson->pitch;
    float x = pitch_node.GetRot().EulerAngles().x;
    // Maps Euler angles above 180 to negative ones: 350 becomes -10.
    return x > 180 ? x - 360 : x;
}

void RQ_Cam::LateUpdateFromRagDoll() {
    if (isFirstPerson()) FirstPerson->PlaceCamera();
}

bool RQ_Cam::IsStatikCurSlot() const { return cur_slot && cur_slot->is_statik; }

// ---- slots ----

std::shared_ptr<RQ_Cam::Slot> RQ_Cam::FindSlot(Type type) const {
    for (const auto& s : slots)
        if (s->type == type) return s;
    return nullptr;
}

void RQ_Cam::SelectSlot(int index) {
    // An index out of range keeps the present selection.
    if (index < 0 || index >= int(slots.size())) return;
    current_slot = index;
    cur_slot = slots[size_t(index)];
    cam_pos_node_pos = cur_slot->pos;
    cam_pos_node.SetPos(cur_slot->pos);
    cam_pos_node.SetRot(cur_slot->rot);
}

void RQ_Cam::SelectSlotByType(Type type) {
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i]->type == type) {
            SelectSlot(int(i));
            break;
        }
    // The component follows the requested type even if no slot of that type was found.
    if (RQ_CamFirstPerson* fp = FirstPerson.get()) fp->SetEnabled(type == Type::Cam_FirstPerson);
}

void RQ_Cam::AddSlot(Vec3 pos, Quat rot, float fovy) {
    auto s = std::make_shared<Slot>();
    s->pos = pos;
    s->rot = rot;
    s->fovy = fovy;
    // Added slots share one type, and lookups by type return the first in the list.
    s->type = Type::Cam_BackLow;
    s->is_statik = false;
    slots.push_back(std::move(s));
}

void RQ_Cam::ClearSlots() {
    slots.clear();
    cur_slot = nullptr;
    current_slot = -1;
    // The offset glides back to zero over the usual move time instead of snapping.
    SetOffset(Vec3::Zero());
}

void RQ_Cam::NextSlot() {
    const int n = int(Type::Count);
    int start = cur_slot ? int(cur_slot->type) : int(Type::Cam_BackLow);
    for (int k = 1; k <= n; ++k) {
        // Wraps past the end: from Cam_FirstPerson (5), k = 1 gives 6 % 6 = 0, Cam_BackHi. The
        // last k returns to the starting type.
        Type t = Type((start + k) % n);
        // The wheel camera is a development view of the desktop editor; the game never runs there.
        if (t == Type::Cam_Wheel) continue;
        if (FindSlot(t)) {
            SelectSlotByType(t);
            return;
        }
    }
}

// For centre (0, 0.5, 0) and extents (1, 0.5, 2), top is 1, lowPos is (0, 1.7, -4.2) and hiPos is
// (0, 2.04, -5.04).
void RQ_Cam::ChaseSlotsForBounds(Vec3 c, Vec3 e, Vec3& lowPos, Vec3& hiPos) {
    float top = c.y + e.y;
    lowPos = Vec3(0, top + 0.7f, (c.z - e.z) * 1.6f - top);
    hiPos = lowPos * 1.2f;
}

void RQ_Cam::FromObject(RQ_Control* control) {
    // Read before the rebuild, because selecting a car's chase slot below disables the
    // first-person component.
    bool wasFirstPerson = isFirstPerson();
    // Existing slots mean that another body was followed before, so the view blends over;
    // otherwise the rig starts from a neutral rotation.
    if (!slots.empty()) {
        ApplyBlend(1200, true, true);
    } else {
        root_node.SetRot(Quat::Identity());
        pitch_node.SetRot(Quat::Identity());
    }
    ClearSlots();
    if (!control) return;

    // Must follow ClearSlots, which would wipe slots added here.
    control->InitCameras(this);

    // Authored cameras under the body become fixed slots; they never render themselves.
    std::vector<eng::Camera*> cams = control->object()->GetComponentsInChildren<eng::Camera>(true);
    for (eng::Camera* cam : cams) {
        cam->SetEnabled(false);
        const std::string& name = cam->object()->name;
        Type type;
        try {
            type = RQ_Game_Enum::Parse<Type>(name);
        } catch (const std::exception&) {
            eng::Log::Error("obj " + control->GetName() + " has a camera not named after a slot: " + name);
            continue;
        }
        // The two chase types are reserved for slots built in code, and Count is just the number
        // of types.
        if (type == Type::Cam_BackHi || type == Type::Cam_BackLow || type == Type::Count) {
            eng::Log::Error("obj " + control->GetName() + " exists cam slot: " + eng::EnumName(type));
            continue;
        }
        eng::Transform* tr = cam->transform();
        // Applies the direct parent's scale: a local position of (0, 1, 2) under scale 2 becomes
        // (0, 2, 4).
        Vec3 scale = tr->parent() ? tr->parent()->localScale() : Vec3::One();
        auto s = std::make_shared<Slot>();
        s->pos = Vec3::Scale(tr->localPosition(), scale);
        s->rot = tr->localRotation();
        s->fovy = cam->fieldOfView;
        s->type = type;
        s->is_statik = true;
        slots.push_back(std::move(s));
    }

    if (RQ_CarControl* car = control->ToCar()) {
        eng::Bounds b;
        bool have = false;
        for (eng::MeshCollider* mc : car->object()->GetComponentsInChildren<eng::MeshCollider>(true)) {
            eng::Bounds lb = mc->localBounds();
            // Colliders with empty bounds are passed over; the first usable one decides the chase
            // distance.
            if (lb.extents.SqrMagnitude() <= 0) continue;
            b = lb;
            have = true;
            break;
        }
        // A car without a mesh collider takes the box that makes its body (the first box collider
        // on the car's own object) in the same local space.
        for (eng::BoxCollider* bc : car->object()->GetComponents<eng::BoxCollider>()) {
            if (have || bc->size().SqrMagnitude() <= 0) continue;
            b = eng::Bounds(bc->center(), bc->size());
            have = true;
        }
        if (have) {
            Vec3 lowPos, hiPos;
            ChaseSlotsForBounds(b.center, b.extents, lowPos, hiPos);
            Quat down = Quat::Euler(12, 0, 0);
            auto chase = [&](Type t, Vec3 pos, float fov) {
                // A slot of this type that already exists is overwritten in place, so the car
                // doesn't get a second one.
                std::shared_ptr<Slot> s = FindSlot(t);
                if (!s) {
                    s = std::make_shared<Slot>();
                    s->type = t;
                    slots.push_back(s);
                }
                s->pos = pos;
                s->rot = down;
                s->fovy = fov;
                s->is_statik = false;
            };
            chase(Type::Cam_BackLow, lowPos, 45);
            chase(Type::Cam_BackHi, hiPos, 50);
            SelectSlotByType(Type::Cam_BackLow);
        }
    }

    auto fp = std::make_shared<Slot>();
    fp->type = Type::Cam_FirstPerson;
    fp->is_statik = true;
    // Added last, so the fallback to slot 0 below lands on first person just when the body has no
    // other slot.
    slots.push_back(std::move(fp));

    if (!cur_slot) SelectSlot(0);
    // SelectSlot alone doesn't touch the first-person component, so the final choice goes through
    // SelectSlotByType. A player who was in first person stays there across the change of body.
    if (wasFirstPerson || isFirstPerson()) SelectSlotByType(Type::Cam_FirstPerson);
    else if (cur_slot) SelectSlotByType(cur_slot->type);
}

// ---- the camera step ----

void RQ_Cam::Apply(Vec3 bodyPos, Quat bodyRot, RQ_Control* control, bool forcedRotation) {
    jolt *= 0.9f;
    // Drawn once per step, so FreezeStep and ApplyToRealCam shake with the same values.
    jolt_random = eng::Vec2(eng::Random::Range(-jolt, jolt), eng::Random::Range(-jolt, jolt));

    if (RQ_InputControl* in = input.get()) {
        RQ_Control* person = in->currentPlayer();
        // Tested before first person, so death takes over the view in either mode.
        if (person && person->live() <= 0) {
            DeathStep(person);
            return;
        }
    }
    if (isFirstPerson()) {
        FirstPerson->Apply(bodyPos, bodyRot, control, forcedRotation);
        return;
    }
    ChaseStep(bodyPos, bodyRot, control);
    ApplyToRealCam();
}

void RQ_Cam::ChaseStep(Vec3 P, Quat R, RQ_Control* control) {
    const float now = RQ_Zelqa_Time::Game();
    to_pos = P;
    to_rot = R;
    RQ_CarControl* car = control ? control->ToCar() : nullptr;
    is_freeze = car && car->kill;
    // Re-arms FreezeStep, so the next destroyed car captures a fresh starting pose.
    if (!is_freeze) is_init_freeze = false;

    if (is_freeze) {
        FreezeStep();
    } else if (cur_slot && cur_slot->is_statik) {
        world.SetPos(P + R * cur_slot->pos);
        world.SetRot(R * cur_slot->rot);
    } else {
        // a. look speeds decay; the yaw turns the root about its own up axis
        touch_speed_yaw *= 0.9f;
        touch_speed_pitch *= 0.8f;
        root_node.SetYaw(touch_speed_yaw, RQ_Zelqa_Node::TS_LOCAL);
        // b. vertical lag
        float laggedY = last_pos.y + (P.y - last_pos.y) * 0.25f;
        // Height closes a quarter of the gap per step while x and z follow at once: from 0 toward
        // 4 it goes 1, then 1.75.
        Vec3 target(P.x, laggedY, P.z);
        // Points from the new position back to the old one, against the motion, and its length is
        // the distance covered in one step. FreezeStep relies on this sign.
        speed_vec = last_pos - target;
        last_pos = target;
        // c. automatic turning waits after a strong look input
        float t = now - last_time_touch;
        // The ramp runs from one to two seconds after the last strong look: at 1500 ms it is 0.5.
        alpha_touch = t < 1000 ? 0.0f : (t > 2000 ? 1.0f : (t - 1000) / 1000);
        // d. auto-yaw toward the body heading
        Quat Q = root_node.GetRot();
        Quat Y = Q;
        if (is_auto_yaw_rotate && is_auto_rotate_by_speed && alpha_touch != 0) {
            float speed = speed_vec.Magnitude();
            float w;
            // While recovering from a freeze the heading jumps straight to the body's; the
            // recovery lerp below hides the jump.
            if (last_use_freeze_time > 0) w = 1;
            else if (speed < 0.01f) w = 0;
            else w = std::fabs(Quat::Dot(Q, R)) * 0.025f + speed * 0.1f * alpha_touch;
            Y = YawOf(Quat::Slerp(Q, R, w));
        }
        // e. pitch follows the slope along the camera heading
        pitch_node.SetRot(Quat::Identity());
        Vec3 F = (R * Vec3::Forward()).Normalized();
        Vec3 H = Vec3(F.x, 0, F.z).Normalized();
        // The slope angle in radians times 60, close to degrees: 0.2 rad gives 12, negated when
        // the nose points up.
        float s = NoNaN(std::acos(Vec3::Dot(F, H)) * 60);
        if (F.y > 0) s = -s;
        Vec3 G = Y * Vec3::Forward();
        // The cosine between body and camera headings scales the slope: 1 looking ahead, 0
        // sideways, -1 looking back, where uphill becomes downhill.
        float c = NoNaN(Vec3::Dot(H, G));
        float T = s * c;
        // The step is zero while the body stands still or shortly after a strong look, so the
        // automatic pitch doesn't fight the player.
        float step = alpha_touch * speed_vec.Magnitude() * 0.1f * std::fabs(last_pitch - T);
        float p = RQ_Zelqa_Base::FloatStep(last_pitch, T, step, 0) + touch_speed_pitch;
        p = NoNaN(eng::Clamp(p, -38, 38));
        last_pitch = p;
        pitch_node.SetPitch(p, RQ_Zelqa_Node::TS_LOCAL);
        // f. placement and the offset move
        root_node.SetPos(last_pos);
        root_node.SetRot(Y);
        cam_pos_node.SetPos(cam_pos_node_pos);
        if (setOffsetTime >= 0) {
            float a = eng::Clamp01((now - setOffsetTime) / 1000);
            curOffset = offsetA + (offsetB - offsetA) * a;
            if (a >= 1) setOffsetTime = -1;
        }
        Quat camRot = cam_pos_node.GetRotW();
        // The extra offset is applied along the camera's own axes.
        world.SetPos(cam_pos_node.GetPosW() + camRot * curOffset);
        world.SetRot(camRot);
    }

    // Recovery from a freeze: back to the live rig over 600 ms.
    if (!is_freeze && last_use_freeze_time > 0) {
        float dt = now - last_use_freeze_time;
        if (dt <= 600) {
            // After 300 ms the pose is halfway between the frozen and the live one. Clearing the
            // time after 600 ms also ends the heading override above.
            float t = dt / 600;
            world.SetPos(Vec3::Lerp(freeze_pos, world.GetPos(), t));
            world.SetRot(Quat::Slerp(freeze_quat, world.GetRot(), t));
        } else {
            last_use_freeze_time = 0;
        }
    }

    // Field of view: a car widens it with speed (quickly up, slowly down).
    if (car) {
        float S = control->body_linear.Magnitude() * 0.8f + car->cam_add_fov * 15;
        float g = std::fabs(S - cam_fov_y) * 0.9f;
        // Toward a target of 50 from 20 the value jumps to 47 in one step; back from 50 to 20 it
        // drops to just 49.09. fmin and fmax stop it at the target.
        if (S > cam_fov_y) cam_fov_y = std::fmin(cam_fov_y + g, S);
        else cam_fov_y = std::fmax(cam_fov_y - (g * 0.03f + 0.1f), S);
    }
    float slotFov = cur_slot ? cur_slot->fovy : 60.0f;
    if (is_freeze) {
        // The view narrows as the camera drifts away: 60 at a distance of 50 becomes 45.
        use_fovy = freeze_init_fov - 0.3f * add_freeze_fov;
    } else if (!IsStatikCurSlot()) {
        use_fovy = slotFov + cam_fov_y;
        // Shifts the camera along its view: cam_fov_y 65 with a slot value of 45 moves it 0.2
        // forward, and 25 moves it 0.2 back.
        world.SetPos(world.GetPos() + world.GetRot() * Vec3::Forward() * ((cam_fov_y - slotFov) * 0.01f));
    } else {
        use_fovy = slotFov + 0.5f * cam_fov_y;
    }

    // Blend from the snapshot toward the live pose. A blend of length 0 is no blend.
    if (blend.time > 0) {
        // The value 2 ends a blend of zero length at once and avoids a division by zero.
        float alpha = blend_time > 0 ? (now - blend.time) / blend_time : 2.0f;
        if (alpha > 1) {
            blend.time = 0;
        } else {
            RQ_Zelqa_Node::mTr live = world.GetGlobalTransform();
            RQ_Zelqa_Node::mTr b = blend.tr.Blend(alpha, live);
            if (blend.is_pos) world.SetPos(b.pos);
            if (blend.is_rot) world.SetRot(b.rot);
            // At alpha 0.25, a snapshot of 60 and a live value of 80 give 65.
            use_fovy = alpha * use_fovy + (1 - alpha) * blend.fov_y;
        }
    }

    // Runs after the blend, so the obstacle test uses the blended position.
    PullIn(control);
}

void RQ_Cam::PullIn(RQ_Control* control) {
    Vec3 C = world.GetPos();
    Quat Q = world.GetRot();
    Vec3 D = (Q * Vec3::Forward()).Normalized();
    Vec3 Dh = Vec3(D.x, 0, D.z).Normalized();
    float V = 0;
    float denom = Vec3::Dot(Dh, D);
    if (std::fabs(denom) > 1e-6f) {
        // K is where the view line crosses the upright plane through the body. With the camera at
        // (0, 2, -5) looking along +z at a body at the origin, d is 5 and K is (0, 2, 0).
        float d = Vec3::Dot(to_pos - C, Dh) / denom;
        if (d > 0) {
            Vec3 K = C + D * d;
            eng::Transform* ignoreA = control ? control->transform() : nullptr;
            RQ_Control* parent = control ? control->parent_control.get() : nullptr;
            eng::Transform* ignoreB = parent ? parent->transform() : nullptr;
            eng::RaycastHit hit;
            // The ray runs from beside the body back toward the camera and half a unit past it, so
            // it meets the obstacle nearest the body first.
            if (RQ_Game_Physics::CamRayCast(eng::Ray(K, -D), hit, (K - C).Magnitude() + 0.5f, ignoreA, ignoreB)) {
                Vec3 X = hit.point;
                Vec3 N = hit.normal;
                // A wall hit head-on at z = -3 in that example gives V = 2. Slanted surfaces add
                // up to one more unit of forward shift.
                V = (C - (X + D * (1 - std::fabs(Vec3::Dot(N, D))))).Magnitude();
            }
        }
    }
    // Moving in is faster than easing out: a gap of 2 closes by 0.47 per step, but reopens by
    // 0.17.
    if (V > rayCastOffset)
        rayCastOffset = eng::MoveTowards(rayCastOffset, V, 0.07f + std::fabs(rayCastOffset - V) * 0.2f);
    else
        rayCastOffset = eng::MoveTowards(rayCastOffset, V, 0.07f + std::fabs(rayCastOffset - V) * 0.05f);
    if (rayCastOffset > 0) world.SetPos(C + D * rayCastOffset);
}

void RQ_Cam::FreezeStep() {
    if (!is_init_freeze) {
        is_init_freeze = true;
        freeze_pos = world.GetPos();
        // Taken from the last written view, so the field of view starts the freeze without a jump.
        freeze_init_fov = last_set_tr.fov_y;
    }
    // speed_vec points against the motion, so subtracting it lets the camera coast on, slowing by
    // one percent per step while it rises.
    freeze_pos = freeze_pos - speed_vec * 0.5f;
    freeze_pos.y += 0.025f;
    speed_vec = speed_vec * 0.99f;
    float dist = Vec3::Distance(freeze_pos, to_pos);
    add_freeze_fov = dist;
    Vec3 look = to_pos - freeze_pos;
    // A camera exactly at the target has no look direction and keeps its rotation.
    Quat rot = look.SqrMagnitude() > 0 ? Quat::LookRotation(look) : world.GetRot();
    world.SetRot(rot);
    freeze_quat = rot;
    // Shake fades with distance: at 100 the factor is 0.5.
    float k = 1 / (dist * 0.01f + 1);
    world.SetPos(freeze_pos + rot * Vec3(jolt_random.x * 0.1f * k, jolt_random.y * 0.1f * k, 0));
    // Refreshed on each frozen step, so the recovery time counts from the last of them.
    last_use_freeze_time = RQ_Zelqa_Time::Game();
}

void RQ_Cam::DeathStep(RQ_Control* person) {
    RQ_InputControl* in = input.get();
    RQ_Control* current = in ? in->current.get() : nullptr;
    Vec3 target = current ? current->body_pos : person->body_pos;
    Vec3 look = target - world.GetPos();
    // Turns five percent of the way per step, so the view swings slowly toward the body while the
    // next line lifts it.
    if (look.SqrMagnitude() > 0) world.SetRot(Quat::Slerp(world.GetRot(), Quat::LookRotation(look), 0.05f));
    world.SetPos(world.GetPos() + Vec3(0, 0.02f, 0));

    // After 1500 ms the pane is driven through its fade states, one action per state. While a fade
    // is under way neither branch matches, so ToHospital waits until the pane is fully faded.
    if (RQ_Zelqa_Time::GameThisFrame - person->timeLiveZero > 1500 && in) {
        if (RQ_SplitScreen::Item* item = in->splitItem.get()) {
            if (item->fadeState == RQ_SplitScreen::Item::FadeState::Unfaded) {
                item->SetFade(true);
            } else if (item->fadeState == RQ_SplitScreen::Item::FadeState::Faded) {
                // Black: the person wakes at the hospital with full health and the pane fades in.
                if (RQ_PlayerPhysics* ph = person->object()->GetComponent<RQ_PlayerPhysics>()) ph->ToHospital();
                item->SetFade(false);
            }
        }
    }
    ApplyToRealCam();
}

void RQ_Cam::ApplyToRealCam() {
    RQ_Zelqa_Node::mTr t = world.GetGlobalTransform();
    Vec3 J = t.rot * Vec3(jolt_random.x, jolt_random.y, 0);
    // Recorded before the early return below, so blends have a current starting pose even while
    // the fly camera is live.
    last_set_tr.tr = t;
    last_set_tr.tr.pos = t.pos + J;
    last_set_tr.fov_y = use_fovy;

    RQ_InputControl* in = input.get();
    eng::Camera* cam = in ? in->viewCamera.get() : nullptr;
    if (!cam || RQ_FlyCamera::me.IsLive()) return;
    eng::Transform* holder = cam->transform()->parent();
    if (!holder) holder = cam->transform();
    Quat rot = t.rot;
    // Without the virtual screen, VR passes on the heading alone, so the rig's pitch never tilts
    // the holder.
    if (RQ_Game_VR::isVrNoVirtualScreen()) rot = YawOf(rot);
    holder->SetPositionAndRotation(t.pos + J, rot);
    RQ_Game_Camera::SetFovY_CheckVR(cam, use_fovy, false);
}

QV_COMPONENT(RQ_Cam);
