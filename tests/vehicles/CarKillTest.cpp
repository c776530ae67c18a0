// A car's destruction and respawn: the frame-exact timeline with its camera jolts, explosions and
// layers, the ammunition taken from the wreck, the ghost period, righting a car that is no racer,
// and placing a racer on its route block.
#include <gtest/gtest.h>

#include "ai/RQ_RaceSettings.h"
#include "frame/Quorvane.h"
#include "frame/RQ_CachParticles.h"
#include "frame/RQ_Game_Physics.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/Layers.h"
#include "players/RQ_Cam.h"
#include "players/RQ_InputControl.h"
#include "support/ExpectMath.h"
#include "tests/vehicles/DamageTestSupport.h"
#include "vehicles/RQ_CarKill.h"
#include "vehicles/RQ_CarRespaum.h"

using eng::Quat;
using eng::Vec3;
using eng::test::DamageCar;
using WType = RQ_Weapone::Type;

namespace {

// A dynamic car without gravity, driven by an input whose camera rig keeps every jolt (it is
// switched off, so nothing fades).
struct Wreck {
    DamageCar c{{0, 0.6f, 0}, false};
    RQ_InputControl* in = nullptr;
    RQ_Cam* rig = nullptr;
    Quorvane* root = nullptr;

    explicit Wreck(RQ_InputControl::Type type = RQ_InputControl::Type::User) {
        root = c.world().CreateObject("Quorvane")->AddComponent<Quorvane>();
        root->destruction.CarExplosionLow = c.world().CreateTemplate("Low")->AddComponent<eng::ParticleSystem>();
        root->destruction.CarExplosionHi = c.world().CreateTemplate("Hi")->AddComponent<eng::ParticleSystem>();
        in = RQ_InputControl::Create("Input", type, c.car);
        rig = c.world().CreateObject("Camera Tr", in->transform())->AddComponent<RQ_Cam>();
        rig->SetEnabled(false);
        in->cam = rig;
        c.Step(1);
    }
    RQ_Weapone* Weapon(WType t, int items) {
        auto* w = c.Child("Weapon")->AddComponent<RQ_Weapone>();
        w->type = t;
        w->SetItemCount(items);
        return w;
    }
    std::vector<std::string> Played() const {
        std::vector<std::string> v;
        for (const auto& it : RQ_CachParticles::me()->items) v.push_back(it->fromObject->name);
        return v;
    }
};

}  // namespace

TEST(CarKill, ExplodesTwiceThenRespawnsFrameExactlyWithItsJolts) {
    Wreck k;
    RQ_CarControl* car = k.c.car;
    car->Kill(nullptr);
    eng::Ref<RQ_CarKill> kill = car->kill;
    ASSERT_TRUE(kill);
    EXPECT_FLOAT_EQ(k.rig->jolt, 4);  // 80 x 0.05
    EXPECT_EQ(k.Played(), std::vector<std::string>{"Low"});
    EXPECT_GT(k.c.body->velocity().y, 5);  // the kick
    const float t1 = kill->time_kill_1;
    const int dead = eng::Layers::NameToLayer("CarDead");

    // The rig's own fade takes 10 % a step, so each jolt shows as a jump of its size x 0.05.
    float prev = RQ_Zelqa_Time::Game(), t2 = 0;
    int secondFrame = -1, respawnFrame = -1;
    for (int f = 0; f < 240 && respawnFrame < 0; ++f) {
        const float joltBefore = k.rig->jolt;
        k.c.Step(1);
        const float now = RQ_Zelqa_Time::Game();
        if (secondFrame < 0 && kill->time_kill_2 != 0) {
            secondFrame = f;
            t2 = kill->time_kill_2;
            EXPECT_LE(prev - t1, 2500);
            EXPECT_GT(now - t1, 2500);
            EXPECT_NEAR(k.rig->jolt - joltBefore * 0.9f, 4, 0.01f);
            EXPECT_EQ(k.c.root->layer(), dead);
            EXPECT_EQ(car->live(), 50);
            EXPECT_FALSE(kill->GetCanVisible());
            EXPECT_EQ(k.Played(), (std::vector<std::string>{"Low", "Hi"}));
        } else if (car->resp) {
            respawnFrame = f;
            EXPECT_LE(prev - t2, 1000);
            EXPECT_GT(now - t2, 1000);
            EXPECT_NEAR(k.rig->jolt - joltBefore * 0.9f, 1.5f, 0.01f);
            EXPECT_EQ(car->kill.get(), nullptr);
        } else {
            EXPECT_LT(k.rig->jolt, joltBefore + 1e-4f) << f;  // no jolt in between
        }
        // Nothing hurts the car in the meantime.
        EXPECT_FALSE(car->MinusLive({}, 1000, nullptr));
        prev = now;
    }
    ASSERT_GE(secondFrame, 0);
    ASSERT_GE(respawnFrame, secondFrame + 59);
    EXPECT_EQ(k.c.root->layer(), eng::Layers::NameToLayer("CarRespaum"));
    EXPECT_FALSE(kill);  // removed at the end of that frame
}

TEST(CarKill, TakesTheAmmunitionOfTheWreckAndAComputerDriverAddsABit) {
    for (auto type : {RQ_InputControl::Type::User, RQ_InputControl::Type::Ai}) {
        Wreck k(type);
        RQ_Weapone* mines = k.Weapon(WType::CarMine, 3);
        RQ_Weapone* rockets = k.Weapon(WType::CarRocket, 2);
        RQ_Weapone* gun = k.Weapon(WType::CarBullet, 25);
        RQ_Weapone* nitro = k.Weapon(WType::CarAzot, 4);
        k.c.car->Kill(nullptr);
        RQ_CarKill* kill = k.c.car->kill.get();
        ASSERT_NE(kill, nullptr);
        const int extra = type == RQ_InputControl::Type::Ai ? 1 : 0;
        EXPECT_GE(kill->count_mins, 3);
        EXPECT_LE(kill->count_mins, 3 + extra);
        EXPECT_GE(kill->count_roket, 2);
        EXPECT_LE(kill->count_roket, 2 + extra);
        EXPECT_GE(kill->count_bullets, 2);  // 25 bullets are 2 tens
        EXPECT_LE(kill->count_bullets, 2 + extra);
        EXPECT_EQ(kill->count_azot, 4);
        for (RQ_Weapone* w : {mines, rockets, gun, nitro}) EXPECT_EQ(w->itemCount(), 0);
    }
}

TEST(CarRespaum, RightsACarThatIsNoRacerShowsTheGhostAndEndsOnTheCarLayer) {
    Wreck k;
    RQ_CarControl* car = k.c.car;
    auto ghost = std::make_shared<eng::Material>(eng::Shader::Find("Standard"));
    k.c.world().CreateObject("Race Settings")->AddComponent<RQ_RaceSettings>()->RespauMaterial = ghost;
    eng::SceneObject* body = k.c.Drawn("Body", eng::test::PanelMesh({}, 1, 1));
    auto glowMesh = eng::test::PanelMesh({}, 0.2f, 0.2f);
    glowMesh->name = "CarLightSphere";
    eng::SceneObject* glow = k.c.Drawn("Glow", glowMesh);
    const auto paint = body->GetComponent<eng::MeshRenderer>()->sharedMaterials;
    // The wreck lies on its roof, turned, somewhere.
    const Vec3 at(3, 0.6f, -7);
    k.c.root->transform()->SetPositionAndRotation(at, Quat::Euler(0, 40, 170));
    car->Resp();
    ASSERT_NE(car->resp.get(), nullptr);
    EXPECT_EQ(k.c.root->layer(), eng::Layers::NameToLayer("CarRespaum"));
    eng::test::ExpectQuat(k.c.root->transform()->rotation(), Quat(), 1e-6f);
    eng::test::ExpectVec(k.c.root->transform()->position(), at, 1e-5f);
    EXPECT_EQ(k.c.body->velocity().Magnitude(), 0);
    EXPECT_EQ(body->GetComponent<eng::MeshRenderer>()->sharedMaterial(), ghost);
    EXPECT_NE(glow->GetComponent<eng::MeshRenderer>()->sharedMaterial(), ghost);
    EXPECT_FALSE(car->CanResp());
    EXPECT_FALSE(car->MinusLive({}, 1000, nullptr));

    k.c.Step(119);  // just under 2000 ms
    ASSERT_NE(car->resp.get(), nullptr);
    k.c.Step(3);
    EXPECT_EQ(car->resp.get(), nullptr);
    EXPECT_EQ(k.c.root->layer(), eng::Layers::NameToLayer("Car"));
    EXPECT_EQ(body->GetComponent<eng::MeshRenderer>()->sharedMaterials, paint);
    EXPECT_TRUE(car->CanResp());
}

TEST(CarRespaum, ARacerGoesOnItsBlockAtItsProgressOrInTheMiddleWhenOutsideIt) {
    const Vec3 in(0, 0, 0), out(0, 0, 10);
    struct Case {
        float r;
        Vec3 pos;
    };
    // r is the distance still to go to the block's exit.
    for (Case k : {Case{4, {0, 0, 6}}, Case{0, out}, Case{10, in}, Case{-1, {0, 0, 5}}, Case{11, {0, 0, 5}},
                   Case{15, {0, 0, 5}}, Case{25, {0, 0, 5}}}) {
        SCOPED_TRACE(k.r);
        eng::test::ExpectVec(RQ_CarRespaum::BlockPos(in, out, k.r), k.pos, 1e-5f);
    }

    Wreck w;
    w.c.pw.Box("Road", {0, -0.5f, 50}, {20, 1, 20}, 0, "Static");
    w.c.Step(1);
    auto* resp = w.c.root->AddComponent<RQ_CarRespaum>();
    const Vec3 blockIn(10, 0, 45), blockOut(0, 0, 55);
    const Vec3 target = blockOut + (blockIn - blockOut).Normalized() * 5;
    for (bool finished : {false, true}) {
        // The second time the car stands right there: its own body is no ground.
        ASSERT_TRUE(resp->PlaceOnBlock(blockIn, blockOut, 5, finished));
        eng::test::ExpectVec(w.c.root->transform()->position(), target + Vec3(0, 0.5f, 0), 1e-3f);
        eng::test::ExpectVec(w.c.root->transform()->forward(), (blockOut - blockIn).Normalized(), 1e-4f);
        eng::test::ExpectVec(w.c.body->LocalVelocity(), finished ? Vec3() : Vec3(0, 0, 8), 1e-4f);
    }
    // No ground within 10 m below the point 1.5 m above the target.
    EXPECT_FALSE(resp->PlaceOnBlock({100, 0, 0}, {100, 0, 10}, 5, false));
}
