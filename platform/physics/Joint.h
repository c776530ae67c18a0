#pragma once
// Joints between the body on the joint's object and a connected body (or the world when none).
// A joint whose constraint force exceeds breakForce (newtons) breaks: it stops acting and its
// component is destroyed.
#include <cstdint>

#include "platform/core/Object.h"
#include "platform/physics/Body.h"
#include "platform/physics/Physics.h"

namespace eng {

namespace detail {
struct JointState;
}

class Joint : public Component {
public:
    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("connectedBody", &Joint::connectedBody_);
        f.Add("anchor", &Joint::anchor_);
        f.Add("axis", &Joint::axis_);
        f.Add("breakForce", &Joint::breakForce_);
    }

    void OnEnable() override;
    void OnDisable() override;

    Body* connectedBody() const { return connectedBody_.get(); }
    void SetConnectedBody(Body* b);
    // Anchor point and main axis in the joint object's local axes.
    Vec3 anchor() const { return anchor_; }
    void SetAnchor(const Vec3& a);
    Vec3 axis() const { return axis_; }
    void SetAxis(const Vec3& a);
    float breakForce() const { return breakForce_; }
    void SetBreakForce(float f);
    bool IsBroken() const { return broken_; }
    bool IsSimulated() const { return state_ != nullptr; }

protected:
    void Changed();

private:
    friend class BulletWorld;
    Ref<Body> connectedBody_;
    Vec3 anchor_;
    Vec3 axis_{1, 0, 0};
    float breakForce_ = kInfinity;
    bool broken_ = false;

protected:
    detail::JointState* state_ = nullptr;
};

// Turns about the axis only, optionally between two angles (degrees).
class HingeJoint : public Joint {
public:
    static void Describe(Fields& f) {
        Joint::Describe(f);
        f.Add("useLimits", &HingeJoint::useLimits_);
        f.Add("minAngle", &HingeJoint::min_);
        f.Add("maxAngle", &HingeJoint::max_);
    }
    bool useLimits() const { return useLimits_; }
    float minAngle() const { return min_; }
    float maxAngle() const { return max_; }
    void SetLimits(bool use, float minDeg, float maxDeg);
    // Current angle in degrees (0 when not simulated).
    float angle() const;

private:
    bool useLimits_ = false;
    float min_ = 0, max_ = 0;
};

// A ball joint whose twist about the axis and swing away from it are limited (degrees): the
// joint of a ragdoll's limbs.
class ConeTwistJoint : public Joint {
public:
    static void Describe(Fields& f) {
        Joint::Describe(f);
        f.Add("swingAxis", &ConeTwistJoint::swingAxis_);
        f.Add("swing1", &ConeTwistJoint::swing1_);
        f.Add("swing2", &ConeTwistJoint::swing2_);
        f.Add("twist", &ConeTwistJoint::twist_);
    }
    Vec3 swingAxis() const { return swingAxis_; }
    void SetSwingAxis(const Vec3& a);
    void SetLimits(float swing1Deg, float swing2Deg, float twistDeg);
    float swing1() const { return swing1_; }
    float swing2() const { return swing2_; }
    float twist() const { return twist_; }

private:
    Vec3 swingAxis_{0, 1, 0};
    float swing1_ = 45, swing2_ = 45, twist_ = 20;
};

}  // namespace eng
