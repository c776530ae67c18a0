/*
 * Switches the light by its distance from the first camera on each update and scales it from the
 * intensity saved at start.
 */
#include "frame/RQ_DistanceViewLight.h"

#include "frame/RQ_Game_Camera.h"
#include "frame/RQ_Settings.h"
#include "platform/render/Light.h"

void RQ_DistanceViewLight::OnStart() {
    useLight = object()->GetComponent<eng::Light>();
    if (eng::Light* l = useLight.get()) intensity = l->intensity;
}

void RQ_DistanceViewLight::OnUpdate() {
    eng::Light* l = useLight.get();
    if (!l) return;
    if (RQ_Settings::isActualDefferedRendering) {
        const float d = canEnabled() ? RQ_Game_Camera::GetMinDist(transform()->position()) : 999999.0f;
        if (d <= distUse) {
            if (!l->enabled()) l->SetEnabled(true);
            // With distMin 11.25 and a band of 3.75, a distance of 13.125 gives half intensity; an
            // empty band skips the division.
            l->intensity = d < distMin || distMinMax <= 0 ? intensity : intensity * (1 - (d - distMin) / distMinMax);
            return;
        }
    }
    if (l->enabled()) l->SetEnabled(false);
}

void RQ_DistanceViewLight::OnDestroy() {
    if (eng::Light* l = useLight.get()) l->SetEnabled(true);
}

QV_COMPONENT(RQ_DistanceViewLight);
