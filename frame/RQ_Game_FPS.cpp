/*
 * Remembers the visibility even when no overlay exists to switch.
 */
#include "frame/RQ_Game_FPS.h"

void RQ_Game_FPS::SetVisible(bool on) {
    isVisible_ = on;
    if (RQ_Game_FPS* f = me.get()) f->object()->SetActive(on);
}

QV_COMPONENT(RQ_Game_FPS);
