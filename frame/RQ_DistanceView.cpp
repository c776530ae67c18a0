/*
 * Turns dist into the range in use: 30 at bias 1 gives 15, fading from 11.25.
 */
#include "frame/RQ_DistanceView.h"

#include "platform/render/QualitySettings.h"

void RQ_DistanceView::UpLoadBias() {
    distUse = dist * 0.5f * eng::QualitySettings::lodBias();
    distMin = 0.75f * distUse;
    distMinMax = distUse - distMin;
}

QV_COMPONENT(RQ_DistanceView);
