/*
 * Asks the engine on each call, so neither value is cached between calls.
 */
#include "library/RQ_Consts.h"

#include "platform/core/App.h"
#include "platform/core/Time.h"

bool RQ_Consts::accesToHidden() { return eng::App::IsDevelopmentBuild() || eng::App::IsEditor(); }

float RQ_Consts::fixedDeltaTimeAlphaOf60() { return eng::Time::FixedStep() / 0.016666668f; }
