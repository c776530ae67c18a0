// Joint components: their settings and, while simulated, the constraint's state.
#include "platform/physics/Joint.h"

#include <cmath>

#include "platform/core/Check.h"
#include "platform/physics/backend/Simulation.h"

namespace eng {

namespace {
Simulation* Sim() { return CurrentSimulation(); }
}  // namespace

void Joint::OnEnable() {
    if (Simulation* s = Sim()) s->Add(*this);
}

void Joint::OnDisable() {
    // A joint that never entered the simulation has nothing to remove.
    if (state_)
        if (Simulation* s = Sim()) s->Remove(*this);
}

void Joint::Changed() {
    // Settings made outside the simulation are only stored.
    if (state_) Sim()->Changed(*this);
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
    // Infinity is the default and has to pass, so this tests for NaN where the other setters ask
    // for a finite value.
    QV_CHECK(!std::isnan(f) && f >= 0, "a break force is 0 or more newtons (infinity: unbreakable)");
    breakForce_ = f;
    Changed();
}

void HingeJoint::SetLimits(bool use, float minDeg, float maxDeg) {
    // All three values are stored before the single Changed call, so the simulation is never told
    // of a half-updated range. The angles are kept even when use is false.
    useLimits_ = use;
    min_ = minDeg;
    max_ = maxDeg;
    Changed();
}

float HingeJoint::angle() const { return state_ ? Sim()->HingeAngle(*this) : 0; }

void ConeTwistJoint::SetSwingAxis(const Vec3& a) {
    swingAxis_ = a;
    Changed();
}

void ConeTwistJoint::SetLimits(float swing1Deg, float swing2Deg, float twistDeg) {
    // As with the hinge, one notification covers all three limits.
    swing1_ = swing1Deg;
    swing2_ = swing2Deg;
    twist_ = twistDeg;
    Changed();
}

}  // namespace eng
