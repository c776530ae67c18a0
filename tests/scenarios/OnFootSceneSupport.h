#pragma once
// Player 1 on foot in a content scene: the main scene (scene root, split screen, settings) with
// the scene on top, the player's person made from the person template, and the keyboard fed
// through the engine's input state, as a player would press it. Every facility runs; the
// renderer is the null one (it records what it would draw), which keeps long runs short.
#include <gtest/gtest.h>

#include <string>

#include "ai/PoolSupport.h"
#include "ai/RQ_TrafficSpawner.h"
#include "characters/RQ_PlayerControl.h"
#include "characters/RQ_PlayerEnterTo.h"
#include "characters/RQ_PlayerPhysics.h"
#include "characters/RQ_RagDoll.h"
#include "frame/Quorvane.h"
#include "frame/RQ_Game_Camera.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/animation/Animator.h"
#include "platform/core/Layers.h"
#include "platform/input/Input.h"
#include "platform/physics/Body.h"
#include "players/RQ_Cam.h"
#include "players/RQ_InputControl.h"
#include "support/TestWorld.h"
#include "vehicles/RQ_CarControl.h"

namespace eng::test {

class OnFootScene {
public:
    using But = RQ_InputControl::But;

    static EngineConfig NullRenderer() {
        EngineConfig c = TestWorld::HeadlessConfig();
        c.render = "null";
        return c;
    }

    explicit OnFootScene(const std::string& scene) : tw(true, NullRenderer()) {
        Input::State().Reset();
        RQ_Game_Camera::firstCam = nullptr;
        RQ_Game_Camera::firstCamPos = {0, 0, 0};
        Layers::Load(App::ContentDir() + "/layers.xml");
        Content::LoadScene(world(), "Main", 0);
        Content::LoadScene(world(), scene, 1);
    }
    ~OnFootScene() {
        Input::State().Reset();
        Quorvane::g_createControlFrom = nullptr;
    }
    World& world() { return tw.world(); }

    // A person at pos facing yaw degrees, from the people's template.
    RQ_PlayerControl* Person(Vec3 pos, float yaw = 0) {
        SceneObject* t = Content::Template(world(), "Person");
        EXPECT_NE(t, nullptr);
        if (!t) return nullptr;
        return world().Clone(t, pos, Quat::Euler(0, yaw, 0))->GetComponent<RQ_PlayerControl>();
    }

    // Player 1's person (the first pane makes it from the scene's people), moved to pos facing yaw,
    // with the camera behind it.
    RQ_PlayerControl* Player(Vec3 pos, float yaw = 0) {
        tw.Step(2);
        player = RQ_InputControl::GetFirstUser();
        EXPECT_NE(player, nullptr);
        RQ_PlayerControl* p = player ? dynamic_cast<RQ_PlayerControl*>(player->current.get()) : nullptr;
        EXPECT_NE(p, nullptr) << "player 1 starts on foot";
        if (!p) return nullptr;
        p->transform()->SetPositionAndRotation(pos, Quat::Euler(0, yaw, 0));
        p->CurDirByBodyRot();
        // The player looks the same way: walking follows the camera's heading.
        if (RQ_Cam* rig = player->cam.get()) rig->ResetRotation(Quat::Euler(0, yaw, 0));
        tw.Step(10);
        return p;
    }

    // Keeps the scene's traffic spawners from putting pooled cars and people round the player:
    // the runs that use it are about the player alone.
    void StopTraffic() {
        ai_test::StopTraffic(world());
    }

    // The scene's car by object name.
    RQ_CarControl* Car(const char* name) {
        SceneObject* o = world().Find(name);
        return o ? o->GetComponent<RQ_CarControl>() : nullptr;
    }

    void Key(But b, bool down) { Input::State().KeyEvent(RQ_InputControl::DefKey(b), down); }
    // A press of one frame and its release.
    void Tap(But b) {
        Key(b, true);
        tw.Step(1);
        Key(b, false);
        tw.Step(1);
    }
    template <class P>
    bool StepUntil(P pred, int maxFrames) {
        return tw.StepUntil(pred, maxFrames);
    }

    TestWorld tw;
    RQ_InputControl* player = nullptr;

};

// Horizontal distance.
inline float FlatDistance(Vec3 a, Vec3 b) { return Vec2(a.x - b.x, a.z - b.z).Magnitude(); }

}  // namespace eng::test
