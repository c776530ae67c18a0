/*
 * Tracks the touched object and its material for ray hits and colliders alike. Both SetHit
 * overloads go through SetPhMat, which searches the surface list only when the material pointer
 * differs.
 */
#include "vehicles/Zv_ContactInfo.h"

#include <stdexcept>

#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "vehicles/RQ_PhysicMaterialData.h"

void Zv_ContactInfo::SetPhMat(const eng::PhysicMaterial* value) {
    // A failed lookup is kept too, so a surface registered later is found only after the material
    // changes.
    if (value == _curPhMat) return;
    _curPhMat = value;
    _phMatData = value ? RQ_PhysicMaterialData::Get(value) : nullptr;
}

RQ_PhysicMaterialData* Zv_ContactInfo::phMatData() const { return _phMatData.get(); }

void Zv_ContactInfo::SetPhMatData(RQ_PhysicMaterialData*) {
    throw std::logic_error("Dont set phMatData directly");
}

void Zv_ContactInfo::Reset() {
    gameObject = nullptr;
    SetPhMat(nullptr);
}

void Zv_ContactInfo::SetHit(const eng::RaycastHit& hit) {
    // A hit without a collider or transform counts as no contact.
    eng::Transform* t = hit.collider ? hit.transform() : nullptr;
    if (!t) {
        Reset();
        return;
    }
    gameObject = t->object();
    SetPhMat(hit.collider->material().get());
}

void Zv_ContactInfo::SetHit(eng::Collider* col) {
    if (!col) {
        Reset();
        return;
    }
    gameObject = col->object();
    SetPhMat(col->material().get());
}
