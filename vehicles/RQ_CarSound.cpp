/*
 * Links the sound to its car: one found from the parent upward, else on its own object.
 */
#include "vehicles/RQ_CarSound.h"

#include "vehicles/RQ_CarControl.h"

void RQ_CarSound::OnStart() {
    eng::Transform* p = transform()->parent();
    RQ_CarControl* c = p ? p->object()->GetComponentInParent<RQ_CarControl>() : nullptr;
    car = c ? c : object()->GetComponent<RQ_CarControl>();
}

QV_COMPONENT(RQ_CarSound);
