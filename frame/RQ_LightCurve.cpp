/*
 * Starting the flash just sets the flag that isPlaying reports.
 */
#include "frame/RQ_LightCurve.h"

QV_COMPONENT(RQ_LightCurve);

void RQ_LightCurve::Play() { playing_ = true; }
