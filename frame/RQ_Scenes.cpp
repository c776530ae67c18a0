#include "frame/RQ_Scenes.h"

void RQ_Scenes::CheckOnLoad() {
    // No streamed-scene descriptor is registered yet, so no load is needed.
}

QV_COMPONENT(RQ_Scenes);
