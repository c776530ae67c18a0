#pragma once
// A flat world for people: every facility (the null renderer), the scene root, a static ground, and
// people of the game's person template (or of the small test rig); people are driven by a
// computer-driver input whose actions the test sets.
#include <gtest/gtest.h>

#include "characters/RQ_PlayerControl.h"
#include "characters/RQ_PlayerEnterTo.h"
#include "characters/RQ_PlayerPhysics.h"
#include "characters/RQ_RagDoll.h"
#include "frame/Quorvane.h"
#include "frame/RQ_Game_Camera.h"
#include "platform/core/App.h"
#include "platform/core/Layers.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/core/Content.h"
#include "players/RQ_InputControl.h"
#include "vehicles/RQ_CarControl.h"
#include "support/PersonRig.h"
#include "support/TestWorld.h"

namespace eng::test {

// A hand weapon for tests: fists (default) or a gun, optionally turning its owner with the camera.
class TestHandWeapon : public RQ_Weapone {
public:
    bool fists = false;
    bool aims = false;
    bool isDefWeapone() override { return fists; }
    bool ForceRotatePlayer() override { return aims; }
    static TestHandWeapon* Give(RQ_Control* owner, bool fists, bool aims = false) {
        SceneObject* o = owner->object()->world()->CreateObject(fists ? "Fists" : "Gun", owner->transform());
        auto* w = o->AddComponent<TestHandWeapon>();
        w->fists = fists;
        w->aims = aims;
        w->control = owner;
        owner->weapones.push_back(w);
        return w;
    }
};

class OnFootWorld {
public:
    using But = RQ_InputControl::But;

    static EngineConfig NullRenderer() {
        EngineConfig c = TestWorld::HeadlessConfig();
        c.render = "null";
        return c;
    }

    // People are the game's own person template unless bareRig asks for the small test rig (for
    // tests of its known bones, or that need the animation to run with no camera looking).
    explicit OnFootWorld(bool bareRig = false) : tw(true, NullRenderer()), bareRig(bareRig) {
        RQ_Game_Camera::firstCam = nullptr;
        RQ_Game_Camera::firstCamPos = {0, 0, 0};
        Layers::Load(App::ContentDir() + "/layers.xml");
        world().CreateObject("Quorvane")->AddComponent<Quorvane>();
        ground = Box("Ground", {0, -0.5f, 0}, {400, 1, 400});
    }

    World& world() { return tw.world(); }

    // A static box (on the layer "Static") centred at pos.
    SceneObject* Box(const char* name, Vec3 pos, Vec3 size) {
        SceneObject* o = world().CreateObject(name);
        o->SetLayer(Layers::NameToLayer("Static"));
        o->transform()->SetPosition(pos);
        o->AddComponent<BoxCollider>()->SetSize(size);
        return o;
    }

    // A person standing at pos, settled for a few frames, with a computer-driver input.
    RQ_PlayerControl* Person(Vec3 pos, float yaw = 0, bool withInput = true) {
        RQ_PlayerControl* p = bareRig ? PersonRig::Spawn(world(), pos, yaw) : ContentPerson(pos, yaw);
        if (!p) return nullptr;
        if (withInput) RQ_InputControl::Create("Input " + std::to_string(++inputs_), RQ_InputControl::Type::Ai, p);
        tw.Step(10);
        return p;
    }

    // A person of the game's template. No camera looks at it here, so its animation is culled
    // (the test rig, with no renderer, never is).
    RQ_PlayerControl* ContentPerson(Vec3 pos, float yaw) {
        SceneObject* t = Content::Template(world(), "Person");
        EXPECT_NE(t, nullptr);
        if (!t) return nullptr;
        return world().Clone(t, pos, Quat::Euler(0, yaw, 0))->GetComponent<RQ_PlayerControl>();
    }

    // The saloon of the content, standing at pos facing yaw degrees.
    RQ_CarControl* Car(Vec3 pos, float yaw = 0) {
        SceneObject* t = Content::Template(world(), "Saloon");
        SceneObject* o = world().Clone(t, pos + Vec3(0, 0.5f, 0), Quat::Euler(0, yaw, 0));
        RQ_CarControl* car = o->GetComponent<RQ_CarControl>();
        tw.Step(1);
        car->Align(pos, Quat::Euler(0, yaw, 0), 3);
        tw.Step(20);
        return car;
    }

    static void Set(RQ_Control* c, But b, float v) {
        if (RQ_InputControl* in = c->input.get()) in->SetValExternal(b, v);
    }
    // A press with its events (jump, enter).
    static void Press(RQ_Control* c, But b) {
        if (RQ_InputControl* in = c->input.get()) {
            in->ButChange(b, 1);
            in->ButChange(b, 0);
        }
    }

    template <class P>
    bool StepUntil(P pred, int maxFrames) {
        return tw.StepUntil(pred, maxFrames);
    }

    TestWorld tw;
    bool bareRig = false;
    SceneObject* ground = nullptr;

private:
    int inputs_ = 0;
};

}  // namespace eng::test
