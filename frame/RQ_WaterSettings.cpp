#include "frame/RQ_WaterSettings.h"

void RQ_WaterSettings::UpQuality() {
    // The water surface effect is kept in its simple mode; without one there is nothing to set.
}

QV_COMPONENT(RQ_WaterSettings);
