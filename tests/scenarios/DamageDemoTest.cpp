// The saloon breaking on real physics in the damage demo: a wall at 60 km/h dents and scrapes its
// front, wears the bonnet's hinges and breaks the lamps and panes near the contact; more hits make
// the bonnet dangle and fall off (at once on a player's car); a repair mends it all; a car brought
// to 0 health explodes twice and comes back as a ghost that turns solid; a street lamp at
// 40 km/h is knocked over without stopping the car.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ai/RQ_RaceSettings.h"
#include "frame/RQ_CachParticles.h"
#include "frame/RQ_Game_Camera.h"
#include "platform/render/Camera.h"
#include "platform/core/Layers.h"
#include "platform/render/MeshRenderer.h"
#include "players/RQ_Cam.h"
#include "scenarios/TestTrackSupport.h"
#include "tests/vehicles/DamageTestSupport.h"
#include "vehicles/RQ_CarDamage.h"
#include "vehicles/RQ_CarDetail.h"
#include "vehicles/RQ_CarKill.h"
#include "vehicles/RQ_CarLight.h"
#include "vehicles/RQ_CarRespaum.h"
#include "vehicles/RQ_CarWindow.h"

using eng::Vec3;
using eng::test::TestTrack;

namespace {

constexpr float kWallZ = 150 - 0.3f;  // the near face of the wall of blocks

// Scenario runs draw with the null renderer: what they check is simulation, not pictures.
struct NullRenderer {
    NullRenderer() { setenv("QV_RENDER", "null", 1); }
    ~NullRenderer() { unsetenv("QV_RENDER"); }
};

struct Demo : NullRenderer, TestTrack {
    explicit Demo(Vec3 pos, float yaw = 0, bool withMain = true) : TestTrack(pos, yaw, withMain, "DamageDemo") {
        hub = car->object()->GetComponent<RQ_CarDamage>();
        hull = car->transform()->Find("Hull")->object()->GetComponent<eng::MeshFilter>();
        hood = car->transform()->Find("Hood")->object()->GetComponent<RQ_CarDetail>();
        hub->AddPoint(&hits);
        original = hull->sharedMesh()->vertices;
    }
    ~Demo() {
        if (hub && !hub->IsDestroyed()) hub->RemovePoint(&hits);
    }
    // Full throttle to the speed, then held there by easing off, until the car hits something.
    bool DriveInto(float kmh, int max = 900) {
        hits.damage.clear();
        return StepUntil(
            [&] {
                if (!hits.damage.empty()) return true;
                hitKmh = Kmh();
                Throttle(hitKmh < kmh ? 1.0f : 0.0f);
                return false;
            },
            max);
    }
    // Back to a start, damage kept; the car settles on its springs.
    void Restart(Vec3 pos, float yaw) {
        Release();
        car->Align(pos, eng::Quat::Euler(0, yaw, 0), 3);
        car->ph_car->WasMovedResetForces();
        if (eng::Body* b = body()) {
            b->SetVelocity({});
            b->SetAngularVelocity({});
        }
        tw.Step(40);
    }
    Vec3 Local(Vec3 world) const { return car->transform()->InverseTransformPoint(world); }

    RQ_CarDamage* hub = nullptr;
    eng::MeshFilter* hull = nullptr;
    RQ_CarDetail* hood = nullptr;
    eng::test::HitRecorder hits;
    std::vector<Vec3> original;
    float hitKmh = 0;  // the speed in the step before the hit
};

// Every lamp and pane of the car went by its thresholds from the hits it heard, and no further.
void ExpectLampsAndPanesByThresholds(RQ_CarControl* car, const std::vector<eng::test::HitRecorder::Call>& hits) {
    for (RQ_CarLight* l : car->object()->GetComponentsInChildren<RQ_CarLight>(true)) {
        bool breaks = false;
        // Measured in car space: the car may have been pushed since.
        const Vec3 glow = car->transform()->InverseTransformPoint(l->oreol->transform()->position());
        for (const auto& h : hits) {
            const float dist = Vec3::Distance(h.local, glow);
            breaks = breaks || (dist < 1 && h.value / dist > 2000);
        }
        EXPECT_EQ(l->isDead(), breaks) << l->object()->name;
    }
    for (const auto& w : car->windows) {
        RQ_CarWindow::State expect = RQ_CarWindow::State::Normal;
        for (const auto& h : hits) {
            if (!w->aabb.intersectSphere(h.local, 1)) continue;
            if (h.value > 120) expect = RQ_CarWindow::State::Destroed;
            else if (h.value > 50 && expect == RQ_CarWindow::State::Normal) expect = RQ_CarWindow::State::Damaget;
        }
        EXPECT_EQ(w->state, expect) << w->object()->name;
    }
}

int Broken(RQ_CarControl* car) {
    int n = 0;
    for (const auto& w : car->windows) n += w->state != RQ_CarWindow::State::Normal;
    return n;
}

}  // namespace

TEST(DamageDemo, AWallAtSixtyDentsTheFrontAndBreaksWhatIsNearTheContact) {
    Demo d({4, 0, 90});
    ASSERT_NE(d.car, nullptr);
    ASSERT_TRUE(d.DriveInto(60)) << "no hit; car at z " << d.body()->position().z;
    EXPECT_NEAR(d.hitKmh, 60, 4);
    d.Release();
    d.tw.Step(90);  // the dent runs over frames
    const auto hits = d.hits.damage;
    ASSERT_FALSE(hits.empty());
    float strongest = 0;
    for (const auto& h : hits) strongest = std::max(strongest, h.value);
    EXPECT_GT(strongest, 2500);

    // The front moved in, the back is as it was; the dent is painted red.
    const auto& now = d.hull->sharedMesh()->vertices;
    const auto& colors = d.hull->sharedMesh()->colors;
    ASSERT_EQ(now.size(), d.original.size());
    int frontIn = 0, red = 0;
    for (size_t i = 0; i < now.size(); ++i) {
        if (d.original[i].z > 1.8f && now[i].z < d.original[i].z - 0.03f) ++frontIn;
        if (d.original[i].z < -1.2f) {
            EXPECT_EQ(now[i], d.original[i]) << i;
        }
        red += colors[i].r > 0;
    }
    EXPECT_GT(frontIn, 20);
    EXPECT_GT(red, 20);

    // The bonnet's hinges took wear and hold.
    EXPECT_GT(d.hood->first.destroy_val + d.hood->second.destroy_val, 500);
    EXPECT_EQ(d.hood->CountFixed(), 2);

    // Every lamp and pane near a hit went by its thresholds; those far from all of them did not.
    ExpectLampsAndPanesByThresholds(d.car, hits);
    // A head lamp at least; the tail lamps are far from the wall.
    int heads = 0, tails = 0;
    for (RQ_CarLight* l : d.car->object()->GetComponentsInChildren<RQ_CarLight>(true))
        (l->IsBack ? tails : heads) += l->isDead();
    EXPECT_GE(heads, 1);
    EXPECT_EQ(tails, 0);

    // A repair mends it all.
    d.car->FixIt();
    EXPECT_EQ(d.hull->sharedMesh()->vertices, d.original);
    for (const auto& c : d.hull->sharedMesh()->colors) ASSERT_EQ(c.r + c.g + c.b, 0);
    for (RQ_CarLight* l : d.car->object()->GetComponentsInChildren<RQ_CarLight>(true)) EXPECT_FALSE(l->isDead());
    for (const auto& w : d.car->windows) EXPECT_EQ(w->state, RQ_CarWindow::State::Normal);
    EXPECT_EQ(d.hood->first.destroy_val + d.hood->second.destroy_val, 0);
}

TEST(DamageDemo, ACarDrivenIntoTheSideOfAParkedOneBreaksItsPanesNearTheContact) {
    Demo d({-3, 0, 60}, 90);
    ASSERT_NE(d.car, nullptr);
    RQ_CarControl* parked = d.tw.world().Find("Parked Saloon")->GetComponent<RQ_CarControl>();
    eng::test::HitRecorder heard;
    parked->object()->GetComponent<RQ_CarDamage>()->AddPoint(&heard);
    ASSERT_TRUE(d.StepUntil(
        [&] {
            d.Throttle(1);
            return !heard.damage.empty();
        },
        600))
        << "car at " << d.body()->position().x << " " << d.body()->position().z << " parked at "
        << parked->transform()->position().x << " " << parked->transform()->position().z << " kmh " << d.Kmh();
    d.Release();
    d.tw.Step(60);
    parked->object()->GetComponent<RQ_CarDamage>()->RemovePoint(&heard);
    float strongest = 0;
    for (const auto& h : heard.damage) strongest = std::max(strongest, h.value);
    EXPECT_GT(strongest, 1000);
    ExpectLampsAndPanesByThresholds(parked, heard.damage);
    EXPECT_GE(Broken(parked), 1);  // a side pane by the doors
}

TEST(DamageDemo, MoreHitsMakeTheBonnetDangleThenFallAndAPlayersFallsAtOnce) {
    for (bool player : {false, true}) {
        SCOPED_TRACE(player);
        Demo d({4, 0, 95});
        ASSERT_NE(d.car, nullptr);
        if (player) {
            // A driver with a camera rig: what makes a car a player's for its bonnet.
            d.input->cam = d.tw.world().CreateObject("Camera Tr", d.input->transform())->AddComponent<RQ_Cam>();
            d.input->cam->SetEnabled(false);
        }
        // Someone watching at the wall: a fallen part far from the first camera goes at once.
        eng::SceneObject* watcher = d.tw.world().CreateObject("Watcher");
        watcher->transform()->SetPosition({4, 3, 135});
        RQ_Game_Camera::firstCam = watcher->AddComponent<eng::Camera>();
        bool dangled = false;
        // Hits with one front corner, then the other, until the bonnet is gone.
        for (int run = 0; run < 8 && d.hood->isOnCar; ++run) {
            const float yaw = run % 2 ? -12.0f : 12.0f;
            d.Restart({4, 0, 115}, yaw);
            ASSERT_TRUE(d.DriveInto(60)) << run;
            for (int f = 0; f < 60; ++f) {
                d.tw.Step(1);
                if (d.hood->isOnCar && d.hood->CountFixed() == 1) {
                    dangled = true;
                    EXPECT_TRUE(d.hood->is_need_rotate);
                }
            }
        }
        EXPECT_FALSE(d.hood->isOnCar);
        EXPECT_EQ(dangled, !player);
        eng::SceneObject* fallen = d.tw.world().Find("Dettached Hood");
        ASSERT_NE(fallen, nullptr);
        EXPECT_EQ(fallen->layer(), eng::Layers::NameToLayer("Wheels_Ignore"));
        // Repaired: back on, hidden no more; the part on the road stays there.
        d.car->FixIt();
        EXPECT_TRUE(d.hood->isOnCar);
        EXPECT_TRUE(d.hood->object()->GetComponent<eng::MeshRenderer>()->enabled());
        EXPECT_NE(d.tw.world().Find("Dettached Hood"), nullptr);
    }
}

TEST(DamageDemo, ACarAtNoHealthExplodesTwiceAndComesBackAsAGhostThatTurnsSolid) {
    Demo d({4, 0, 20}, 30);
    ASSERT_NE(d.car, nullptr);
    eng::MeshRenderer* paint = d.hull->object()->GetComponent<eng::MeshRenderer>();
    const auto materials = paint->sharedMaterials;
    ASSERT_TRUE(d.car->MinusLive(d.body()->position(), 1000, nullptr));
    ASSERT_TRUE(d.car->kill);
    const Vec3 wreckAt = d.body()->position();
    // The explosions played so far (the wreck's landing may also burst glass and throw sparks).
    auto effects = [&] {
        std::vector<std::string> played;
        for (const auto& it : RQ_CachParticles::me()->items)
            if (it->fromObject->name.rfind("CarExplosion", 0) == 0) played.push_back(it->fromObject->name);
        return played;
    };
    EXPECT_EQ(effects(), std::vector<std::string>{"CarExplosionLow"});
    d.tw.Step(152);  // past 2500 ms
    EXPECT_EQ(effects(), (std::vector<std::string>{"CarExplosionLow", "CarExplosionHi"}));
    EXPECT_EQ(d.car->object()->layer(), eng::Layers::NameToLayer("CarDead"));
    EXPECT_EQ(d.car->live(), 50);
    d.tw.Step(62);  // past 3500 ms: the respawn
    ASSERT_TRUE(d.car->resp);
    EXPECT_FALSE(d.car->kill);
    EXPECT_EQ(d.car->object()->layer(), eng::Layers::NameToLayer("CarRespaum"));
    ASSERT_TRUE(RQ_RaceSettings::me);
    EXPECT_EQ(paint->sharedMaterial(), RQ_RaceSettings::me->RespauMaterial);
    // Righted where the wreck lay (no racer): upright, facing up the world's z.
    EXPECT_GT(d.car->transform()->up().y, 0.99f);
    EXPECT_NEAR(Vec3::Distance(d.body()->position(), wreckAt), 0, 8.0f);
    // The lamp glows keep their own look.
    for (RQ_CarLight* l : d.car->object()->GetComponentsInChildren<RQ_CarLight>(true))
        EXPECT_NE(l->oreol->sharedMaterial(), RQ_RaceSettings::me->RespauMaterial);
    d.tw.Step(125);  // past 2000 ms of ghost
    EXPECT_FALSE(d.car->resp);
    EXPECT_EQ(d.car->object()->layer(), eng::Layers::NameToLayer("Car"));
    EXPECT_EQ(paint->sharedMaterials, materials);
    EXPECT_TRUE(d.car->GetCanKill());
}

TEST(DamageDemo, AStreetLampAtFortyIsKnockedOverAndTheCarDrivesOn) {
    Demo d({-3, 0, 5});
    ASSERT_NE(d.car, nullptr);
    eng::SceneObject* lamp = d.tw.world().Find("Props/StreetLamp 1");
    ASSERT_NE(lamp, nullptr);
    float before = 0;
    const bool reached = d.StepUntil(
        [&] {
            d.Throttle(d.Kmh() < 40 ? 1.0f : 0.0f);
            if (d.body()->position().z < 37) before = d.Kmh();
            return d.body()->position().z > 45;
        },
        900);
    ASSERT_TRUE(reached) << "the car stopped at z " << d.body()->position().z;
    EXPECT_NEAR(before, 40, 5);
    EXPECT_GT(d.Kmh(), 0.75f * before);
    EXPECT_EQ(d.tw.world().Find("Props/StreetLamp 1"), nullptr);
    eng::SceneObject* fallen = d.tw.world().Find("Props/StreetLampFallen(Clone)");
    ASSERT_NE(fallen, nullptr);
    d.tw.Step(120);
    EXPECT_LT(fallen->transform()->up().y, 0.5f);  // lying, not standing
}
