#include "frame/RQ_WaterSettings.h"

void RQ_WaterSettings::OnCreate() {
    me = this;
    y = transform()->position().y;
    fallDown = y - 2;
    UpQuality();
}

void RQ_WaterSettings::OnDestroy() {
    if (me.get() != this) return;
    me = nullptr;
    y = kNoWaterY;
    fallDown = kNoWaterY - 2;
}

void RQ_WaterSettings::UpQuality() {
    // The water surface effect is kept in its simple mode; without one there is nothing to set.
}

QV_COMPONENT(RQ_WaterSettings);
