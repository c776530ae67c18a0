// The target picker of an armed racer: the range and heading window, sight past walls, holding a
// target while firing at it, dropping it when the weapon is spent, and bots leaving alone the bots
// that are far behind the players.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/RQ_AI.h"
#include "ai/RQ_AI_Racing.h"
#include "ai/RQ_Race.h"
#include "characters/RQ_CarToFire.h"
#include "platform/physics/Physics.h"
#include "players/RQ_InputControl.h"
#include "tests/characters/WeaponsSupport.h"

using namespace weapons_test;
using Type = RQ_InputControl::Type;

namespace {

// Racers are kinematic boxes (2 x 1 x 3 m, centred 0.5 m up) carrying a standing racer, each driven through an input running a racing driver; the race has no route, so nobody's
// progress changes unless the test writes it. The picker's car stands at the origin facing +z with
// a selected weapon holding items.
struct PickerWorld : WeaponsWorld {
    RQ_Race* race = nullptr;
    StandingRacer* self = nullptr;
    CountingWeapone* gun = nullptr;
    RQ_CarToFire* picker = nullptr;

    explicit PickerWorld(Type selfType = Type::User) {
        race = W().CreateObject("Race")->AddComponent<RQ_Race>();
        RQ_Race::me = race;
        RQ_Race::complite_player = 0;
        // Not begun (an earlier race in the same run may have left its start time): a begun race
        // without a player on a pane ends itself at its first frame.
        RQ_Race::time_start_race = 0;
        self = Racer("Self", {0, 0}, selfType);
        gun = Arm<CountingWeapone>(self, "Gun");
        picker = self->object()->AddComponent<RQ_CarToFire>();
    }
    ~PickerWorld() { RQ_Race::me = nullptr; }

    StandingRacer* Racer(const std::string& name, eng::Vec2 ground, Type type = Type::Ai) {
        SceneObject* o = W().CreateObject(name);
        o->SetLayer(eng::Layers::NameToLayer("Car"));
        o->transform()->SetPosition({ground.x, 0.5f, ground.y});
        o->AddComponent<eng::BoxCollider>()->SetSize({2, 1, 3});
        auto* b = o->AddComponent<eng::Body>();
        b->SetMass(1000);
        b->SetKinematic(true);
        auto* c = o->AddComponent<StandingRacer>();
        c->UpBodyInfo();
        RQ_InputControl* in = RQ_InputControl::Create("Input " + name, type, c);
        in->ai->InitAIRace();
        race->racers.push_back(in);
        return c;
    }
    RQ_AI_Racing* Driver(RQ_Control* c) { return c->input->ai->GetAiRacing(); }
    // Moved by hand, as a respawn does: the physics world and the body cache follow at once.
    static void MoveTo(RQ_Control* c, eng::Vec2 ground) {
        c->transform()->SetPosition({ground.x, 0.5f, ground.y});
        eng::Physics::SyncTransforms();
        c->UpBodyInfo();
    }
    // One full evaluation period.
    void Evaluate() { Step(RQ_CarToFire::kFramesBetween); }
};

eng::Vec2 AtBearing(float metres, float degreesOffHeading) {
    const float r = degreesOffHeading * eng::kDeg2Rad;
    return {metres * std::sin(r), metres * std::cos(r)};
}

}  // namespace

QV_COMPONENT(StandingRacer);

TEST(RQ_CarToFire, OnlyRivalsBetween2And100MetresWithin72DegreesOfTheHeadingAreTaken) {
    struct Case {
        float metres, degrees;
        bool taken;
    };
    for (Case c : {Case{30, 0, true}, Case{1.5f, 0, false}, Case{2.5f, 0, true}, Case{99, 0, true}, Case{101, 0, false},
                   Case{20, 90, false}, Case{20, -90, false}, Case{20, 70, true}, Case{20, -75, false},
                   Case{20, 180, false}}) {
        PickerWorld w;
        auto* rival = w.Racer("Rival", AtBearing(c.metres, c.degrees));
        w.Evaluate();
        EXPECT_EQ(w.self->to_fire.get() == rival, c.taken) << c.metres << " m at " << c.degrees << " degrees";
        EXPECT_TRUE(w.self->to_fire.get() == rival || !w.self->to_fire) << "nothing else is a target";
    }
}

TEST(RQ_CarToFire, ARivalWhoseOriginLiesUnderItsBodyIsSeenNearAndFar) {
    // As a car on its wheels: the origin on the ground, the body box from 0.3 to 0.9 m up. A sight
    // ray that ended at the origin would pass under the box.
    for (float metres : {20.0f, 60.0f, 95.0f}) {
        PickerWorld w;
        auto* rival = w.Racer("Rival", {0, metres});
        auto* box = rival->object()->GetComponent<eng::BoxCollider>();
        box->SetSize({2, 0.6f, 4});
        box->SetCenter({0, 0.6f, 0});
        rival->transform()->SetPosition({0, 0, metres});
        eng::Physics::SyncTransforms();
        rival->UpBodyInfo();
        w.Evaluate();
        EXPECT_EQ(w.self->to_fire.get(), rival) << metres << " m";
    }
}

TEST(RQ_CarToFire, TheNearestRivalInSightWinsAndAWallHidesTheNearerOne) {
    for (bool wall : {false, true}) {
        PickerWorld w;
        auto* nearer = w.Racer("Nearer", {0, 20});
        auto* farther = w.Racer("Farther", {25, 45});
        if (wall) w.Box("Wall", {0, 2, 10}, {6, 6, 0.5f});
        w.Evaluate();
        EXPECT_EQ(w.self->to_fire.get(), wall ? static_cast<RQ_Control*>(farther) : nearer) << "wall " << wall;
        EXPECT_FALSE(w.picker->fire_to_map.empty()) << "the rivals' records are kept";
    }
}

TEST(RQ_CarToFire, ATargetFiredAtInTheLastSecondIsKeptWhenANearerRivalComes) {
    PickerWorld w;
    auto* first = w.Racer("First", {0, 60});
    auto* second = w.Racer("Second", {0, 200});
    w.Evaluate();
    ASSERT_EQ(w.self->to_fire.get(), first);

    w.MoveTo(second, {0, 15});
    w.gun->last_time_shot = w.Now();
    w.Step(30);  // half a second: the shot is still fresh
    EXPECT_EQ(w.self->to_fire.get(), first) << "still firing at the first";
    w.Step(40);  // over a second since the shot
    EXPECT_EQ(w.self->to_fire.get(), second) << "the nearer one once the car stopped firing";

    // Without a fresh shot the picker turns to a nearer rival at its next evaluation.
    w.MoveTo(first, {0, 5});
    w.Step(2);
    EXPECT_EQ(w.self->to_fire.get(), first);
}

TEST(RQ_CarToFire, TheTargetIsDroppedTheFrameTheWeaponIsSpentOrTheRaceIsGone) {
    for (bool spent : {true, false}) {
        PickerWorld w;
        w.Racer("Rival", {0, 30});
        w.Evaluate();
        ASSERT_TRUE(w.self->to_fire) << "spent " << spent;
        if (spent) w.gun->SetItemCount(0);
        else RQ_Race::me = nullptr;
        w.Step(1);
        EXPECT_FALSE(w.self->to_fire) << "spent " << spent;
        if (spent) {
            w.gun->SetItemCount(3);
            w.Evaluate();
            EXPECT_TRUE(w.self->to_fire) << "items back: a target again";
        }
    }
}

TEST(RQ_CarToFire, BotsLeaveBotsFarBehindThePlayersAloneButPlayersDoNot) {
    struct Case {
        Type self, rival;
        float rivalProgress;  // players are at 100 m
        bool taken;
    };
    for (Case c : {Case{Type::Ai, Type::Ai, 80, false}, Case{Type::Ai, Type::Ai, 95, true},
                   Case{Type::User, Type::Ai, 80, true}, Case{Type::Ai, Type::User, 20, true}}) {
        PickerWorld w(c.self);
        RQ_Race::complite_player = 100;
        auto* rival = w.Racer("Rival", {0, 30}, c.rival);
        w.Driver(rival)->complite = c.rivalProgress;
        w.Evaluate();
        EXPECT_EQ(w.self->to_fire.get() == rival, c.taken)
            << "self " << int(c.self) << " rival " << int(c.rival) << " at " << c.rivalProgress;
    }
}

TEST(RQ_CarToFire, RivalsWithoutARacingDriverOrThatCannotBeKilledAreNoTargets) {
    for (int variant : {0, 1}) {
        PickerWorld w;
        auto* rival = w.Racer("Rival", {0, 30});
        if (variant == 0) rival->input->ai->DeInitRacing();
        else rival->SetLive(0);
        w.Step(1);
        w.Evaluate();
        EXPECT_FALSE(w.self->to_fire) << "variant " << variant;
    }
}
