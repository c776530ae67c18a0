// The plain run as a new player sees it: the main scene with the demo world on top, player 1 on
// foot beside a parked car, getting in and driving with the camera rig following, and a parked
// car that leaves the road clean.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "characters/RQ_PlayerControl.h"
#include "frame/Quorvane.h"
#include "frame/RQ_Game_Camera.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/input/InputModule.h"
#include "platform/input/InputScript.h"
#include "platform/mesh/Mesh.h"
#include "platform/physics/Body.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "players/RQ_InputControl.h"
#include "support/TestWorld.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarPhWheel.h"
#include "vehicles/RQ_CarWheel.h"
#include "vehicles/RQ_Created.h"

using eng::Vec3;

namespace {

// The main scene and the demo world it names, as a run without a scene option loads them.
struct PlainRun {
    static eng::EngineConfig NullRenderer() {
        eng::EngineConfig c = eng::test::TestWorld::HeadlessConfig();
        c.render = "null";
        return c;
    }
    eng::test::TestWorld tw{true, NullRenderer()};
    PlainRun() {
        RQ_Game_Camera::firstCam = nullptr;
        RQ_Game_Camera::firstCamPos = {0, 0, 0};
        eng::Layers::Load(eng::App::ContentDir() + "/layers.xml");
        world = eng::Content::WorldOf("Main");
        eng::Content::LoadScene(tw.world(), "Main", 0);
        eng::Content::LoadScene(tw.world(), world, 1);
    }
    void Play(const char* script) {
        eng::InputScript s;
        ASSERT_TRUE(s.Parse(script));
        tw.engine().FindModule<eng::InputModule>()->SetScript(std::move(s));
    }
    std::string world;
};

// The area of the skid-mark ribbons that is drawn (triangles with a marked vertex), m².
float MarkedArea() {
    float area = 0;
    eng::Transform* sleds = RQ_Created::me ? RQ_Created::me->Sleds.get() : nullptr;
    if (!sleds) return 0;
    for (eng::Transform* t : sleds->children()) {
        const auto* f = t->object()->GetComponent<eng::MeshFilter>();
        const eng::Mesh* m = f ? f->mesh.get() : nullptr;
        if (!m) continue;
        const std::vector<uint32_t>& idx = m->Triangles();
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
            bool marked = false;
            for (size_t k = 0; k < 3; ++k) marked = marked || m->colors[idx[i + k]].a == 0;
            if (!marked) continue;
            const Vec3 a = m->vertices[idx[i]], b = m->vertices[idx[i + 1]], c = m->vertices[idx[i + 2]];
            area += 0.5f * Vec3::Cross(b - a, c - a).Magnitude();
        }
    }
    return area;
}

TEST(FirstRun, PlayerOneStartsOnFootBesideACarGetsInDrivesAndTheCameraFollows) {
    PlainRun run;
    ASSERT_FALSE(run.world.empty());
    ASSERT_TRUE(eng::Content::SceneExists(run.world));
    run.tw.Step(30);
    RQ_InputControl* player = RQ_InputControl::GetFirstUser();
    ASSERT_NE(player, nullptr);
    auto* person = dynamic_cast<RQ_PlayerControl*>(player->current.get());
    ASSERT_NE(person, nullptr) << "player 1 starts on foot";
    eng::Camera* cam = player->viewCamera.get();
    ASSERT_NE(cam, nullptr);
    {
        // The camera is behind the person, looking at it.
        const Vec3 to = person->transform()->position() + Vec3(0, 1, 0) - cam->transform()->position();
        EXPECT_LT(to.Magnitude(), 5.0f);
        EXPECT_GT(Vec3::Dot(cam->transform()->forward(), to.Normalized()), 0.8f);
    }
    // The parked car is a few steps away: the enter action (no development switch) gets in.
    run.Play("1 key down E\n3 key up E\n");
    for (int f = 0; f < 600 && person->carState != RQ_PlayerControl::CarState::InCar; ++f) run.tw.Step(1);
    ASSERT_EQ(person->carState, RQ_PlayerControl::CarState::InCar);
    RQ_Control* actor = player->current.get();
    ASSERT_NE(actor, nullptr) << "player 1 controls nothing";
    RQ_CarControl* car = actor->ToCar();
    ASSERT_NE(car, nullptr);
    const Vec3 start = car->body->position();
    run.Play("1 key down W\n140 key down A\n200 key up A\n");

    // From the hand-over on, the rig keeps the car ahead of the camera and close, while it drives.
    for (int f = 0; f < 270; ++f) {
        run.tw.Step(1);
        if (f < 30 || f % 30 != 0) continue;
        const Vec3 c = cam->transform()->position(), p = car->body->position();
        const Vec3 to = p - c;
        EXPECT_LT(to.Magnitude(), 12.0f) << "frame " << f;
        EXPECT_GT(Vec3::Dot(cam->transform()->forward(), to.Normalized()), 0.8f) << "frame " << f;
    }
    EXPECT_GT(Vec3::Distance(car->body->position(), start), 30.0f) << "the keys drive the car";
}

TEST(FirstRun, ACarSettlingOnItsSpringsLeavesNoSkidMark) {
    PlainRun run;
    run.tw.Step(240);  // the car drops onto its wheels and stands
    EXPECT_LT(MarkedArea(), 1e-4f);

    // What a real slide leaves is measured the same way (player 1 gets in first).
    run.Play("0 key down E\n2 key up E\n");
    RQ_PlayerControl* person = RQ_InputControl::GetFirstUser()->currentPlayer();
    ASSERT_NE(person, nullptr);
    for (int f = 0; f < 600 && person->carState != RQ_PlayerControl::CarState::InCar; ++f) run.tw.Step(1);
    ASSERT_EQ(person->carState, RQ_PlayerControl::CarState::InCar);
    run.Play("0 key down W\n120 key down Space\n120 key down A\n");
    run.tw.Step(180);
    EXPECT_GT(MarkedArea(), 0.05f);
}

}  // namespace
