#include "ai/RQ_RaceSettings.h"

#include "platform/core/World.h"
#include "platform/render/Material.h"

void RQ_RaceSettings::OnCreate() {
    if (me.IsLive() && me.get() != this) {
        object()->world()->Destroy(object());
        return;
    }
    me = this;
}

void RQ_RaceSettings::OnDestroy() {
    if (me.get() == this) me = nullptr;
}

QV_COMPONENT(RQ_RaceSettings);
