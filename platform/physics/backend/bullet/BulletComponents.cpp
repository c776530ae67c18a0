// Body, collider and joint components on the Bullet world.
#include "platform/physics/backend/bullet/BulletWorld.h"

#include <cmath>

#include "platform/core/Check.h"

namespace eng {

namespace {
// Carries the settings and requests of body, collider and joint components to the Bullet world.
// Each component keeps its own copy of a setting, and state_ tells whether the world holds a
// counterpart for it. A setter stores the value first; with state_ set, it then either applies the
// value to the rigid body at once or marks the component dirty for a later SyncStructure. Reads
// and forces that depend on rebuilt data therefore synchronise a dirty body before touching it.
// The enable and disable hooks accept that no physics module is current, while the other calls
// take a set state_ as proof that there is one.
BulletWorld* BW() {
    PhysicsModule* m = PhysicsModule::Current();
    return m ? &m->backend() : nullptr;
}
using BW_ = BulletWorld;
}  // namespace

// ---- Body ---------------------------------------------------------------------------------------

void Body::OnEnable() {
    if (BulletWorld* w = BW()) w->Register(this);
}

void Body::OnDisable() {
    // Both tests are needed: a component enabled while no module was current has no state, and the
    // module may be gone by the time the component is disabled.
    if (state_)
        if (BulletWorld* w = BW()) w->Unregister(this);
}

void Body::SetMass(float m) {
    QV_CHECK(IsFinite(m) && m > 0, "a body's mass is a positive number of kilograms");
    // An unchanged mass returns early, so setting the same value every frame does not mark the
    // body dirty again and again.
    if (m == mass_) return;
    mass_ = m;
    if (state_) BW()->MarkDirty(this);
}

void Body::SetDrag(float d) {
    QV_CHECK(IsFinite(d) && d >= 0, "drag is a fraction of speed lost per second, 0 or more");
    drag_ = d;
    if (state_) BW()->ApplyBodySettings(*state_);
}

void Body::SetAngularDrag(float d) {
    QV_CHECK(IsFinite(d) && d >= 0, "drag is a fraction of speed lost per second, 0 or more");
    angularDrag_ = d;
    if (state_) BW()->ApplyBodySettings(*state_);
}

void Body::SetUseGravity(bool on) {
    useGravity_ = on;
    if (state_) BW()->ApplyBodySettings(*state_);
}

// A real change of mode goes through MarkDirty rather than ApplyBodySettings, so it takes effect
// at the next synchronisation. Forces and the Move calls read isKinematic_ directly and follow the
// new mode at once.
void Body::SetKinematic(bool on) {
    if (on == isKinematic_) return;
    isKinematic_ = on;
    if (state_) BW()->MarkDirty(this);
}

void Body::SetNeverSleep(bool on) {
    neverSleep_ = on;
    if (state_) BW()->ApplyBodySettings(*state_);
}

void Body::SetConstraints(uint32_t c) {
    constraints_ = int(c);
    if (state_) BW()->ApplyBodySettings(*state_);
}

// With state, the answer is the centre held by the world, so a dirty body is synchronised first or
// the value could predate the last change. Without state, only a centre set by hand is known, and
// otherwise the result is the local origin.
Vec3 Body::centerOfMass() const {
    if (state_) {
        if (state_->dirty) BW()->SyncStructure();
        return state_->com;
    }
    return comSet_ ? com_ : Vec3();
}

void Body::SetCenterOfMass(const Vec3& local) {
    QV_CHECK(IsFinite(local), "a centre of mass is a finite point");
    comSet_ = true;
    com_ = local;
    if (state_) BW()->MarkDirty(this);
}

void Body::ResetCenterOfMass() {
    // com_ keeps its old value; clearing the flag is what makes it ignored.
    comSet_ = false;
    if (state_) BW()->MarkDirty(this);
}

Vec3 Body::worldCenterOfMass() const {
    if (state_) {
        if (state_->dirty) BW()->SyncStructure();
        return BW_::FromBt(state_->rb->getCenterOfMassPosition());
    }
    // Without state the centre is turned and shifted by the transform, but not scaled. At position
    // (1, 0, 0), unrotated, a local centre of (0, 2, 0) gives (1, 2, 0).
    return transform()->position() + transform()->rotation() * centerOfMass();
}

Vec3 Body::velocity() const { return state_ ? BW_::FromBt(state_->rb->getLinearVelocity()) : velocity_; }

void Body::SetVelocity(const Vec3& v) {
    QV_CHECK(IsFinite(v), "a velocity is finite");
    // Without a rigid body the value is parked in velocity_, where velocity() reads it back until
    // there is state.
    if (!state_) {
        velocity_ = v;
        return;
    }
    state_->rb->setLinearVelocity(BW_::ToBt(v));
    // Bullet does not move a sleeping body, so a non-zero velocity has to wake it. A zero velocity
    // does not, which lets a caller stop a resting body without rousing it.
    if (v.SqrMagnitude() > 0) state_->rb->activate();
}

Vec3 Body::angularVelocity() const {
    return state_ ? BW_::FromBt(state_->rb->getAngularVelocity()) : angularVelocity_;
}

void Body::SetAngularVelocity(const Vec3& w) {
    QV_CHECK(IsFinite(w), "an angular velocity is finite");
    if (!state_) {
        angularVelocity_ = w;
        return;
    }
    state_->rb->setAngularVelocity(BW_::ToBt(w));
    if (w.SqrMagnitude() > 0) state_->rb->activate();
}

Vec3 Body::LocalVelocity() const { return Quat::Inverse(rotation()) * velocity(); }
Vec3 Body::LocalAngularVelocity() const { return Quat::Inverse(rotation()) * angularVelocity(); }
void Body::SetLocalVelocity(const Vec3& v) { SetVelocity(rotation() * v); }
void Body::SetLocalAngularVelocity(const Vec3& w) { SetAngularVelocity(rotation() * w); }

// Adds the spin's share, angular velocity cross lever arm, to the linear velocity. Moving at (2,
// 0, 0) and spinning at (0, 0, 1), a point one unit along +x from the centre of mass moves at (2,
// 1, 0). Despite its name, Bullet's getVelocityInLocalPoint takes an offset from the centre of
// mass in world axes, hence the plain subtraction.
Vec3 Body::GetPointVelocity(const Vec3& p) const {
    if (state_) {
        btRigidBody* rb = state_->rb.get();
        return BW_::FromBt(rb->getVelocityInLocalPoint(BW_::ToBt(p) - rb->getCenterOfMassPosition()));
    }
    return velocity_ + Vec3::Cross(angularVelocity_, p - worldCenterOfMass());
}

// Bullet's body origin is the centre of mass, not the object's origin, so the rotated local centre
// is subtracted. With a centre of (0, 0.5, 0), no rotation and a Bullet origin at height 3, the
// object is at height 2.5. A body outside the world answers from its transform.
Vec3 Body::position() const {
    if (state_ && state_->inWorld) {
        const btTransform& w = state_->rb->getCenterOfMassTransform();
        Quat r = BW_::FromBt(w.getRotation());
        return BW_::FromBt(w.getOrigin()) - r * state_->com;
    }
    return transform()->position();
}

Quat Body::rotation() const {
    if (state_ && state_->inWorld) return BW_::FromBt(state_->rb->getCenterOfMassTransform().getRotation());
    return transform()->rotation();
}

void Body::MovePosition(const Vec3& p) {
    QV_CHECK(IsFinite(p), "a body moves to a finite point");
    if (state_ && isKinematic_) {
        // A target is always a full pose. The first Move call since the last target fills in the
        // half it was not given from the current pose; a later one leaves that half alone, so
        // MovePosition and MoveRotation can be called in either order and both count.
        if (!state_->moveTarget) state_->targetRot = rotation();
        state_->targetPos = p;
        state_->moveTarget = true;
        return;
    }
    // A body that is not kinematic, or has no state, jumps there through its transform instead of
    // getting a target.
    transform()->SetPosition(p);
}

void Body::MoveRotation(const Quat& q) {
    QV_CHECK(IsFinite(q), "a body turns to a finite rotation");
    if (state_ && isKinematic_) {
        if (!state_->moveTarget) state_->targetPos = position();
        state_->targetRot = q;
        state_->moveTarget = true;
        return;
    }
    transform()->SetRotation(q);
}

void Body::Sleep() {
    if (!state_) return;
    btRigidBody* rb = state_->rb.get();
    // Bullet refuses to change the activation state of a body with DISABLE_DEACTIVATION. Without
    // this return such a body would lose its velocity and still be awake.
    if (rb->getActivationState() == DISABLE_DEACTIVATION) return;
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    rb->setActivationState(ISLAND_SLEEPING);
}

void Body::WakeUp() {
    // The forcing argument matters: without it Bullet ignores the call for static and kinematic
    // bodies.
    if (state_) state_->rb->activate(true);
}

bool Body::IsSleeping() const { return state_ && state_->rb->getActivationState() == ISLAND_SLEEPING; }

namespace {
// Bullet stores the inverse mass, which is 0 for bodies that forces cannot move; those give 0 here
// instead of a division by zero. An inverse mass of 0.25 gives 4.
float MassOf(const btRigidBody* rb) { return rb->getInvMass() > 0 ? 1.0f / rb->getInvMass() : 0.0f; }
}  // namespace

// Bullet's calls divide by the mass, so the two modes meant to ignore mass multiply by it first:
// an acceleration of (0, 2, 0) on a body of mass 4 becomes a force of (0, 8, 0). Force modes add
// up until the step, while impulse modes change the velocity at once. The synchronisation must
// come before MassOf, which reads the mass from the rigid body.
void Body::AddForce(const Vec3& f, ForceMode mode) {
    QV_CHECK(IsFinite(f), "a force is finite");
    if (!state_ || isKinematic_) return;
    if (state_->dirty) BW()->SyncStructure();
    btRigidBody* rb = state_->rb.get();
    rb->activate();
    btVector3 v = BW_::ToBt(f);
    switch (mode) {
        case ForceMode::Force: rb->applyCentralForce(v); break;
        case ForceMode::Acceleration: rb->applyCentralForce(v * MassOf(rb)); break;
        case ForceMode::Impulse: rb->applyCentralImpulse(v); break;
        case ForceMode::VelocityChange: rb->applyCentralImpulse(v * MassOf(rb)); break;
    }
}

void Body::AddTorque(const Vec3& t, ForceMode mode) {
    QV_CHECK(IsFinite(t), "a torque is finite");
    if (!state_ || isKinematic_) return;
    if (state_->dirty) BW()->SyncStructure();
    btRigidBody* rb = state_->rb.get();
    rb->activate();
    btVector3 v = BW_::ToBt(t);
    switch (mode) {
        case ForceMode::Force: rb->applyTorque(v); break;
        // The inverse of the inverse inertia tensor is the inertia itself, so Bullet's later
        // multiplication cancels it and the requested angular acceleration remains.
        case ForceMode::Acceleration: rb->applyTorque(rb->getInvInertiaTensorWorld().inverse() * v); break;
        case ForceMode::Impulse: rb->applyTorqueImpulse(v); break;
        case ForceMode::VelocityChange:
            // setAngularVelocity does not apply the angular factor as the torque calls do, so it
            // is multiplied in here; otherwise a locked axis would start to turn.
            rb->setAngularVelocity(rb->getAngularVelocity() + v * rb->getAngularFactor());
            break;
    }
}

void Body::AddForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
    QV_CHECK(IsFinite(f) && IsFinite(p), "a force and its point are finite");
    if (!state_ || isKinematic_) return;
    if (state_->dirty) BW()->SyncStructure();
    btRigidBody* rb = state_->rb.get();
    rb->activate();
    btVector3 v = BW_::ToBt(f);
    // Bullet wants the lever arm from the centre of mass in world axes, not the world point.
    // Scaling by mass in the modes below makes only the linear part independent of mass; the spin
    // still depends on the inertia.
    btVector3 rel = BW_::ToBt(p) - rb->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force: rb->applyForce(v, rel); break;
        case ForceMode::Acceleration: rb->applyForce(v * MassOf(rb), rel); break;
        case ForceMode::Impulse: rb->applyImpulse(v, rel); break;
        case ForceMode::VelocityChange: rb->applyImpulse(v * MassOf(rb), rel); break;
    }
}

void Body::AddExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier, ForceMode mode) {
    QV_CHECK(IsFinite(force) && IsFinite(centre) && !std::isnan(radius) && IsFinite(upwardsModifier),
             "an explosion has a finite force, centre and lift");
    if (!state_ || isKinematic_) return;
    Vec3 com = worldCenterOfMass();
    float d = Vec3::Distance(com, centre);
    float k = 1.0f;
    // The strength falls linearly from full at the centre to 0 at the radius: with radius 10 and
    // distance 2.5, k is 0.75 and a force of 100 becomes 75. A radius of 0 or less means no limit
    // and no falloff.
    if (radius > 0) {
        if (d > radius) return;
        k = 1.0f - d / radius;
    }
    // Lowering the source tilts the push upwards; distance and falloff still use the true centre.
    Vec3 from = centre - Vec3(0, upwardsModifier, 0);
    Vec3 dir = (com - from).Normalized();
    // A body exactly at the source has no direction to be pushed in, so it goes straight up.
    if (dir.SqrMagnitude() == 0) dir = Vec3::Up();
    AddForce(dir * (force * k), mode);
}

// ---- Collider -----------------------------------------------------------------------------------

void Collider::OnEnable() {
    if (BulletWorld* w = BW()) w->Register(this);
}

void Collider::OnDisable() {
    if (state_)
        if (BulletWorld* w = BW()) w->Unregister(this);
}

void Collider::ShapeChanged() {
    if (state_) BW()->MarkDirty(this);
}

void Collider::SetCenter(const Vec3& c) {
    QV_CHECK(IsFinite(c), "a collider's centre is a finite point");
    center_ = c;
    ShapeChanged();
}

void Collider::SetTrigger(bool on) {
    if (on == isTrigger_) return;
    isTrigger_ = on;
    ShapeChanged();
}

void Collider::SetMaterial(std::shared_ptr<PhysicMaterial> m) {
    material_ = std::move(m);
    ShapeChanged();
}

Body* Collider::attachedBody() const {
    if (!state_) return nullptr;
    if (state_->dirty || state_->body == nullptr) {
        // a body added since the last synchronisation may claim this collider
        if (BulletWorld* w = BW()) w->SyncStructure();
        // state_ is tested again after the synchronisation rather than assumed to have survived
        // it.
        if (!state_) return nullptr;
    }
    return state_->body ? state_->body->b : nullptr;
}

Bounds Collider::bounds() const {
    if (!state_) return Bounds();
    BW()->SyncStructure();
    if (!state_ || !state_->shape || state_->emptyShape) return Bounds();
    btVector3 mn, mx;
    // A collider with its own collision object is measured at that object's transform. One that is
    // part of a body's compound shape is placed by the body's transform times its child transform,
    // in that order, since the child transform is relative to the body. With neither, the bounds
    // are empty.
    if (state_->object) {
        state_->shape->getAabb(state_->object->getWorldTransform(), mn, mx);
    } else if (state_->body && state_->childIndex >= 0 && state_->body->compound) {
        btTransform t = state_->body->rb->getWorldTransform() *
                        state_->body->compound->getChildTransform(state_->childIndex);
        state_->shape->getAabb(t, mn, mx);
    } else {
        return Bounds();
    }
    Bounds b;
    b.SetMinMax(BW_::FromBt(mn), BW_::FromBt(mx));
    return b;
}

void BoxCollider::SetSize(const Vec3& s) {
    QV_CHECK(IsFinite(s) && s.x >= 0 && s.y >= 0 && s.z >= 0, "a box's size is finite and not negative");
    size_ = s;
    ShapeChanged();
}

void SphereCollider::SetRadius(float r) {
    QV_CHECK(IsFinite(r) && r >= 0, "a radius is finite and not negative");
    radius_ = r;
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float r) {
    QV_CHECK(IsFinite(r) && r >= 0, "a radius is finite and not negative");
    radius_ = r;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
    QV_CHECK(IsFinite(h) && h >= 0, "a height is finite and not negative");
    height_ = h;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    QV_CHECK(axis >= 0 && axis <= 2, "a capsule lies along axis 0 (x), 1 (y) or 2 (z)");
    direction_ = axis;
    ShapeChanged();
}

void MeshCollider::SetMesh(std::shared_ptr<Mesh> m) {
    mesh_ = std::move(m);
    ShapeChanged();
}

void MeshCollider::SetConvex(bool on) {
    convex_ = on;
    ShapeChanged();
}

Bounds MeshCollider::localBounds() const { return mesh_ ? mesh_->bounds : Bounds(); }

// ---- Joint --------------------------------------------------------------------------------------

void Joint::OnEnable() {
    if (BulletWorld* w = BW()) w->Register(this);
}

void Joint::OnDisable() {
    if (state_)
        if (BulletWorld* w = BW()) w->Unregister(this);
}

void Joint::Changed() {
    if (state_) BW()->MarkDirty(this);
}

void Joint::SetConnectedBody(Body* b) {
    connectedBody_ = b;
    Changed();
}

void Joint::SetAnchor(const Vec3& a) {
    QV_CHECK(IsFinite(a), "a joint's anchor is a finite point");
    anchor_ = a;
    Changed();
}

void Joint::SetAxis(const Vec3& a) {
    QV_CHECK(IsFinite(a), "a joint's axis is finite");
    axis_ = a;
    Changed();
}

void Joint::SetBreakForce(float f) {
    QV_CHECK(!std::isnan(f) && f >= 0, "a break force is 0 or more newtons (infinity: unbreakable)");
    breakForce_ = f;
    Changed();
}

// Limits are kept in degrees and turned into radians when RebuildJoint makes the constraint.
void HingeJoint::SetLimits(bool use, float minDeg, float maxDeg) {
    useLimits_ = use;
    min_ = minDeg;
    max_ = maxDeg;
    Changed();
}

// Returns 0 while no constraint is built, for instance with a missing body. The cast holds because
// RebuildJoint gives a HingeJoint no other kind of constraint.
float HingeJoint::angle() const {
    auto* s = state_;
    if (!s || !s->constraint) return 0;
    auto* h = static_cast<btHingeConstraint*>(s->constraint.get());
    return h->getHingeAngle() * kRad2Deg;
}

// The axis need not be perpendicular to the main one; RebuildJoint removes the part along it.
void ConeTwistJoint::SetSwingAxis(const Vec3& a) {
    swingAxis_ = a;
    Changed();
}

void ConeTwistJoint::SetLimits(float swing1Deg, float swing2Deg, float twistDeg) {
    swing1_ = swing1Deg;
    swing2_ = swing2Deg;
    twist_ = twistDeg;
    Changed();
}

}  // namespace eng
