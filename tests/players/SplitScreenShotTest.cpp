// Headless screenshots of the split screen: one player shows one pane over the whole screen, four
// players show four panes, each with its own picture of the test ground (sky above, ground below
// the horizon of its own pane).
#include <gtest/gtest.h>

#include <filesystem>

#include "frame/Quorvane.h"
#include "frame/RQ_Settings.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Render.h"
#include "platform/render/Screen.h"
#include "platform/ui/UiModule.h"
#include "players/RQ_SplitScreen.h"
#include "support/TestWorld.h"

namespace {

struct Shot {
    std::vector<eng::Color32> px;
    int w = 0, h = 0;
    eng::Color32 At(float u, float v) const {  // u, v in 0..1 from the bottom-left
        int x = std::clamp(int(u * float(w)), 0, w - 1);
        int y = std::clamp(int(v * float(h)), 0, h - 1);
        return px[size_t(y) * size_t(w) + size_t(x)];
    }
};

bool IsSky(eng::Color32 c) { return c.b > c.g && c.b > c.r && c.b > 100; }
bool IsGround(eng::Color32 c) { return c.g > c.b && c.g > c.r; }

Shot TakeShot(int players, const std::string& file) {
    eng::test::TestWorld tw;
    eng::Layers::Load(eng::App::ContentDir() + "/layers.xml");
    // Only the picture's facilities, taken out again before the world goes.
    auto render = std::make_unique<eng::RenderModule>(tw.engine().config());
    auto ui = std::make_unique<eng::ui::UiModule>(tw.engine().config());
    tw.engine().AddModule(render.get());
    tw.engine().AddModule(ui.get());
    struct Remove {
        eng::test::TestWorld& tw;
        std::unique_ptr<eng::RenderModule>& r;
        std::unique_ptr<eng::ui::UiModule>& u;
        ~Remove() {
            for (eng::SceneObject* o : tw.world().RootObjects()) tw.world().DestroyImmediate(o);
            tw.engine().RemoveModule(u.get());
            tw.engine().RemoveModule(r.get());
            u.reset();
            r.reset();
        }
    } remove{tw, render, ui};
    Shot shot;
    if (render->IsNull()) return shot;
    eng::World& w = tw.world();
    eng::Content::LoadScene(w, "TestGround", 1);
    w.CreateObject("Settings")->AddComponent<RQ_Settings>();
    Quorvane* root = w.CreateObject("Quorvane")->AddComponent<Quorvane>();
    root->game.useCameraFrom = eng::Content::Template(w, "PlayerCamera")->GetComponent<eng::Camera>();
    RQ_SplitScreen* split = w.CreateObject("SplitScreen")->AddComponent<RQ_SplitScreen>();
    split->SplitScreenUI = eng::Content::Template(w, "SplitScreenUI");
    // Every holder starts at the default pose: 2 m up, looking along +z, clear of the walls.
    RQ_SplitScreen::defCamTr.Reset();
    RQ_SplitScreen::defCamTr.pos = {50, 2, -60};
    split->Init();
    split->SetCount(players);
    tw.Step(3);
    eng::Render::ReadScreen(shot.px, shot.w, shot.h);
    eng::Render::SaveScreenshot((std::filesystem::path(testing::TempDir()) / file).string());
    return shot;
}

}  // namespace

TEST(SplitScreenShot, OnePlayerOnePaneFourPlayersFourPanes) {
    Shot one = TakeShot(1, "split_1.png");
    if (one.px.empty()) GTEST_SKIP() << "no GL renderer";
    Shot four = TakeShot(4, "split_4.png");
    ASSERT_FALSE(four.px.empty());

    // One pane: its horizon in the middle of the screen.
    EXPECT_TRUE(IsSky(one.At(0.5f, 0.8f)));
    EXPECT_TRUE(IsGround(one.At(0.5f, 0.2f)));
    EXPECT_TRUE(IsSky(one.At(0.25f, 0.6f)));

    // Four panes: each quadrant has its own horizon in its own middle.
    const float cx[] = {0.25f, 0.75f, 0.25f, 0.75f};
    const float cy[] = {0.75f, 0.75f, 0.25f, 0.25f};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("pane " + std::to_string(i));
        EXPECT_TRUE(IsSky(four.At(cx[i], cy[i] + 0.15f)));
        EXPECT_TRUE(IsGround(four.At(cx[i], cy[i] - 0.15f)));
    }
    // Just below the top panes' horizon the single view still shows sky: the layouts differ.
    EXPECT_TRUE(IsGround(four.At(0.25f, 0.6f)));
}
