// The animation demo as the game shows it (`quorvane --scene AnimationDemo`): every person of the
// scene is drawn where the player's camera sees them. The headless screenshot is compared with
// one of the same moment with the people taken away: each person's chest is where it changed.
#include <gtest/gtest.h>

#include <filesystem>

#include "frame/RQ_Game_Camera.h"
#include "platform/animation/Animator.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Image.h"
#include "platform/render/Render.h"
#include "platform/render/Texture.h"
#include "players/RQ_InputControl.h"
#include "players/RQ_SplitScreen.h"
#include "support/TestWorld.h"

using namespace eng;

namespace {

struct Picture {
    std::vector<Color32> px;
    int w = 0, h = 0;
    Color32 At(int x, int y) const {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return px[size_t(y) * size_t(w) + size_t(x)];
    }
};

Picture Shot(const std::string& file) {
    Picture p;
    std::string path = (std::filesystem::path(testing::TempDir()) / file).string();
    EXPECT_TRUE(Render::SaveScreenshot(path));
    EXPECT_TRUE(Image::LoadPng(path, p.w, p.h, p.px));
    return p;
}

TEST(AnimationDemoShot, EveryPersonIsDrawnWhereThePlayersCameraSeesThem) {
    RQ_Game_Camera::firstCam = nullptr;
    test::TestWorld tw(true);
    if (Render::IsNull()) GTEST_SKIP() << "no GL renderer";
    Layers::Load(App::ContentDir() + "/layers.xml");
    World& w = tw.world();
    LogCapture log;
    Content::LoadScene(w, "Main", 0);
    Content::LoadScene(w, "AnimationDemo", 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    tw.Step(90);  // a second and a half: everyone mid-stride, the faller in the air

    RQ_InputControl* player = RQ_SplitScreen::GetUserInputByIndex(0);
    ASSERT_TRUE(player);
    Camera* cam = player->viewCamera.get();
    ASSERT_TRUE(cam);
    std::vector<Animator*> people;
    for (Animator* a : w.FindObjectsOfType<Animator>())
        if (a->object()->GetComponent<Skeleton>()) people.push_back(a);
    ASSERT_EQ(people.size(), 10u) << "three idling, three walking, two running, one sitting, one falling";
    for (Animator* a : people) EXPECT_GT(a->evaluations(), 80) << PathOf(a->object()) << " is animated";

    Picture with = Shot("animation_demo.png");
    // Where each chest is on the screen now (the pane's picture covers the screen).
    std::vector<Vec3> at;
    for (Animator* a : people) at.push_back(cam->WorldToViewportPoint(a->GetBoneTransform(HumanBone::Chest)->position()));
    for (Animator* a : people) a->object()->SetActive(false);
    // The same moment without them: the turning rings and the drop do not move the ground.
    tw.Step(1);
    Picture without = Shot("animation_demo_empty.png");

    for (size_t i = 0; i < people.size(); ++i) {
        SCOPED_TRACE(PathOf(people[i]->object()));
        Vec3 v = at[i];
        ASSERT_GT(v.z, 0) << "in front of the camera";
        ASSERT_TRUE(v.x > 0.02f && v.x < 0.98f && v.y > 0.02f && v.y < 0.98f) << "in the picture: " << v.x << " " << v.y;
        int cx = int(v.x * float(with.w)), cy = int(v.y * float(with.h)), changed = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                Color32 a = with.At(cx + dx, cy + dy), b = without.At(cx + dx, cy + dy);
                int d = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
                changed += d > 45;
            }
        EXPECT_GE(changed, 12) << "the body's colours at its chest (" << cx << ", " << cy << ")";
    }
}

}  // namespace
