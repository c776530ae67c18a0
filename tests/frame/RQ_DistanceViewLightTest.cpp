// Distance-faded lights: full near the first player's camera, fading over the last quarter of the
// view distance, off beyond it, off whenever forbidden or outside the deferred path.
#include <gtest/gtest.h>

#include "frame/RQ_DistanceViewLight.h"
#include "frame/RQ_Game_Camera.h"
#include "frame/RQ_Settings.h"
#include "platform/render/Light.h"
#include "support/TestWorld.h"

using eng::Vec3;

TEST(RQ_DistanceViewLight, FadesOverTheLastQuarterOfItsDistanceAndIsOffBeyond) {
    eng::test::TestWorld tw;
    eng::SceneObject* o = tw.world().CreateObject("Lamp");
    auto* light = o->AddComponent<eng::Light>();
    light->intensity = 2;
    auto* d = o->AddComponent<RQ_DistanceViewLight>();
    // 40 m of view, full up to 30 m (whatever the level-of-detail bias makes of its nominal one).
    d->distUse = 40;
    d->distMin = 30;
    d->distMinMax = 10;
    struct Case {
        float dist;
        bool on;
        float intensity;
    };
    for (Case c : {Case{10, true, 2}, Case{29.9f, true, 2}, Case{35, true, 1}, Case{40, true, 0}, Case{41, false, 0}}) {
        RQ_Game_Camera::firstCamPos = {c.dist, 0, 0};
        tw.Step();
        EXPECT_EQ(light->enabled(), c.on) << c.dist;
        if (c.on) EXPECT_NEAR(light->intensity, c.intensity, 1e-4f) << c.dist;
    }
    RQ_Game_Camera::firstCamPos = {};
    d->SetCanEnabled(false);
    tw.Step();
    EXPECT_FALSE(light->enabled()) << "forbidden";
    d->SetCanEnabled(true);
    RQ_Settings::isActualDefferedRendering = false;
    tw.Step();
    EXPECT_FALSE(light->enabled()) << "forward path";
    RQ_Settings::isActualDefferedRendering = true;
    tw.Step();
    EXPECT_TRUE(light->enabled());
    tw.world().Destroy(d);
    light->SetEnabled(false);
    tw.Step();
    EXPECT_TRUE(light->enabled()) << "on again when the fader goes";
}
