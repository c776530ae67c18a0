// Records of the physics layer and component registration (no simulation code here).
#include "platform/physics/Physics.h"

#include <atomic>

#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"

namespace eng {

// Registers the physics components and holds the small shared rules of the records: numbering
// materials, blending two surface values, and finding what a hit or contact refers to. Both
// records look at the body first and the collider second, and give null when neither is set.
QV_COMPONENT(Body);
QV_COMPONENT(BoxCollider);
QV_COMPONENT(SphereCollider);
QV_COMPONENT(CapsuleCollider);
QV_COMPONENT(MeshCollider);
QV_COMPONENT(HingeJoint);
QV_COMPONENT(ConeTwistJoint);

namespace {
// Counts up from 1; the atomic counter keeps ids distinct when materials are made on several
// threads.
uint32_t NextMaterialId() {
    static std::atomic<uint32_t> next{1};
    return next++;
}
}  // namespace

PhysicMaterial::PhysicMaterial() : id_(NextMaterialId()) {}
PhysicMaterial::PhysicMaterial(std::string n, float friction, float bounce)
    : name(std::move(n)), dynamicFriction(friction), staticFriction(friction), bounciness(bounce),
      id_(NextMaterialId()) {}

// The larger enumerator wins, so the declaration order of CombineMode is the priority order. For
// 0.2 and 0.6, Average gives 0.4, Minimum 0.2, Multiply 0.12 and Maximum 0.6.
float PhysicMaterial::Combine(float a, CombineMode ma, float b, CombineMode mb) {
    CombineMode m = ma > mb ? ma : mb;
    switch (m) {
        case CombineMode::Average: return (a + b) * 0.5f;
        case CombineMode::Minimum: return a < b ? a : b;
        case CombineMode::Multiply: return a * b;
        case CombineMode::Maximum: return a > b ? a : b;
    }
    return (a + b) * 0.5f;
}

Transform* RaycastHit::transform() const {
    if (body) return body->transform();
    return collider ? collider->transform() : nullptr;
}

SceneObject* Collision::object() const {
    if (body) return body->object();
    return collider ? collider->object() : nullptr;
}

Transform* Collision::transform() const {
    SceneObject* o = object();
    return o ? o->transform() : nullptr;
}

}  // namespace eng
