/*
 * Publishes the newest instance; a destroyed older one leaves it in place.
 */
#include "vehicles/RQ_Created.h"

QV_COMPONENT(RQ_Created);

void RQ_Created::OnCreate() { me = this; }

void RQ_Created::OnDestroy() {
    if (me.get() == this) me = nullptr;
}
