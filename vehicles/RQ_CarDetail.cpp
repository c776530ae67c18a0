/*
 * Runs a hinged part through three states: held by both hinges, dangling from one, or hidden with
 * a loose physics copy left in the world. Damage or a forced detach marks a hinge broken and calls
 * DoGap, which counts the intact hinges and picks the state. While the part dangles, OnFixedStep
 * calls Swing, which asks the intact hinge's axes for angles and poses the part through a pair of
 * nodes. Fix returns it to the first state from either of the others. The hinge flags must be set
 * before DoGap runs, because it decides from them alone.
 */
#include "vehicles/RQ_CarDetail.h"

#include <cmath>
#include <limits>

#include "ai/RQ_Race.h"
#include "frame/RQ_Game_Camera.h"
#include "frame/RQ_Game_Physics.h"
#include "library/RQ_Zelqa_Help.h"
#include "library/RQ_Zelqa_Vec2.h"
#include "platform/core/World.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "players/RQ_Cam.h"
#include "players/RQ_InputControl.h"
#include "vehicles/RQ_CarControl.h"

using eng::Quat;
using eng::Vec2;
using eng::Vec3;

namespace {

// The smallest positive float, so Set treats practically every nonzero weight as in use.
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

bool Set(float w) { return std::fabs(w) > kTiny; }

void SetRenderers(eng::SceneObject* o, bool on) {
    for (eng::MeshRenderer* r : o->GetComponentsInChildren<eng::MeshRenderer>(true)) r->SetEnabled(on);
}

}  // namespace

// ---- records ------------------------------------------------------------------------------------

void RQ_CarDetail::Axis::Describe(eng::Fields& f) {
    f.Add("use", &Axis::use);
    f.Add("ang_min_max", &Axis::ang_min_max);
    f.Add("vel_of", &Axis::vel_of);
    f.Add("speed_mul", &Axis::speed_mul);
    f.Add("ang_add", &Axis::ang_add);
    f.Add("Inertion", &Axis::Inertion);
}

void RQ_CarDetail::Point::Describe(eng::Fields& f) {
    f.Add("power", &Point::power);
    f.Add("pos", &Point::pos);
    f.Add("AxisX", &Point::AxisX);
    f.Add("AxisY", &Point::AxisY);
    f.Add("AxisZ", &Point::AxisZ);
}

// The first pair with both weights set wins, in the order xy, yz, xz, so with three weights z is
// ignored. With fewer than two the result is zero, and the pendulum gets no push.
Vec2 RQ_CarDetail::Axis::GetCurVel(Vec3 dv) const {
    if (Set(vel_of.x) && Set(vel_of.y)) return {dv.x * vel_of.x, dv.y * vel_of.y};
    if (Set(vel_of.y) && Set(vel_of.z)) return {dv.y * vel_of.y, dv.z * vel_of.z};
    if (Set(vel_of.x) && Set(vel_of.z)) return {dv.x * vel_of.x, dv.z * vel_of.z};
    return {0, 0};
}

// Keeps its state between calls, so it must run once per step for each axis in use. The limits
// apply to ang before ang_add: with limits -10 to 60 and ang_add 5, the result stays within -5 to
// 65.
float RQ_CarDetail::Axis::GetAng(Vec3 vel, Vec3 r) {
    if (Inertion) {
        Vec3 dv = vel - last_vel3;
        // Caps the velocity change per step so that a crash or a sudden jump cannot throw the
        // pendulum round.
        dv = Vec3(std::clamp(dv.x, -1.5f, 1.5f), std::clamp(dv.y, -1.5f, 1.5f), std::clamp(dv.z, -1.5f, 1.5f));
        last_vel3 = vel;
        const Vec2 c = GetCurVel(dv);
        // The push c is subtracted from the rest direction, scaled to length 5 and turned by the
        // current angle; the angle between the two vectors then drives ang_speed. A longer arm
        // would make the same push turn the part less.
        const Vec2 w = RQ_Zelqa_Vec2::Rot(Vec2(r.x, r.z) * 5.0f, ang * eng::kDeg2Rad);
        const Vec2 u = w - c;
        float angle = std::acos(Vec2::Dot(u.Normalized(), w.Normalized()));
        // Rounding can take the dot product just past 1, where acos gives NaN; that would stay in
        // ang for good.
        if (!std::isfinite(angle)) angle = 0;
        // acos gives no direction, so the sign comes from the 2D cross product.
        if (u.x * w.y - u.y * w.x > 0) angle = -angle;
        // The factor 0.93 damps the swing each step, so it dies out once the velocity stops
        // changing.
        ang_speed = (ang_speed + angle * speed_mul * 0.003f) * 0.93f;
        ang += ang_speed * 57.29578f;
    } else {
        float s = 0;
        if (Set(vel_of.x)) s += vel.x * vel_of.x;
        if (Set(vel_of.y)) s += vel.y * vel_of.y;
        if (Set(vel_of.z)) s += vel.z * vel_of.z;
        // Adds only the change of the weighted speed. With speed_mul 1, a rise of s from 3 to 5
        // adds 2 degrees, and a fall back to 3 takes them off unless a limit cut in between.
        ang += speed_mul * (s - last_vel);
        last_vel = s;
    }
    if (ang < ang_min_max.x) {
        ang = ang_min_max.x;
        // Keeps a tenth of the speed at a limit, so the pendulum does not go on pressing against
        // it at full speed.
        ang_speed *= 0.1f;
    }
    if (ang > ang_min_max.y) {
        ang = ang_min_max.y;
        ang_speed *= 0.1f;
    }
    return ang_add + ang;
}

// ---- the part -----------------------------------------------------------------------------------

RQ_CarDetail::~RQ_CarDetail() { DropNodes(); }

void RQ_CarDetail::OnCreate() {
    car = object()->GetComponentInParent<RQ_CarControl>();
    hub_ = object()->GetComponentInParent<RQ_CarDamage>();
    if (RQ_CarDamage* hub = hub_.get()) hub->AddPoint(this);
    // Swing and Fix both build on this rotation, so it has to be read before the part first moves.
    baseRot = transform()->localRotation();
    first.Init();
    second.Init();
}

void RQ_CarDetail::OnDestroy() {
    if (RQ_CarDamage* hub = hub_.get()) hub->RemovePoint(this);
    DropNodes();
}

// The offset node is a child of the global one, so it is unlinked and freed before its parent.
void RQ_CarDetail::DropNodes() {
    if (node_local_offset) node_local_offset->SetParentNode(nullptr);
    node_local_offset.reset();
    node_global.reset();
}

// Both hinges within 1.5 of the hit take damage, weakened by distance: 400 at distance 1 adds 200.
// A rocket hit of 4000 counts as 400, or 200 when one hinge is already broken. One hit can break
// both hinges, in which case DoGap runs twice, first to dangle and then to drop the part.
void RQ_CarDetail::Damage(Vec3, Vec3 local_pos, Vec3, float value, RQ_CarDamage::CarDamageType t) {
    if (!isOnCar) return;
    float v = value;
    if (t == RQ_CarDamage::CarDamageType::cdt_Roket) {
        v *= 0.1f;
        if (CountFixed() == 1) v *= 0.5f;
    }
    for (Point* p : {&first, &second}) {
        if (p->is_destroy) continue;
        const float d = Vec3::Distance(p->pos, local_pos);
        if (!(d < 1.5f)) continue;
        p->destroy_val += v / (d + 1);
        if (p->destroy_val > p->power) {
            p->is_destroy = true;
            DoGap();
        }
    }
}

void RQ_CarDetail::DoGap() {
    const int intact = CountFixed();
    if (intact == 1) {
        is_need_rotate = true;
        const Vec3 h = first.is_destroy ? second.pos : first.pos;
        DropNodes();
        node_global = std::make_unique<RQ_Zelqa_Node>();
        node_global->SetPos(h);
        node_local_offset = std::make_unique<RQ_Zelqa_Node>();
        node_local_offset->SetParentNode(node_global.get());
        // The offsets h and -h cancel while the global node is unrotated, so the part starts at
        // local zero, and later rotation turns it about the hinge instead of the car's origin.
        node_local_offset->SetPos(-h);
    } else if (intact == 0) {
        is_need_rotate = false;
        isOnCar = false;
        eng::World* w = object()->world();
        eng::SceneObject* copy = w->CreateObject("Dettached " + object()->name);
        copy->AddComponent<DetachedDetailCar>()->Init(this);
        // Hidden rather than destroyed, so that Fix can show it again; Init has already taken the
        // pose and mesh from it.
        SetRenderers(object(), false);
    }
}

void RQ_CarDetail::ForceDetachFirst() {
    if (first.is_destroy) return;
    first.is_destroy = true;
    DoGap();
}

void RQ_CarDetail::ForceDetachSecond() {
    if (second.is_destroy) return;
    second.is_destroy = true;
    DoGap();
}

void RQ_CarDetail::OnFixedStep() {
    if (is_need_rotate) Swing();
}

void RQ_CarDetail::Swing() {
    RQ_CarControl* c = car.get();
    if (!c || !node_global || !node_local_offset) return;
    // q is the hinge still holding and b the broken one.
    Point& q = first.is_destroy ? second : first;
    const Point& b = first.is_destroy ? first : second;
    const Vec3 hinge = c->body_pos + c->body_rot * q.pos;
    // The axes weigh velocity in car space, so the hinge's world velocity is turned back by the
    // body's rotation.
    const Vec3 vel = Quat::Inverse(c->body_rot) * c->GetBodyVelocityAtPointW(hinge);
    const Vec3 dir = (q.pos - b.pos).Normalized();
    const Vec3 rest(dir.x, dir.y, -dir.z);
    // GetAng returns whole angles, not increments, so each step starts from no rotation.
    node_global->SetRot(Quat());
    if (q.AxisX.use) node_global->SetPitch(q.AxisX.GetAng(vel, rest), RQ_Zelqa_Node::TS_LOCAL);
    if (q.AxisY.use) node_global->SetYaw(q.AxisY.GetAng(vel, rest), RQ_Zelqa_Node::TS_LOCAL);
    if (q.AxisZ.use) node_global->SetRoll(q.AxisZ.GetAng(vel, rest), RQ_Zelqa_Node::TS_LOCAL);
    eng::Transform* t = transform();
    t->SetRotation(c->transform()->rotation() * node_local_offset->GetRotW());
    // The line above overwrote the rotation, so baseRot is applied once per step and does not
    // build up.
    t->SetLocalRotation(t->localRotation() * baseRot);
    t->SetLocalPosition(node_local_offset->GetPosW());
    // A player never drives with a dangling bonnet.
    if (type == Type::Hood)
        if (RQ_InputControl* in = c->input.get(); in && in->cam) {
            // With both flags set DoGap finds no intact hinge, drops the hood and clears
            // is_need_rotate, which ends the swinging.
            first.is_destroy = true;
            second.is_destroy = true;
            DoGap();
        }
}

void RQ_CarDetail::Fix() {
    isOnCar = true;
    first.Init();
    second.Init();
    DropNodes();
    is_need_rotate = false;
    transform()->SetLocalPosition(Vec3());
    transform()->SetLocalRotation(baseRot);
    SetRenderers(object(), true);
}

// ---- the fallen-off copy ------------------------------------------------------------------------

void RQ_CarDetail::DetachedDetailCar::Init(const RQ_CarDetail* part) {
    eng::Transform* from = part->transform();
    transform()->SetPositionAndRotation(from->position(), from->rotation());
    // The layers are set up before Wheels_Ignore is read.
    RQ_Game_Physics::InitLayers();
    object()->SetLayer(RQ_Game_Physics::Wheels_Ignore);
    eng::Bounds bounds;
    if (const eng::MeshFilter* f = part->object()->GetComponent<eng::MeshFilter>()) {
        eng::MeshFilter* mine = RQ_Zelqa_Help::AddComponent(object(), f);
        // A mesh of its own: a later repair of the car must not change the wreck part.
        if (mine && mine->sharedMesh()) {
            mine->SetMesh(mine->sharedMesh()->Copy());
            bounds = mine->sharedMesh()->bounds;
        }
    }
    if (const eng::MeshRenderer* r = part->object()->GetComponent<eng::MeshRenderer>()) {
        if (eng::MeshRenderer* mine = RQ_Zelqa_Help::AddComponent(object(), r)) mine->SetEnabled(true);
    }
    auto* box = object()->AddComponent<eng::BoxCollider>();
    // The mesh is modelled in car space: the box sits on the mesh, not on the object's origin.
    box->SetSize(bounds.Size() * 0.85f);
    box->SetCenter(bounds.center);
    auto* body = object()->AddComponent<eng::Body>();
    body->SetMass(10);
    body->SetVelocity(Vec3());
    body->SetAngularVelocity(Vec3());
}

void RQ_CarDetail::DetachedDetailCar::OnUpdate() {
    // Starts at 0, so the first update checks the distance; after that 300 updates are skipped
    // between checks.
    if (--skipCount >= 0) return;
    const float limit = RQ_Race::me ? 150.0f : 50.0f;
    if (RQ_Game_Camera::GetMinDist(transform()->position()) > limit) object()->world()->Destroy(object());
    skipCount = 300;
}

QV_COMPONENT(RQ_CarDetail);
static const bool qv_registered_DetachedDetailCar [[maybe_unused]] =
    eng::RegisterComponentName(eng::TypeOf<RQ_CarDetail::DetachedDetailCar>(), "RQ_CarDetail.DetachedDetailCar");
