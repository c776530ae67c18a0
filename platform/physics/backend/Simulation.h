#pragma once
#ifndef QV_BACKEND_ACCESS
#error "A backend header of the platform layer: include the facility's header instead"
#endif
// What the physics layer asks of its simulation. Bodies, colliders and joints keep their own
// settings and talk to this while they take part (between OnEnable and OnDisable); the static
// queries go through it too. The Bullet backend implements it.
#include <cstdint>
#include <memory>
#include <span>

#include "platform/physics/ContactTracker.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastFiltered.h"

namespace eng {

class HingeJoint;
class Joint;
class World;

class Simulation : public ContactWorld {
public:
    ~Simulation() override = default;

    // Membership. A changed piece is rebuilt before the next query or step.
    virtual void Add(Body& b) = 0;
    virtual void Remove(Body& b) = 0;
    virtual void Changed(Body& b) = 0;
    virtual void Add(Collider& c) = 0;
    virtual void Remove(Collider& c) = 0;
    virtual void Changed(Collider& c) = 0;
    virtual void Add(Joint& j) = 0;
    virtual void Remove(Joint& j) = 0;
    virtual void Changed(Joint& j) = 0;

    // Structural changes into the simulation now; moved transforms too.
    virtual void SyncStructure() = 0;
    virtual void SyncPoses() = 0;
    // One step; the pairs touching after it are in TouchingPairs() until the next.
    virtual void Step(float dt) = 0;
    virtual int64_t Steps() const = 0;
    virtual std::span<const TouchingPair> TouchingPairs() const = 0;
    virtual Vec3 Gravity() const = 0;
    virtual void SetGravity(const Vec3& g) = 0;

    // Queries (triggers: whether trigger colliders are reported).
    virtual bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t mask, bool triggers) = 0;
    virtual int RaycastAll(const Ray& ray, std::span<RaycastHit> hits, float maxDistance, uint32_t mask,
                           bool triggers) = 0;
    virtual int OverlapSphere(const Vec3& c, float r, std::span<Collider*> out, uint32_t mask, bool triggers) = 0;
    virtual bool RaycastFiltered(const Ray& ray, RaycastHit& hit, float maxDistance, const Body* skipBody,
                                 const RayHitFilter& filter) = 0;
    virtual void RaycastFilteredGroup(std::span<GroupRay> rays, const Body* skipBody, const RayHitFilter& filter) = 0;

    // A simulated body's motion (world axes).
    virtual void ApplySettings(Body& b) = 0;  // drag, gravity, rotation constraints, sleeping
    // The centre of mass the simulation uses, in the object's axes; false while the body waits
    // to be rebuilt.
    virtual bool CurrentCenterOfMass(const Body& b, Vec3& local) const = 0;
    virtual Vec3 Velocity(const Body& b) const = 0;
    virtual void SetVelocity(Body& b, const Vec3& v) = 0;
    virtual Vec3 AngularVelocity(const Body& b) const = 0;
    virtual void SetAngularVelocity(Body& b, const Vec3& w) = 0;
    virtual Vec3 PointVelocity(const Body& b, const Vec3& p) const = 0;
    // The pose as the simulation has it; false when the body is not in the simulation's world.
    virtual bool Pose(const Body& b, Vec3& position, Quat& rotation) const = 0;
    // Kinematic bodies: where they move during the next step.
    virtual void MoveKinematic(Body& b, const Vec3* position, const Quat* rotation) = 0;
    virtual void Sleep(Body& b) = 0;
    virtual void WakeUp(Body& b) = 0;
    virtual bool IsSleeping(const Body& b) const = 0;
    virtual void AddForce(Body& b, const Vec3& f, ForceMode mode) = 0;
    virtual void AddTorque(Body& b, const Vec3& t, ForceMode mode) = 0;
    virtual void AddForceAtPosition(Body& b, const Vec3& f, const Vec3& p, ForceMode mode) = 0;

    // Colliders.
    virtual Body* AttachedBody(const Collider& c) = 0;
    virtual Bounds WorldBounds(const Collider& c) = 0;

    // Joints.
    virtual float HingeAngle(const HingeJoint& j) const = 0;
};

// The current physics module's simulation (null without one).
inline Simulation* CurrentSimulation() {
    PhysicsModule* m = PhysicsModule::Current();
    return m ? &m->simulation() : nullptr;
}

// The simulation of the world on Bullet. Colliders leaving it are forgotten by contacts.
std::unique_ptr<Simulation> MakeSimulation(World* world, ContactTracker& contacts);

}  // namespace eng
