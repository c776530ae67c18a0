// Joints: hinge and cone-twist constraints between a body and a connected body or the world.
#include "platform/physics/backend/bullet/BulletWorld.h"

#include <cmath>

namespace eng {

using detail::BodyState;
using detail::JointState;

// ---- joints -------------------------------------------------------------------------------------

void BulletWorld::RemoveJoint(JointState& s) {
    // A parked joint was never added to the dynamics world, so it must be neither removed from it
    // nor taken off solvedJoints_.
    if (s.constraint && s.inWorld && !s.parked && dyn_) {
        dyn_->removeConstraint(s.constraint.get());
        --solvedJoints_;
    }
    s.inWorld = false;
    s.parked = false;
    s.breakable = false;
    s.constraint.reset();
}

void BulletWorld::RemoveJointsOf(BodyState* b) {
    // Joints are dropped but marked dirty, so that they can be built again. Those already out of
    // the world are passed over.
    for (auto& j : joints_)
        if (j->inWorld && (j->a == b || j->b == b)) {
            RemoveJoint(*j);
            j->dirty = true;
            jointsDirty_ = true;
        }
}

void BulletWorld::RebuildJoint(JointState& s) {
    RemoveJoint(s);
    // Cleared before the early returns: a joint that cannot be built now stays out until something
    // marks it dirty again.
    s.dirty = false;
    Joint* j = s.j;
    if (!j || j->broken_) return;
    Body* ba = j->object()->GetComponent<Body>();
    BodyState* a = ba ? ba->state_ : nullptr;
    Body* bb = j->connectedBody();
    BodyState* b = bb ? bb->state_ : nullptr;
    s.a = a;
    s.b = b;
    // A connected body that is set but not in the world blocks the joint; it must not be mistaken
    // for no connected body, which ties the joint to the world.
    if (!a || !a->inWorld || (bb && (!b || !b->inWorld)) || a == b) return;
    // The pivots below are derived from the bodies' Bullet transforms, so both bodies are placed
    // before those are read.
    Place(*a);
    if (b) Place(*b);
    Transform* t = j->transform();
    btVector3 pW = ToBt(t->TransformPoint(j->anchor()));
    Vec3 axisW = t->TransformDirection(j->axis()).Normalized();
    if (axisW.SqrMagnitude() < 1e-8f) axisW = Vec3::Right();
    btTransform wa = a->rb->getCenterOfMassTransform();
    btTransform wb = b ? b->rb->getCenterOfMassTransform() : btTransform::getIdentity();
    std::unique_ptr<btTypedConstraint> c;
    if (auto* h = dynamic_cast<HingeJoint*>(j)) {
        btVector3 pivotA = wa.inverse() * pW;
        // The transpose of a rotation matrix is its inverse, which takes the world axis into the
        // body's frame.
        btVector3 axisA = wa.getBasis().transpose() * ToBt(axisW);
        std::unique_ptr<btHingeConstraint> hc;
        if (b) {
            btVector3 pivotB = wb.inverse() * pW;
            btVector3 axisB = wb.getBasis().transpose() * ToBt(axisW);
            hc = std::make_unique<btHingeConstraint>(*a->rb, *b->rb, pivotA, pivotB, axisA, axisB);
        } else {
            hc = std::make_unique<btHingeConstraint>(*a->rb, pivotA, axisA);
        }
        if (h->useLimits()) hc->setLimit(h->minAngle() * kDeg2Rad, h->maxAngle() * kDeg2Rad);
        c = std::move(hc);
    } else if (auto* ct = dynamic_cast<ConeTwistJoint*>(j)) {
        Vec3 x = axisW;
        Vec3 sw = t->TransformDirection(ct->swingAxis());
        // Removes the part of the swing axis that lies along x: with x (1, 0, 0) and a swing axis
        // of (1, 1, 0), y becomes (0, 1, 0).
        Vec3 y = sw - x * Vec3::Dot(sw, x);
        if (y.SqrMagnitude() < 1e-8f) {
            // A swing axis that is zero or parallel to x leaves nothing, so any perpendicular will
            // do. Up serves unless x is itself nearly vertical, where the cross product would
            // shrink towards zero.
            y = Vec3::Cross(x, std::fabs(x.y) < 0.9f ? Vec3::Up() : Vec3::Right());
        }
        y.Normalize();
        Vec3 z = Vec3::Cross(x, y);
        // The constructor takes rows, so this order makes x, y and z the columns of the frame.
        btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
        btTransform frameW(basis, pW);
        btTransform fa = wa.inverse() * frameW;
        std::unique_ptr<btConeTwistConstraint> cc;
        if (b) cc = std::make_unique<btConeTwistConstraint>(*a->rb, *b->rb, fa, wb.inverse() * frameW);
        else cc = std::make_unique<btConeTwistConstraint>(*a->rb, fa);
        cc->setLimit(ct->swing1() * kDeg2Rad, ct->swing2() * kDeg2Rad, ct->twist() * kDeg2Rad);
        c = std::move(cc);
    } else {
        return;
    }
    // Bullet compares impulses, so the force is multiplied by the step length: 500 newtons at 0.02
    // seconds gives 10. An infinite force leaves Bullet's own threshold in place.
    if (std::isfinite(j->breakForce())) c->setBreakingImpulseThreshold(j->breakForce() * lastDt_);
    // Between two bodies the step does not move (kinematic ones, or one and the world) there is
    // nothing to solve: the solver only takes joints of simulated bodies' islands.
    s.parked = !a->rec.dynamic && (!b || !b->rec.dynamic);
    if (!s.parked) {
        // The second argument turns off collisions between the two linked bodies.
        dyn_->addConstraint(c.get(), true);
        ++solvedJoints_;
    }
    s.breakable = !s.parked && std::isfinite(j->breakForce());
    s.constraint = std::move(c);
    s.inWorld = true;
}

float BulletWorld::HingeAngle(const HingeJoint& j) const {
    const JointState* s = j.state_;
    if (!s || !s->constraint) return 0;
    // The angle is computed from the bodies' transforms, so both are placed first.
    if (s->a) Place(*s->a);
    if (s->b) Place(*s->b);
    return static_cast<btHingeConstraint*>(s->constraint.get())->getHingeAngle() * kRad2Deg;
}

}  // namespace eng
