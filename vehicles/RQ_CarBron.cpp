#include "vehicles/RQ_CarBron.h"

#include "platform/render/MeshRenderer.h"

void RQ_CarBron::DoNotUse() {
    if (eng::MeshRenderer* r = object()->GetComponent<eng::MeshRenderer>()) r->SetEnabled(false);
    SetEnabled(false);
    time_create = 0;
}

QV_COMPONENT(RQ_CarBron);
