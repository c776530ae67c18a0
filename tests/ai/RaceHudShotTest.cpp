// The race HUD drawn on each pane: a two-player race on the small loop, rendered, shows each
// player's place and lap texts over the top-left corner of its own pane.
#include <gtest/gtest.h>

#include <filesystem>

#include "ai/RaceSceneSupport.h"
#include "platform/render/Render.h"
#include "platform/ui/RectTransform.h"

using race_test::LoopOptions;

namespace {

// The HUD's yellow (the place text) among the pixels of a screen rectangle.
int YellowPixels(const std::vector<eng::Color32>& px, int w, int h, eng::Vec3 lo, eng::Vec3 hi) {
    int n = 0;
    for (int y = std::max(0, int(lo.y)); y < std::min(h, int(hi.y)); ++y)
        for (int x = std::max(0, int(lo.x)); x < std::min(w, int(hi.x)); ++x) {
            const eng::Color32 c = px[size_t(y) * size_t(w) + size_t(x)];
            if (c.r > 200 && c.g > 150 && c.b < 90) ++n;
        }
    return n;
}

}  // namespace

TEST(RaceHudShot, EachPaneShowsItsPlayersPlaceAndLap) {
    race_test::RaceScene s({}, 2, eng::test::TestWorld::Renderer::Default);
    if (eng::Render::IsNull()) GTEST_SKIP() << "no GL renderer";
    s.GiveCar(0);
    s.GiveCar(1);
    s.Start();
    s.tw.Step(60, 1.0f / 15);  // the count-down's 4 s in few rendered frames
    std::vector<eng::Color32> px;
    int w = 0, h = 0;
    eng::Render::ReadScreen(px, w, h);
    eng::Render::SaveScreenshot((std::filesystem::path(testing::TempDir()) / "race_hud_2.png").string());
    ASSERT_FALSE(px.empty());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        RQ_RaceUI* hud = s.Player(i)->ui.race.get();
        ASSERT_TRUE(hud);
        eng::Vec3 c[4];
        hud->PosLapsRoot->GetComponent<eng::ui::RectTransform>()->GetWorldCorners(c);
        EXPECT_GT(YellowPixels(px, w, h, c[0], c[2]), 40);
        // Nowhere else in the pane's middle.
        eng::Vec3 pane[4];
        s.Player(i)->rectUI()->GetWorldCorners(pane);
        const eng::Vec3 mid = (pane[0] + pane[2]) * 0.5f;
        EXPECT_EQ(YellowPixels(px, w, h, mid - eng::Vec3(40, 40, 0), mid + eng::Vec3(40, -20, 0)), 0);
    }
}
