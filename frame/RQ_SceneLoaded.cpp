/*
 * Hands a marker's start object to Quorvane; an empty one changes nothing.
 */
#include "frame/RQ_SceneLoaded.h"

#include "frame/Quorvane.h"
#include "players/RQ_Control.h"

void RQ_SceneLoaded::OnCreate() {
    if (RQ_Control* start = makeCurrent.get()) Quorvane::g_createControlFrom = start;
}

QV_COMPONENT(RQ_SceneLoaded);
