#pragma once
// What a wheel or a foot stands on: the object touched and its physic material, with the surface
// data of that material looked up only when the material changes.
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace eng {
class Collider;
class PhysicMaterial;
struct RaycastHit;
}  // namespace eng

class RQ_PhysicMaterialData;

struct Zv_ContactInfo {
    eng::Ref<eng::SceneObject> gameObject;           // the object touched; none when not in contact
    const eng::PhysicMaterial* _curPhMat = nullptr;  // material of the current contact
    eng::Ref<RQ_PhysicMaterialData> _phMatData;      // its surface data, or none
    eng::Plane plane;                                // kept for the owner

    // Write property: a different material is stored and its surface data looked up.
    void SetPhMat(const eng::PhysicMaterial* value);
    const eng::PhysicMaterial* phMat() const { return _curPhMat; }
    RQ_PhysicMaterialData* phMatData() const;
    // Surface data follows the material; setting it directly is a programming error.
    [[noreturn]] void SetPhMatData(RQ_PhysicMaterialData* value);

    bool isInContact() const { return gameObject.get() != nullptr; }
    void Reset();
    void SetHit(const eng::RaycastHit& hit);
    void SetHit(eng::Collider* col);
};
