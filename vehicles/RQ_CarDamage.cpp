/*
 * Turns contacts, rocket hits and explosions into car-space hits that all run through Hit: the
 * listeners hear of the hit, the deformer may start a dent, and the listeners then get the dent's
 * outside point. The entry points differ in how they find position, direction and strength. No
 * mesh vertex moves during the hit itself; OnUpdate carries the dent on frame by frame. Node is a
 * listener that shifts a single transform at once.
 */
#include "vehicles/RQ_CarDamage.h"

#include <algorithm>

#include "frame/RQ_mRandom.h"
#include "library/RQ_Zelqa_Help.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/physics/Physics.h"
#include "vehicles/RQ_CarBron.h"
#include "vehicles/RQ_CarControl.h"

using eng::Quat;
using eng::Vec3;

namespace {

bool Has(const std::vector<RQ_CarDamage::IPoint*>& v, const RQ_CarDamage::IPoint* p) {
    return std::find(v.begin(), v.end(), p) != v.end();
}

}  // namespace

// ---- the hub ------------------------------------------------------------------------------------

void RQ_CarDamage::OnCreate() {
    car = object()->GetComponent<RQ_CarControl>();
    is_enable = true;
}

// Meshes have to be registered by now: dents no longer visit a box dropped here, even if a later
// mesh puts vertices into it.
void RQ_CarDamage::OnStart() { damage_meshs->RemoveNotUsedBoxes(); }

void RQ_CarDamage::OnUpdate() {
    damage_meshs->Update();
    if (isDrawDebug) damage_meshs->DrawDebug(transform());
}

void RQ_CarDamage::AddPoint(IPoint* p) {
    if (p && !Has(points, p)) points.push_back(p);
}

void RQ_CarDamage::RemovePoint(IPoint* p) { std::erase(points, p); }

bool RQ_CarDamage::GetCanDifform() const {
    RQ_CarControl* c = car.get();
    if (!c) return true;
    RQ_CarBron* b = c->bron.get();
    return !b || !(b->time_create > 0);
}

Vec3 RQ_CarDamage::ToLocalPos(Vec3& normal, Vec3 pos) const {
    const Quat q = Quat::Inverse(transform()->rotation());
    normal = q * normal;
    const Vec3 local = q * (pos - transform()->position());
    // A normal pointing away from the car's origin is flipped: at local (1, 0, 0) a normal of (1,
    // 0, 0) becomes (-1, 0, 0). The deformer steps back along this direction to find its outside
    // point.
    if (Vec3::Dot(local.Normalized(), normal) > 0) normal = -normal;
    return local;
}

template <class F>
void RQ_CarDamage::EachPoint(F&& fn) {
    // A listener may leave the list while it is told (a lamp that breaks): walk a snapshot and skip
    // whoever left in the meantime. A hit told from inside a listener gets a snapshot of its own.
    std::vector<IPoint*> nested;
    std::vector<IPoint*>& snap = calling_ ? nested : snapshot_;
    snap.assign(points.begin(), points.end());
    struct Depth {
        int& d;
        explicit Depth(int& v) : d(v) { ++d; }
        ~Depth() { --d; }
    } depth(calling_);
    // The live list is asked before each call, so the pointer of a listener that has left is
    // compared but not followed. A listener that joins during the walk is not in this snapshot and
    // hears of later hits.
    for (IPoint* p : snap)
        if (Has(points, p)) fn(p);
}

void RQ_CarDamage::CallPoints(Vec3 pos, Vec3 local_pos, Vec3 dir, float value, CarDamageType type) {
    EachPoint([&](IPoint* p) { p->Damage(pos, local_pos, dir, value, type); });
}

void RQ_CarDamage::CallDeform(Vec3 local_pos, float value, Vec3 point_to_dir, Vec3 dir) {
    EachPoint([&](IPoint* p) { p->Deform(local_pos, value, point_to_dir, dir); });
}

void RQ_CarDamage::Hit(Vec3 pos, Vec3 local, Vec3 dir, float value, CarDamageType type) {
    CallPoints(pos, local, dir, value, type);
    const Vec3 outside = damage_meshs->Diformation(local, value, dir, type);
    CallDeform(local, value, outside, dir);
}

void RQ_CarDamage::NewCollision(const eng::Collision& c) {
    if (!GetCanDifform() || !is_enable) return;
    const RQ_Zelqa_Help::Impact imp = RQ_Zelqa_Help::GetMaxImpact(c);
    // The negated test also drops a NaN strength. An impulse of 1250 goes on as a hit of 1000.
    if (!(imp.impulce > 250)) return;
    Vec3 normal = imp.point.normal;
    const Vec3 local = ToLocalPos(normal, imp.point.point);
    Hit(imp.point.point, local, normal, imp.impulce - 250, CarDamageType::cdt_Collision);
}

void RQ_CarDamage::Roket(Vec3 pos, Vec3 normal) {
    if (!GetCanDifform()) return;
    // Has to run before Hit, because it turns normal into car space in place.
    const Vec3 local = ToLocalPos(normal, pos);
    Hit(pos, local, normal, 3000, CarDamageType::cdt_Roket);
}

void RQ_CarDamage::Mine(Vec3 pos) {
    if (!GetCanDifform()) return;
    const Quat inv = Quat::Inverse(transform()->rotation());
    const Vec3 carPos = transform()->position();
    // The dent's centre is pulled 30 % of the way toward the car's origin.
    const Vec3 local = (inv * (pos - carPos)) * 0.7f;
    // Taken back to world space so that both positions given to the listeners name the same point;
    // an offset of (2, 0, 0) has become (1.4, 0, 0).
    const Vec3 world = carPos + transform()->rotation() * local;
    // World up, seen from the car, is the direction, so the outside point lies 1 m below the
    // centre and vertices are pushed upward however the car is turned.
    Hit(world, local, inv * Vec3::Up(), 3000, CarDamageType::cdt_Mine);
}

void RQ_CarDamage::Fix() { damage_meshs->Fix(); }

eng::Color32 RQ_CarDamage::GetColor() {
    const float now = RQ_Zelqa_Time::Game();
    if (now - timeChangeColor > 1000) {
        timeChangeColor = now;
        delMe_UsedColor = eng::Color32{uint8_t(RQ_mRandom::Range(0, 255)), uint8_t(RQ_mRandom::Range(0, 255)),
                                       uint8_t(RQ_mRandom::Range(0, 255)), 255};
    }
    return delMe_UsedColor;
}

// ---- a pushed node ------------------------------------------------------------------------------

RQ_CarDamage::Node::Node(RQ_CarControl* c, eng::Transform* setNode) : node(setNode) {
    RQ_CarDamage* hub = c ? c->object()->GetComponentInChildren<RQ_CarDamage>() : nullptr;
    if (setNode && hub) {
        hub_ = hub;
        hub->AddPoint(this);
    }
}

RQ_CarDamage::Node::~Node() {
    // The handle is empty when the node never joined a hub.
    if (RQ_CarDamage* hub = hub_.get()) hub->RemovePoint(this);
}

void RQ_CarDamage::Node::Deform(Vec3 local_pos, float value, Vec3 point_to_dir, Vec3) {
    eng::Transform* t = node.get();
    if (!t) return;
    const Vec3 p = t->localPosition();
    // The node's local position is compared with a car-space point as it is, so its parent has to
    // share the car root's space.
    const float d = Vec3::Distance(local_pos, p);
    if (!(d < 1)) return;
    const float b = (1 - d) * value * 0.01f;
    const float before = val_color;
    val_color += b;
    // Damage already gathered resists new damage, up to 1. With value 100 at 0.5 m, b is 0.5: the
    // first hit moves the node 0.05 m, the second only 0.005 m (0.5 - 0.45), the third not at all.
    const float push = std::max(b - std::min(0.9f * before, 1.0f), 0.0f);
    t->SetLocalPosition(p + (p - point_to_dir).Normalized() * (0.1f * push));
}

QV_COMPONENT(RQ_CarDamage);
