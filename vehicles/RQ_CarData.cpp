/*
 * Publishes the latest created instance through a static reference, which only that instance
 * clears.
 */
#include "vehicles/RQ_CarData.h"

#include "vehicles/RQ_CarEngine.h"

QV_COMPONENT(RQ_CarData);

void RQ_CarData::OnCreate() { me = this; }

void RQ_CarData::OnDestroy() {
    if (me.get() == this) me = nullptr;
}
