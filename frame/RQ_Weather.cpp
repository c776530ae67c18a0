#include "frame/RQ_Weather.h"

void RQ_Weather::RandomIfNeed() {
    // No presets are registered, so nothing changes.
}

QV_COMPONENT(RQ_Weather);
