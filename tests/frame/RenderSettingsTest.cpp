// The render group: the quality cascade frame by frame, display application, the render values.
#include <gtest/gtest.h>

#include "frame/RQ_DistanceView.h"
#include "frame/SettingsFixture.h"
#include "platform/render/Render.h"
#include "platform/render/Screen.h"

using quorvane::test::SettingsWorld;
using Q = eng::QualitySettings;

namespace {

class RenderSettingsTest : public ::testing::Test {
protected:
    RenderSettingsTest() : render(w.tw.engine().config(), Opt()) {}
    static eng::RenderOptions Opt() {
        eng::RenderOptions o;
        o.backend = eng::RenderBackend::Null;
        o.width = 1280;
        o.height = 720;
        o.visibleWindow = false;
        return o;
    }
    // One settings tick (the scene root runs it once per frame).
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) w.s().Update();
    }
    SettingsWorld w;
    eng::RenderModule render;
};

TEST_F(RenderSettingsTest, ChoosingFantasticCascadesAndRestoresTheLevelThreeFramesLater) {
    auto& r = w.render();
    Tick(5);  // the first display application settles
    int changes = Q::LevelChanges();
    r.distanceView->SetValue("50");
    r.quality->SetValue("Fantastic");
    EXPECT_EQ(Q::GetQualityLevel(), 1);
    EXPECT_EQ(r.anisotropic->GetValue(), "ForceOn");
    EXPECT_EQ(r.ssao->GetValue(), "High");
    EXPECT_TRUE(r.ssao->isEnabled());
    EXPECT_EQ(r.ssao->GetSamples(), 2);
    EXPECT_EQ(r.reflection->GetValue(), "true");
    EXPECT_EQ(r.colorCorrection->CurType(), RQ_SettingsValues::Render::ColorCorrection::Types::High);
    EXPECT_EQ(r.distanceView->val, 0);
    EXPECT_EQ(r.vSync->GetValue(), "false");
    EXPECT_EQ(r.animation->GetValue(), "Normal");
    r.distanceView->SetValue("50");  // a later choice of its own
    EXPECT_FLOAT_EQ(Q::lodBias(), 3.5f);

    for (int frame = 1; frame <= 2; ++frame) {
        Tick();
        EXPECT_EQ(Q::GetQualityLevel(), 1) << frame;
    }
    Tick();
    EXPECT_EQ(Q::GetQualityLevel(), 3);
    EXPECT_EQ(Q::LevelChanges(), changes + 2);
    // The level's own presets are overridden again by the values.
    EXPECT_FLOAT_EQ(Q::lodBias(), 3.5f);
    EXPECT_EQ(Q::anisotropicFiltering(), eng::AnisotropicFiltering::ForceEnable);
    Tick(10);
    EXPECT_EQ(Q::LevelChanges(), changes + 2);  // the countdown acts only once

    r.quality->SetValue("Fantastic");  // the same again: no cascade
    EXPECT_EQ(Q::LevelChanges(), changes + 2);
    EXPECT_EQ(r.distanceView->val, 50);
    r.ToDef(false);  // a reset always cascades
    EXPECT_EQ(Q::LevelChanges(), changes + 3);
    EXPECT_EQ(r.quality->GetValue(), "Good");
    EXPECT_EQ(r.ssao->GetValue(), "Low");
    EXPECT_EQ(r.reflection->GetValue(), "false");
}

TEST_F(RenderSettingsTest, DistanceBiasReachesTheFadedObjects) {
    eng::SceneObject* o = w.tw.world().CreateObject("Lamp");
    auto* d = o->AddComponent<RQ_DistanceView>();
    o->SetActive(false);
    w.render().distanceView->SetValue("100");
    EXPECT_FLOAT_EQ(Q::lodBias(), 5.0f);
    EXPECT_FLOAT_EQ(d->distUse, 30 * 0.5f * 5);
    w.render().distanceView->SetValue("-3");
    EXPECT_FLOAT_EQ(Q::lodBias(), 2.0f);
    EXPECT_FLOAT_EQ(d->distUse, 30);
    EXPECT_FLOAT_EQ(w.render().distanceView->GetAlpha(), 0);
}

TEST_F(RenderSettingsTest, FullScreenAndWindowedFollowTheValue) {
    auto& r = w.render();
    ASSERT_FALSE(eng::Screen::fullScreen());
    Tick();  // first frame: full screen at the monitor's size, the level back 3 frames later
    EXPECT_TRUE(r.isInited);
    EXPECT_TRUE(eng::Screen::fullScreen());
    EXPECT_EQ(Q::GetQualityLevel(), 0);
    Tick(3);
    EXPECT_EQ(Q::GetQualityLevel(), 1);

    r.fullScrean->SetValue("false");  // after having been full screen: 0.75 of the monitor
    EXPECT_FALSE(eng::Screen::fullScreen());
    EXPECT_EQ(eng::Screen::width(), 960);
    EXPECT_EQ(eng::Screen::height(), 540);

    eng::Screen::SetResolution(1000, 600, true);  // full screen not entered through the settings
    r.fullScrean->wasInFullScreen = false;
    r.Apply(false);
    EXPECT_FALSE(eng::Screen::fullScreen());
    EXPECT_EQ(eng::Screen::width(), 1000);
}

TEST_F(RenderSettingsTest, AMonitorChangeCountsDownEightFramesAndBlocksAnother) {
    auto& r = w.render();
    r.activeDisplay->SetValue("2");  // before the first application: stored only
    EXPECT_EQ(r.isNeedChangeScreenIndex, 0);
    EXPECT_EQ(r.activeDisplay->DisplayIndex(), 0);  // clamped to the one display
    Tick(4);
    r.activeDisplay->SetValue("1");
    EXPECT_EQ(r.isNeedChangeScreenIndex, 8);
    EXPECT_EQ(Q::GetQualityLevel(), 0);
    EXPECT_EQ(eng::Prefs::GetInt(Q::kMonitorPrefKey, -1), 0);
    Tick(3);
    r.activeDisplay->SetValue("3");
    EXPECT_EQ(r.activeDisplay->GetValue(), "3");
    EXPECT_EQ(r.isNeedChangeScreenIndex, 5);
    Tick(5);
    EXPECT_EQ(r.isNeedChangeScreenIndex, 0);
}

TEST_F(RenderSettingsTest, ResolutionScaleAndChoiceTexts) {
    auto& r = w.render();
    for (auto [text, alpha] : {std::pair{"0", 0.1f}, std::pair{"-5", 0.1f}, std::pair{"50", 0.5f},
                               std::pair{"250", 1.0f}, std::pair{"abc", 0.1f}}) {
        r.resolution->SetValue(text);
        EXPECT_FLOAT_EQ(RQ_SettingsValues::Render::Resolution::GetAlpha(), alpha) << text;
    }
    r.anisotropic->SetValue("Sometimes");
    EXPECT_EQ(r.anisotropic->GetValue(), "ByTexture");
    r.ssao->SetValue("Ultra");
    EXPECT_EQ(r.ssao->GetValue(), "Medium");
    r.colorCorrection->SetValue("Off");
    EXPECT_FALSE(r.colorCorrection->CurType() == RQ_SettingsValues::Render::ColorCorrection::Types::High);
    r.colorCorrection->SetValue("Vivid");
    EXPECT_EQ(r.colorCorrection->GetValue(), "High");
    r.animation->SetValue("Low");
    EXPECT_EQ(Q::skinWeights(), 0);
    r.textures->SetValue("Quarter");
    EXPECT_EQ(r.textures->GetValue(), "Full Size");
    r.textures->SetValue("Half Size");  // stored; only the iPhone drops mip levels
    EXPECT_EQ(Q::globalTextureMipmapLimit(), 0);
    r.deffered->SetValue("false");
    EXPECT_FALSE(RQ_Settings::isDefferedRendering);
    EXPECT_EQ(r.deffered->GetValue(), "false");
}

}  // namespace
