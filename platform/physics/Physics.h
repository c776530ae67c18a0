#pragma once
// The rigid-body world: queries, contact records and the physics module that steps the world.
//
// Units are metres, kilograms and seconds. One world per run; it is stepped once per engine fixed
// step (1/60 s by default) with one simulation substep, after every component's OnFixedStep.
// After the step, contact and trigger notifications go out in a reproducible order (by collider
// pair, in registration order), to the components of each collider's object and, when the
// collider belongs to a body on another object, to the components of the body's object.
//
// Moved transforms reach the physics world at the next step (or at SyncTransforms); colliders
// added, removed, enabled, disabled or reshaped reach it before the next query or step.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace eng {

class Body;
class Collider;
class PhysicMaterial;
class SceneObject;
class Transform;

// How AddForce and its relatives change a body's motion.
//   Force:          newtons, applied over the coming step (dv = F / m * dt)
//   Acceleration:   m/s^2 over the coming step, whatever the mass (dv = a * dt)
//   Impulse:        newton-seconds, at once (dv = J / m)
//   VelocityChange: m/s, at once, whatever the mass (dv = v)
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
QV_ENUM_NAMES(ForceMode, "Force", "Acceleration", "Impulse", "VelocityChange")

// Whether a query reports trigger colliders: Physics::queriesHitTriggers, never, or always.
enum class QueryTriggers { UseGlobal, Ignore, Collide };

struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    Collider* collider = nullptr;
    Body* body = nullptr;           // the body the collider belongs to (null for a static one)
    int layer = 0;                  // layer of the collider's object
    bool isTrigger = false;
    const PhysicMaterial* material = nullptr;  // null: the default material
    int triangleIndex = -1;         // mesh colliders only
    // The body's transform when the collider belongs to a body, else the collider's own.
    Transform* transform() const;
};

struct ContactPoint {
    Vec3 point;
    Vec3 normal;            // points from the other collider toward this one
    float separation = 0;   // negative when penetrating
    float impulse = 0;      // normal impulse the solver applied this step (N s)
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// A contact notification, seen from one side of a collider pair.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    Body* body = nullptr;              // the body of the other collider (null when static)
    Collider* thisCollider = nullptr;
    Body* thisBody = nullptr;
    // Velocity of the other body minus the velocity of this one (linear, m/s), both read before
    // the solver ran in this step. Static colliders count as still.
    Vec3 relativeVelocity;
    Vec3 impulse;                      // total impulse the solver applied to this side this step
    std::vector<ContactPoint> contacts;  // empty on exit

    int contactCount() const { return int(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts[size_t(i)]; }
    // The other side's object: the body's object when there is a body, else the collider's.
    SceneObject* object() const;
    Transform* transform() const;
};

class Physics {
public:
    static constexpr uint32_t kAllLayers = 0xffffffffu;
    static constexpr int kDefaultBufferSize = 256;

    // Whether queries with QueryTriggers::UseGlobal report triggers (true by default).
    static inline bool queriesHitTriggers = true;

    // The nearest hit within maxDistance; hit is written only when something is hit.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseGlobal);
    static bool Raycast(const Ray& ray, float maxDistance = kInfinity, uint32_t layerMask = kAllLayers,
                        QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Every collider the ray meets within maxDistance (each once, at its nearest point), in the
    // physics engine's order (not sorted), into the caller's buffer. Returns the number written;
    // hits beyond the buffer's size are not reported. Allocates nothing.
    static int RaycastAll(const Ray& ray, std::span<RaycastHit> hits, float maxDistance = kInfinity,
                          uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Colliders touching or inside the sphere, each once, into the caller's buffer.
    static int OverlapSphere(const Vec3& centre, float radius, std::span<Collider*> out,
                             uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseGlobal);

    static Vec3 gravity();
    static void SetGravity(const Vec3& g);
    // Pushes moved transforms into the physics world now.
    static void SyncTransforms();
    // True while a physics module exists.
    static bool Available();
};

class BulletWorld;
class ContactTracker;

// The engine module that owns the physics world. Create it after the engine (it attaches to the
// current world) and free it before the world.
class PhysicsModule : public EngineModule {
public:
    explicit PhysicsModule(const EngineConfig& config = {});
    ~PhysicsModule() override;
    // One simulation step and its notifications (the fixed-step phase).
    void FixedStep(float dt);

    static PhysicsModule* Current() { return current_; }
    BulletWorld& backend() { return *impl_; }
    // Number of simulation steps taken so far.
    int64_t Steps() const;

private:
    static inline PhysicsModule* current_ = nullptr;
    std::unique_ptr<ContactTracker> contacts_;
    std::unique_ptr<BulletWorld> impl_;
};

}  // namespace eng
