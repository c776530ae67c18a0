/*
 * Hands the object's drawn mesh, its filter and its placement to the damage hub's deformer once,
 * at creation; without a hub or a mesh it logs an error and registers nothing.
 */
#include "vehicles/RQ_CarDamageMesh.h"

#include "frame/RQ_Settings.h"
#include "platform/core/Log.h"
#include "platform/render/MeshRenderer.h"
#include "vehicles/RQ_CarDamage.h"

void RQ_CarDamageMesh::OnCreate() {
    // With nothing registered the body keeps its shape, while hits still reach the hub's
    // listeners.
    if (RQ_Settings::isLowMemory()) return;
    RQ_CarDamage* hub = object()->GetComponentInParent<RQ_CarDamage>();
    if (!hub || !hub->damage_meshs) {
        eng::Log::Error("Car error[" + (hub ? hub->object()->name : std::string()) + "] CarDamageMesh awake fail!");
        return;
    }
    eng::MeshFilter* filter = object()->GetComponent<eng::MeshFilter>();
    if (!filter || !filter->sharedMesh()) {
        eng::Log::Error("Fail CarDamageMesh Add Mesh, meshFilter is null, name " + object()->name + " carName " +
                        hub->object()->name);
        return;
    }
    hub->damage_meshs->Add(filter->sharedMesh(), filter, transform(), hub->transform());
}

QV_COMPONENT(RQ_CarDamageMesh);
