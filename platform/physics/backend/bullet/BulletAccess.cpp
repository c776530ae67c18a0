// What bodies, colliders and joints read and change of their simulated state.
#include "platform/physics/backend/bullet/BulletWorld.h"

namespace eng {

using detail::BodyState;

namespace {
// Lets bodies and colliders read and change their simulated state through the state_ each one
// points to. Calls that need the pose go through Place first, velocity reads and writes through
// FlushKinematic, and the force calls rebuild a dirty body before anything else. Bullet keeps a
// body's origin at its centre of mass, so poses and points are converted on the way in and out.
// Bullet also stores the inverse mass, where 0 means immovable; MassOf turns that into 0, which
// makes the mass-scaled force modes push nothing.
float MassOf(const btRigidBody* rb) { return rb->getInvMass() > 0 ? 1.0f / rb->getInvMass() : 0.0f; }
}  // namespace

bool BulletWorld::CurrentCenterOfMass(const Body& b, Vec3& local) const {
    // Pieces waiting to be rebuilt may move it: the body works it out from its colliders then.
    if (!b.state_ || b.state_->dirty || attachDirty_ || !dirtyColliders_.empty()) return false;
    local = b.state_->com;
    return true;
}

Vec3 BulletWorld::Velocity(const Body& b) const {
    FlushKinematic(*b.state_);
    return FromBt(b.state_->rb->getLinearVelocity());
}

void BulletWorld::SetVelocity(Body& b, const Vec3& v) {
    FlushKinematic(*b.state_);
    b.state_->rb->setLinearVelocity(ToBt(v));
    // Setting a velocity does not wake a sleeping body in Bullet, so a nonzero one must do it
    // here. Zero leaves a sleeper asleep.
    if (v.SqrMagnitude() > 0) b.state_->rb->activate();
}

Vec3 BulletWorld::AngularVelocity(const Body& b) const {
    FlushKinematic(*b.state_);
    return FromBt(b.state_->rb->getAngularVelocity());
}

void BulletWorld::SetAngularVelocity(Body& b, const Vec3& w) {
    FlushKinematic(*b.state_);
    b.state_->rb->setAngularVelocity(ToBt(w));
    if (w.SqrMagnitude() > 0) b.state_->rb->activate();
}

Vec3 BulletWorld::PointVelocity(const Body& b, const Vec3& p) const {
    FlushKinematic(*b.state_);
    btRigidBody* rb = b.state_->rb.get();
    // Bullet wants the offset from the centre of mass in world axes and returns v + w x offset.
    // Spinning at 2 rad/s about y with no linear motion, a point 3 m along x moves at (0, 0, -6).
    return FromBt(rb->getVelocityInLocalPoint(ToBt(p) - rb->getCenterOfMassPosition()));
}

bool BulletWorld::Pose(const Body& b, Vec3& position, Quat& rotation) const {
    BodyState* s = b.state_;
    if (!s || !s->inWorld) return false;
    Place(*s);
    const btTransform& w = s->rb->getCenterOfMassTransform();
    rotation = FromBt(w.getRotation());
    // Steps back from the centre of mass to the object's origin: with com (0, 0.5, 0), no rotation
    // and the centre at (0, 2, 0), the position is (0, 1.5, 0).
    position = FromBt(w.getOrigin()) - rotation * s->com;
    return true;
}

void BulletWorld::MoveKinematic(Body& b, const Vec3* position, const Quat* rotation) {
    BodyState* s = b.state_;
    // The first call seeds the whole target from the current pose, so giving only a position keeps
    // the rotation. Further calls while the target is pending replace just the part they pass, so
    // a position and a rotation set separately both count.
    if (!s->moveTarget) {
        Vec3 p;
        Quat r;
        if (!Pose(b, p, r)) {
            p = b.transform()->position();
            r = b.transform()->rotation();
        }
        s->targetPos = p;
        s->targetRot = r;
    }
    if (position) s->targetPos = *position;
    if (rotation) s->targetRot = *rotation;
    s->moveTarget = true;
}

void BulletWorld::Sleep(Body& b) {
    Place(*b.state_);
    btRigidBody* rb = b.state_->rb.get();
    // Kinematic and never-sleeping bodies carry this state; they return before their velocities
    // are cleared.
    if (rb->getActivationState() == DISABLE_DEACTIVATION) return;
    FlushKinematic(*b.state_);
    // Velocities are cleared so that the body does not resume its old motion when something wakes
    // it.
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    rb->setActivationState(ISLAND_SLEEPING);
}

void BulletWorld::WakeUp(Body& b) {
    Place(*b.state_);
    // The forced form also wakes kinematic bodies, which a plain activate() skips.
    b.state_->rb->activate(true);
}

bool BulletWorld::IsSleeping(const Body& b) const {
    Place(*b.state_);
    return b.state_->rb->getActivationState() == ISLAND_SLEEPING;
}

void BulletWorld::AddForce(Body& b, const Vec3& f, ForceMode mode) {
    // Mass, inertia and centre of mass may be out of date on a dirty body, and the modes below
    // depend on them.
    if (b.state_->dirty) SyncStructure();
    Place(*b.state_);
    btRigidBody* rb = b.state_->rb.get();
    rb->activate();
    btVector3 v = ToBt(f);
    switch (mode) {
        case ForceMode::Force: rb->applyCentralForce(v); break;
        // Multiplying by the mass cancels Bullet's division by it: 3 m/s^2 on 4 kg becomes 12 N,
        // which again gives 3 m/s^2.
        case ForceMode::Acceleration: rb->applyCentralForce(v * MassOf(rb)); break;
        case ForceMode::Impulse: rb->applyCentralImpulse(v); break;
        case ForceMode::VelocityChange: rb->applyCentralImpulse(v * MassOf(rb)); break;
    }
}

void BulletWorld::AddTorque(Body& b, const Vec3& t, ForceMode mode) {
    if (b.state_->dirty) SyncStructure();
    Place(*b.state_);
    btRigidBody* rb = b.state_->rb.get();
    rb->activate();
    btVector3 v = ToBt(t);
    switch (mode) {
        case ForceMode::Force: rb->applyTorque(v); break;
        // The inverse of the inverse inertia is the world inertia tensor, which turns the wanted
        // angular acceleration into a torque.
        case ForceMode::Acceleration: rb->applyTorque(rb->getInvInertiaTensorWorld().inverse() * v); break;
        case ForceMode::Impulse: rb->applyTorqueImpulse(v); break;
        case ForceMode::VelocityChange:
            FlushKinematic(*b.state_);
            // setAngularVelocity ignores the angular factor, so it is applied by hand; otherwise a
            // frozen axis would start to spin.
            rb->setAngularVelocity(rb->getAngularVelocity() + v * rb->getAngularFactor());
            break;
    }
}

void BulletWorld::AddForceAtPosition(Body& b, const Vec3& f, const Vec3& p, ForceMode mode) {
    if (b.state_->dirty) SyncStructure();
    Place(*b.state_);
    btRigidBody* rb = b.state_->rb.get();
    rb->activate();
    btVector3 v = ToBt(f);
    btVector3 rel = ToBt(p) - rb->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force: rb->applyForce(v, rel); break;
        // Only the linear part becomes independent of mass; the turning still depends on the
        // body's inertia.
        case ForceMode::Acceleration: rb->applyForce(v * MassOf(rb), rel); break;
        case ForceMode::Impulse: rb->applyImpulse(v, rel); break;
        case ForceMode::VelocityChange: rb->applyImpulse(v * MassOf(rb), rel); break;
    }
}

Body* BulletWorld::AttachedBody(const Collider& c) {
    if (!c.state_) return nullptr;
    if (c.state_->dirty || c.state_->body == nullptr) {
        // a body added since the last synchronisation may claim this collider
        SyncStructure();
        if (!c.state_) return nullptr;
    }
    return c.state_->body ? c.state_->body->b : nullptr;
}

Bounds BulletWorld::WorldBounds(const Collider& c) {
    if (!c.state_) return Bounds();
    SyncStructure();
    // Read again because synchronising can change the collider's state.
    const detail::ColliderState* s = c.state_;
    if (!s || !s->shape || s->emptyShape) return Bounds();
    btVector3 mn, mx;
    if (s->object) {
        s->shape->getAabb(s->object->getWorldTransform(), mn, mx);
    } else if (s->body && s->childIndex >= 0 && s->body->compound) {
        Place(*s->body);
        // A collider inside a body has no object of its own, so its world placement is the body's
        // transform times its place in the compound.
        btTransform t = s->body->rb->getWorldTransform() * s->body->compound->getChildTransform(s->childIndex);
        s->shape->getAabb(t, mn, mx);
    } else {
        return Bounds();
    }
    Bounds out;
    out.SetMinMax(FromBt(mn), FromBt(mx));
    return out;
}

}  // namespace eng
