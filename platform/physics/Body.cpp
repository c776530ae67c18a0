// The rigid-body component: its settings and, while simulated, its motion through the physics
// layer's simulation.
#include "platform/physics/Body.h"

#include <cmath>

#include "platform/core/Check.h"
#include "platform/physics/Collider.h"
#include "platform/physics/backend/Simulation.h"

namespace eng {

namespace {
// Looked up on every call rather than kept. The methods below use the result without a null test
// whenever state_ is set, so a body with state_ relies on a current simulation.
Simulation* Sim() { return CurrentSimulation(); }
}  // namespace

// Without a simulation the body is not added, and the setters then only store their values.
void Body::OnEnable() {
    if (Simulation* s = Sim()) s->Add(*this);
}

void Body::OnDisable() {
    if (state_)
        if (Simulation* s = Sim()) s->Remove(*this);
}

void Body::SetMass(float m) {
    QV_CHECK(IsFinite(m) && m > 0, "a body's mass is a positive number of kilograms");
    // An unchanged mass returns early, sparing the simulation a Changed call. Mass, kinematic
    // state and centre of mass are announced through Changed; drag, gravity, sleep and constraints
    // go through ApplySettings.
    if (m == mass_) return;
    mass_ = m;
    if (state_) Sim()->Changed(*this);
}

void Body::SetDrag(float d) {
    QV_CHECK(IsFinite(d) && d >= 0, "drag is a fraction of speed lost per second, 0 or more");
    drag_ = d;
    if (state_) Sim()->ApplySettings(*this);
}

void Body::SetAngularDrag(float d) {
    QV_CHECK(IsFinite(d) && d >= 0, "drag is a fraction of speed lost per second, 0 or more");
    angularDrag_ = d;
    if (state_) Sim()->ApplySettings(*this);
}

void Body::SetUseGravity(bool on) {
    useGravity_ = on;
    if (state_) Sim()->ApplySettings(*this);
}

void Body::SetKinematic(bool on) {
    if (on == isKinematic_) return;
    isKinematic_ = on;
    if (state_) Sim()->Changed(*this);
}

void Body::SetNeverSleep(bool on) {
    neverSleep_ = on;
    if (state_) Sim()->ApplySettings(*this);
}

void Body::SetConstraints(uint32_t c) {
    constraints_ = int(c);
    if (state_) Sim()->ApplySettings(*this);
}

// A centre set by hand wins, then the simulation's own, then one worked out from the colliders.
Vec3 Body::centerOfMass() const {
    if (comSet_) return com_;
    Vec3 local;
    if (state_ && Sim()->CurrentCenterOfMass(*this, local)) return local;
    return ComputedCenterOfMass();
}

Vec3 Body::ComputedCenterOfMass() const {
    // The volume-weighted centre of the solid colliders that move with this body: those on its
    // object and below it, down to the next body.
    Transform* t = transform();
    Quat inv = Quat::Inverse(t->rotation());
    Vec3 sum;
    float total = 0;
    std::vector<Transform*> open{t};
    while (!open.empty()) {
        Transform* at = open.back();
        open.pop_back();
        // An active body further down keeps its own colliders, so its whole branch is skipped
        // before its children are queued. A disabled body does not cut the branch off.
        if (at != t && at->object()->GetComponent<Body>() && at->object()->GetComponent<Body>()->IsActiveAndEnabled())
            continue;
        for (Component* comp : at->object()->components()) {
            auto* c = dynamic_cast<Collider*>(comp);
            if (!c || c->isTrigger() || !c->IsActiveAndEnabled()) continue;
            // The tiny floor keeps the total above zero, so colliders without volume still give an
            // average. Volumes 1 and 3 at x = 0 and x = 4 give 12 / 4 = 3.
            float w = std::max(c->Volume(), 1e-9f);
            // Takes out the body's position and rotation but not its scale, matching
            // worldCenterOfMass, which only rotates and adds the position.
            sum += (inv * (at->TransformPoint(c->center()) - t->position())) * w;
            total += w;
        }
        for (int i = 0; i < at->childCount(); ++i) open.push_back(at->GetChild(i));
    }
    return total > 0 ? sum / total : Vec3();
}

void Body::SetCenterOfMass(const Vec3& local) {
    QV_CHECK(IsFinite(local), "a centre of mass is a finite point");
    comSet_ = true;
    com_ = local;
    if (state_) Sim()->Changed(*this);
}

void Body::ResetCenterOfMass() {
    comSet_ = false;
    if (state_) Sim()->Changed(*this);
}

Vec3 Body::worldCenterOfMass() const { return position() + rotation() * centerOfMass(); }

// Velocity lives in the simulation while state_ is set and in velocity_ otherwise; SetVelocity
// writes to the same place this reads. Angular velocity works alike.
Vec3 Body::velocity() const { return state_ ? Sim()->Velocity(*this) : velocity_; }

void Body::SetVelocity(const Vec3& v) {
    QV_CHECK(IsFinite(v), "a velocity is finite");
    if (state_) Sim()->SetVelocity(*this, v);
    else velocity_ = v;
}

Vec3 Body::angularVelocity() const { return state_ ? Sim()->AngularVelocity(*this) : angularVelocity_; }

void Body::SetAngularVelocity(const Vec3& w) {
    QV_CHECK(IsFinite(w), "an angular velocity is finite");
    if (state_) Sim()->SetAngularVelocity(*this, w);
    else angularVelocity_ = w;
}

Vec3 Body::LocalVelocity() const { return Quat::Inverse(rotation()) * velocity(); }
Vec3 Body::LocalAngularVelocity() const { return Quat::Inverse(rotation()) * angularVelocity(); }
void Body::SetLocalVelocity(const Vec3& v) { SetVelocity(rotation() * v); }
void Body::SetLocalAngularVelocity(const Vec3& w) { SetAngularVelocity(rotation() * w); }

Vec3 Body::GetPointVelocity(const Vec3& p) const {
    if (state_) return Sim()->PointVelocity(*this, p);
    // Adds the turning part to the linear velocity: spinning at (0, 1, 0), a point 2 m along +x
    // from the centre of mass gains (0, 0, -2).
    return velocity_ + Vec3::Cross(angularVelocity_, p - worldCenterOfMass());
}

Vec3 Body::position() const {
    Vec3 p;
    Quat r;
    // The simulation's pose comes first; the transform answers when the body is not simulated or
    // no pose is given.
    if (state_ && Sim()->Pose(*this, p, r)) return p;
    return transform()->position();
}

Quat Body::rotation() const {
    Vec3 p;
    Quat r;
    if (state_ && Sim()->Pose(*this, p, r)) return r;
    return transform()->rotation();
}

void Body::MovePosition(const Vec3& p) {
    QV_CHECK(IsFinite(p), "a body moves to a finite point");
    // Only a simulated kinematic body goes through MoveKinematic, where the null pointer stands
    // for the rotation not being given. Otherwise the transform is set directly.
    if (state_ && isKinematic_) Sim()->MoveKinematic(*this, &p, nullptr);
    else transform()->SetPosition(p);
}

void Body::MoveRotation(const Quat& q) {
    QV_CHECK(IsFinite(q), "a body turns to a finite rotation");
    if (state_ && isKinematic_) Sim()->MoveKinematic(*this, nullptr, &q);
    else transform()->SetRotation(q);
}

void Body::Sleep() {
    if (state_) Sim()->Sleep(*this);
}

void Body::WakeUp() {
    if (state_) Sim()->WakeUp(*this);
}

bool Body::IsSleeping() const { return state_ && Sim()->IsSleeping(*this); }

void Body::AddForce(const Vec3& f, ForceMode mode) {
    QV_CHECK(IsFinite(f), "a force is finite");
    // Forces on a kinematic or unsimulated body are dropped, not stored, though the argument is
    // still checked.
    if (state_ && !isKinematic_) Sim()->AddForce(*this, f, mode);
}

void Body::AddTorque(const Vec3& t, ForceMode mode) {
    QV_CHECK(IsFinite(t), "a torque is finite");
    if (state_ && !isKinematic_) Sim()->AddTorque(*this, t, mode);
}

void Body::AddForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
    QV_CHECK(IsFinite(f) && IsFinite(p), "a force and its point are finite");
    if (state_ && !isKinematic_) Sim()->AddForceAtPosition(*this, f, p, mode);
}

// Pushes the body away from centre through its centre of mass, so it adds no spin of its own.
// Radius may be infinite, which gives full force at any distance, but not NaN.
void Body::AddExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier, ForceMode mode) {
    QV_CHECK(IsFinite(force) && IsFinite(centre) && !std::isnan(radius) && IsFinite(upwardsModifier),
             "an explosion has a finite force, centre and lift");
    if (!state_ || isKinematic_) return;
    Vec3 com = worldCenterOfMass();
    float d = Vec3::Distance(com, centre);
    float k = 1.0f;
    // Force fades linearly to nothing at the radius: at 4 m of 10, k is 0.6. A radius of 0 or less
    // means no limit and no fading.
    if (radius > 0) {
        if (d > radius) return;
        k = 1.0f - d / radius;
    }
    // Lowering the origin tilts the push upwards. Only the direction uses it; the fading above is
    // measured from the real centre.
    Vec3 from = centre - Vec3(0, upwardsModifier, 0);
    Vec3 dir = (com - from).Normalized();
    // A body exactly at the origin has no direction away from it, so it is pushed straight up.
    if (dir.SqrMagnitude() == 0) dir = Vec3::Up();
    AddForce(dir * (force * k), mode);
}

}  // namespace eng
