#pragma once
// A rigid body: the colliders of its object and of its children (down to the next body) form one
// compound shape that moves with it.
#include <cstdint>

#include "platform/core/Object.h"
#include "platform/physics/Physics.h"

namespace eng {

namespace detail {
struct BodyState;
}

class Body : public Component {
public:
    // Rotation axes (world axes) that the simulation may not turn the body about.
    enum Constraint : uint32_t {
        kFreezeRotationX = 1u << 0,
        kFreezeRotationY = 1u << 1,
        kFreezeRotationZ = 1u << 2,
        kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    };

    static void Describe(Fields& f) {
        Component::Describe(f);
        // Masses beyond a million kilograms overflow the forces the game computes from them.
        f.Add("mass", &Body::mass_).Range(FloatRange::Above(0, 1e6f), 1);
        f.Add("drag", &Body::drag_).Range(FloatRange::AtLeast(0), 0);
        f.Add("angularDrag", &Body::angularDrag_).Range(FloatRange::AtLeast(0), 0.05f);
        f.Add("useGravity", &Body::useGravity_);
        f.Add("isKinematic", &Body::isKinematic_);
        f.Add("neverSleep", &Body::neverSleep_);
        f.Add("constraints", &Body::constraints_);
    }

    void OnEnable() override;
    void OnDisable() override;

    float mass() const { return mass_; }
    void SetMass(float m);
    // Linear and angular drag: the fraction of speed lost per second (0: none).
    float drag() const { return drag_; }
    void SetDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool on);
    // A kinematic body is moved by its transform (or MovePosition) and pushes dynamic bodies.
    bool isKinematic() const { return isKinematic_; }
    void SetKinematic(bool on);
    bool neverSleep() const { return neverSleep_; }
    void SetNeverSleep(bool on);
    uint32_t constraints() const { return uint32_t(constraints_); }
    void SetConstraints(uint32_t c);

    // Centre of mass in the object's local axes: the colliders' volume-weighted centre unless set.
    Vec3 centerOfMass() const;
    void SetCenterOfMass(const Vec3& local);
    void ResetCenterOfMass();
    Vec3 worldCenterOfMass() const;

    // World axes; angular velocity in radians per second.
    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void SetAngularVelocity(const Vec3& w);
    // The same in the body's own axes (rotation only).
    Vec3 LocalVelocity() const;
    Vec3 LocalAngularVelocity() const;
    void SetLocalVelocity(const Vec3& v);
    void SetLocalAngularVelocity(const Vec3& w);
    // Velocity of the world point p riding on the body.
    Vec3 GetPointVelocity(const Vec3& p) const;

    // Pose of the body's object as the simulation has it.
    Vec3 position() const;
    Quat rotation() const;
    // Kinematic bodies move there during the next step (pushing what they meet); others teleport.
    void MovePosition(const Vec3& p);
    void MoveRotation(const Quat& q);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
    // A push away from centre: force x (1 - distance / radius) at the body's centre of mass,
    // directed from a point upwardsModifier below centre; nothing beyond the radius. A radius of
    // 0 or less gives the full force at any distance. The distance is measured from centre.
    void AddExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    bool IsSimulated() const { return state_ != nullptr; }

private:
    friend class BulletWorld;
    float mass_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool neverSleep_ = false;
    int constraints_ = 0;
    bool comSet_ = false;
    Vec3 com_;
    // Kept while the body is outside the simulation.
    Vec3 velocity_;
    Vec3 angularVelocity_;
    detail::BodyState* state_ = nullptr;
};

}  // namespace eng
