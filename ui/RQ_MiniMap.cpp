/*
 * Stores the player's input handle for the HUD canvas to use.
 */
#include "ui/RQ_MiniMap.h"

#include "players/RQ_InputControl.h"

void RQ_MiniMap::Init(RQ_InputControl* in) { input = in; }

QV_COMPONENT(RQ_MiniMap);
