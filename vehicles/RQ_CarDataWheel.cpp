/*
 * Lists each started instance in a static vector; destruction also purges dead references.
 */
#include "vehicles/RQ_CarDataWheel.h"

#include <algorithm>

QV_COMPONENT(RQ_CarDataWheel);

void RQ_CarDataWheel::OnStart() { wheels.push_back(this); }

void RQ_CarDataWheel::OnDestroy() {
    std::erase_if(wheels, [this](const eng::Ref<RQ_CarDataWheel>& w) { return w.get() == this || !w; });
}
