// A person drawn by the GL renderer in two poses: standing with the arms down, then holding a
// pistol with the right arm out in front. The picture changes where the arm went, and so does
// its shadow on the ground.
#include <gtest/gtest.h>

#include "platform/animation/AnimationModule.h"
#include "platform/animation/Animator.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/render/RenderTestSupport.h"

using namespace eng;
using test::Luma;
using test::RenderWorld;

namespace {

class PersonRender : public ::testing::TestWithParam<RenderingPath> {};

TEST_P(PersonRender, TheRaisedArmAndItsShadowAreDrawnWhereTheyWent) {
    Layers::Load(App::ContentDir() + "/layers.xml");
    RenderWorld rw(RenderBackend::Gl, 320, 240);
    SKIP_WITHOUT_GL(rw);
    // The render world's engine runs the animation pass too.
    AnimationModule anim;
    struct Hook {
        Engine& e;
        AnimationModule& m;
        ~Hook() { e.RemoveModule(&m); }
    } hook{*Engine::Current(), anim};
    Engine::Current()->AddModule(&anim);

    RenderSettings::ambientLight = Color(0.25f, 0.25f, 0.25f, 1);
    Light* sun = rw.world().CreateObject("Sun")->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->shadows = LightShadows::Hard;
    sun->transform()->SetEulerAngles({90, 0, 0});  // straight down
    rw.AddMesh("Ground", MeshGen::Plane(10, 10, 1, 1), RenderWorld::Flat("Standard", Color::White()));
    // Seen from its right side, the person facing +z.
    Camera* cam = rw.AddClearCamera("Cam", {2.6f, 1.3f, 0.3f}, {0, 1.0f, 0.3f}, Color(0.1f, 0.1f, 0.4f, 1));
    cam->renderingPath = GetParam();
    cam->farClipPlane = 12;  // the sun's shadow map then covers a few metres: sharp enough for an arm
    SceneObject* p = rw.world().Clone(Content::Template(rw.world(), "Person"));
    Animator* a = p->GetComponent<Animator>();
    auto shoot = [&](const char* file) {
        rw.Step(20);
        Render::SaveScreenshot(::testing::TempDir() + file);
        auto at = [&](Vec3 w) {
            Vec3 s = cam->WorldToScreenPoint(w);
            return rw.ScreenPixel(int(s.x), int(s.y));
        };
        struct Shot {
            Color32 arm, head;
            float shadow;
        } s{at({0.21f, 1.37f, 0.4f}), at({0.05f, 1.68f, 0.02f}), Luma(at({0.21f, 0, 0.4f}))};
        return s;
    };
    auto down = shoot("/person_arms_down.png");
    a->SetBool("Gun", true);
    auto up = shoot("/person_pistol.png");
    ASSERT_EQ(a->CurrentStateName(1), "Pistol");

    auto background = Color32::From(cam->backgroundColor);
    EXPECT_TRUE(test::Near(down.arm, background, 10)) << "nothing in front of the shoulder while the arms hang";
    EXPECT_FALSE(test::Near(up.arm, background, 40)) << "the raised arm is drawn there";
    EXPECT_FALSE(test::Near(down.head, background, 40));
    EXPECT_TRUE(test::Near(down.head, up.head, 12)) << "the head did not move";
    EXPECT_LT(up.shadow, 0.7f * down.shadow) << "the arm's shadow fell where it reached";
}

INSTANTIATE_TEST_SUITE_P(Paths, PersonRender, ::testing::Values(RenderingPath::Forward, RenderingPath::Deferred));

}  // namespace
