// Rigid bodies: the compound, mass and inertia, per-body settings, teleports and kinematic targets.
#include "platform/physics/backend/bullet/BulletWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"

namespace eng {

using detail::BodyState;
using detail::ColliderState;

namespace {

// Bullet's damping is the fraction lost per second, applied as (1 - d)^dt; our drag is the
// fraction lost per second applied per step as (1 - drag * dt).
float DampingFor(float drag, float dt) {
    // Without drag there is nothing to lose, and a zero step would divide by zero below.
    if (drag <= 0 || dt <= 0) return 0;
    float keep = 1.0f - drag * dt;
    // Drag that takes the whole velocity within one step, such as 50 or more at 0.02 s, becomes
    // full damping.
    if (keep <= 0) return 1;
    // Drag 0.5 at 0.02 s keeps 0.99 per step; 0.99^50 is about 0.605, so the damping is about
    // 0.395, and Bullet's 0.605^0.02 gives 0.99 again.
    return Clamp01(1.0f - std::pow(keep, 1.0f / dt));
}

}  // namespace

// Takes the body out of the world, builds its compound, mass and flags anew from the current
// settings and colliders, and adds it back. Joints are removed first because they hold on to the
// rigid body.
void BulletWorld::RebuildBody(BodyState& s) {
    s.dirty = false;
    s.kinSettled = false;
    FlushKinematic(s);
    Body* b = s.b;
    RemoveJointsOf(&s);
    RemoveBodyObject(s);
    for (auto& j : joints_)
        if (j->j && (j->j->object() == b->object() || j->j->connectedBody() == b)) {
            // Joints from either end are marked, those on this object and those connected to it,
            // so that they are built again.
            j->dirty = true;
            jointsDirty_ = true;
        }
    s.children.clear();
    s.otherChildren.clear();
    s.ownChild = false;
    for (auto& c : colliders_)
        if (c->c && c->body == &s && !c->c->isTrigger()) {
            // Children are added to the compound in this same order, so childIndex is also the
            // compound's index. WorldBounds and UpdateChildPoses rely on that.
            c->childIndex = int(s.children.size());
            s.children.push_back(c.get());
            if (c->tr == s.tr) s.ownChild = true;
            else s.otherChildren.push_back(c.get());
        }
    Transform* t = b->transform();
    Vec3 pos = t->position();
    Quat rot = t->rotation();
    // A centre of mass set by hand wins over the computed one. It must be settled before the rigid
    // body is placed, as that transform sits at s.com.
    s.com = b->comSet_ ? b->com_ : b->ComputedCenterOfMass();
    s.compound = std::make_unique<btCompoundShape>(true, int(s.children.size()));
    for (ColliderState* c : s.children) {
        s.compound->addChildShape(ChildTransform(s, *c), c->shape.get());
        c->poseVersion = c->c->transform()->PoseVersion();
    }
    s.ownScaleKnown = detail::EvenChainScale(t, s.ownScale);
    bool empty = s.children.empty();
    btRigidBody* rb = s.rb.get();
    rb->setCollisionShape(empty ? static_cast<btCollisionShape*>(s.emptyShape.get()) : s.compound.get());
    bool kinematic = b->isKinematic();
    // Bullet treats zero mass as immovable, which suits kinematic bodies; the lower limit keeps a
    // dynamic body from falling into that case.
    float mass = kinematic ? 0.0f : std::max(b->mass(), 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (!kinematic) {
        if (empty) {
            // With no colliders there is no shape to work the inertia out from, so it is a plain
            // share of the mass: 2 kg gives 0.2 on each axis.
            float i = 0.1f * mass;
            inertia = {i, i, i};
        } else {
            s.compound->calculateLocalInertia(mass, inertia);
        }
    }
    rb->setMassProps(mass, inertia);
    // Read after setMassProps, which itself sets or clears Bullet's static flag according to the
    // mass.
    int flags = rb->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    else flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
    rb->setCollisionFlags(flags);
    rb->setCenterOfMassTransform(btTransform(ToBt(rot), ToBt(pos + rot * s.com)));
    rb->updateInertiaTensor();
    if (kinematic) {
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    s.rec.layer = b->object()->layer();
    s.rec.dynamic = !kinematic;
    s.rec.empty = empty;
    s.rec.trigger = false;
    AddObject(rb, s.rec);
    s.inWorld = true;
    ApplyBodySettings(s);
    rb->activate(true);
    s.poseVersion = t->PoseVersion();
    s.childPoses = false;
    s.teleported = false;
}

void BulletWorld::ApplyBodySettings(BodyState& s) {
    Body* b = s.b;
    btRigidBody* rb = s.rb.get();
    if (!b) return;
    Place(s);
    s.kinSettled = false;
    if (b->useGravity()) {
        // Bullet's world writes its own gravity into bodies without this flag, so setting zero
        // gravity alone would not last.
        rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        // Bullet turns this acceleration into a force with the mass it has now, so the mass must
        // be set before.
        rb->setGravity(ToBt(gravity_));
    } else {
        rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb->setGravity(btVector3(0, 0, 0));
    }
    float dt = Time::FixedStep() > 0 ? Time::FixedStep() : lastDt_;
    rb->setDamping(DampingFor(b->drag(), dt), DampingFor(b->angularDrag(), dt));
    uint32_t c = b->constraints();
    // A factor of 0 blocks torque about that world axis: freezing X and Z gives (0, 1, 0).
    rb->setAngularFactor(btVector3(c & Body::kFreezeRotationX ? 0.0f : 1.0f, c & Body::kFreezeRotationY ? 0.0f : 1.0f,
                                   c & Body::kFreezeRotationZ ? 0.0f : 1.0f));
    rb->setSleepingThresholds(0.1f, 0.1f);
    if (b->isKinematic() || b->neverSleep()) {
        rb->forceActivationState(DISABLE_DEACTIVATION);
    } else if (rb->getActivationState() == DISABLE_DEACTIVATION) {
        // The ordinary setter refuses to leave DISABLE_DEACTIVATION, so the change is forced, and
        // the idle timer starts from zero. Bodies in other states keep theirs, so a sleeper is not
        // woken here.
        rb->forceActivationState(ACTIVE_TAG);
        rb->setDeactivationTime(0);
    }
}

// Multiplies the scales up the parent chain: 2 under a parent of 0.5 gives 1. The first level with
// unequal axes returns false and leaves scale untouched.
bool detail::EvenChainScale(const Transform* t, float& scale) {
    float f = 1;
    for (; t; t = t->parent()) {
        const Vec3 l = t->localScale();
        if (l.x != l.y || l.y != l.z) return false;
        f *= l.x;
    }
    scale = f;
    return true;
}

namespace {

// Whether two child placements differ by more than rounding (a tenth of a millimetre, or the
// rotation's components by 1e-5).
bool ChildMoved(const btTransform& a, const btTransform& b) {
    constexpr btScalar kPos = 1e-4f, kRot = 1e-5f;
    if ((a.getOrigin() - b.getOrigin()).length2() > kPos * kPos) return true;
    const btQuaternion p = a.getRotation(), q = b.getRotation();
    const btScalar d = std::fabs(p.dot(q));  // q and -q are the same rotation
    return d < 1 - kRot;
}

}  // namespace

void BulletWorld::UpdateChildPoses(BodyState& s, bool bounds) {
    s.childPoses = false;
    if (!s.compound || s.children.empty()) return;
    s.ownScaleKnown = detail::EvenChainScale(s.tr, s.ownScale);
    // A collider's transform also changes whenever its body moves (the collider on the body's own
    // object above all), while its place in the body stays: only a real change of place costs the
    // compound's bounds and the broadphase update.
    bool moved = false;
    for (size_t i = 0; i < s.children.size(); ++i) {
        ColliderState* c = s.children[i];
        // A child whose collider is gone is skipped but keeps its slot, so the later indices still
        // match the compound.
        if (!c->c) continue;
        const btTransform t = ChildTransform(s, *c);
        if (ChildMoved(t, s.compound->getChildTransform(int(i)))) {
            // The false puts off the compound's box, which is recalculated once after the loop
            // instead of for each child.
            s.compound->updateChildTransform(int(i), t, false);
            moved = true;
        }
        c->poseVersion = c->tr->PoseVersion();
    }
    if (!moved) return;
    s.compound->recalculateLocalAabb();
    // The step refreshes the boxes of the simulated world only.
    if (s.inWorld && s.rec.queryOnly) StaleBounds(s);
    else if (s.inWorld && bounds) UpdateSingleAabb(s.rb.get());
}

void BulletWorld::TeleportBody(BodyState& s, const Vec3& pos, const Quat& rot, bool bounds) {
    Place(s);
    btTransform t(ToBt(rot), ToBt(pos + rot * s.com));
    btRigidBody* rb = s.rb.get();
    s.kinSettled = false;
    if (rb->isKinematicObject()) {
        rb->setWorldTransform(t);
        // Bullet derives a kinematic body's velocity from the gap between these two transforms.
        // Setting both makes this a jump without speed that does not fling what it touches.
        rb->setInterpolationWorldTransform(t);
    } else {
        rb->setCenterOfMassTransform(t);
    }
    rb->activate(true);
    if (s.inWorld && s.rec.queryOnly) StaleBounds(s);
    else if (s.inWorld && bounds) UpdateSingleAabb(rb);
}

void BulletWorld::ApplyKinematicTarget(BodyState& s) {
    Place(s);
    // Targets are given for the object's origin, so the turned centre of mass is added: origin (1,
    // 0, 0), com (0, 0.5, 0) and a quarter turn about z put the centre at (0.5, 0, 0).
    btTransform t(ToBt(s.targetRot), ToBt(s.targetPos + s.targetRot * s.com));
    s.kinSettled = false;
    // Unlike in TeleportBody, the interpolation transform stays behind, so the step sees a
    // movement: 0.1 m in 0.02 s counts as 5 m/s.
    s.rb->setWorldTransform(t);
    s.rb->activate(true);
    if (s.inWorld && s.rec.queryOnly) StaleBounds(s);
}

}  // namespace eng
