/*
 * Applies the centre of mass at start, where a body must exist or a warning is logged, and again
 * silently on each later enable.
 */
#include "vehicles/RQ_CenterOfMassPosition.h"

#include "platform/core/Log.h"
#include "platform/physics/Body.h"

void RQ_CenterOfMassPosition::Apply(bool warn) {
    if (eng::Body* b = object()->GetComponent<eng::Body>()) b->SetCenterOfMass(CenterOfMass);
    else if (warn) eng::Log::Warning("Not found RigidBody for CenterOfMassPosition script");
}

void RQ_CenterOfMassPosition::OnStart() { Apply(true); }

void RQ_CenterOfMassPosition::OnEnable() {
    if (IsStarted()) Apply(false);
}

QV_COMPONENT(RQ_CenterOfMassPosition);
