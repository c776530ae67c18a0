// The lap race on a small loop: the start animations and the grid, the drivers and blocked inputs,
// the order of the finish and what a win pays, a missing route, players on foot, and the weapon
// zone.
#include <gtest/gtest.h>

#include "ai/RQ_AI_Car_CalcMoveTo.h"
#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_AI_TrassaBlock.h"
#include "ai/RQ_WayPoint.h"
#include "ai/RQ_RaceAnim.h"
#include "ai/RQ_RaceFireZone.h"
#include "ai/RaceSceneSupport.h"
#include "ai/RQ_RaceSettings.h"
#include "characters/RQ_CarToFire.h"
#include "characters/RQ_PlayerControl.h"
#include "frame/RQ_Money.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/Prefs.h"
#include "support/ExpectMath.h"

using race_test::LoopOptions;
using race_test::RaceScene;
using Type = RQ_InputControl::Type;

namespace {

// Copies the racers out as plain pointers, in their order: the players first, then the computer
// drivers.
std::vector<RQ_InputControl*> Inputs(const RQ_Race* race) {
    std::vector<RQ_InputControl*> v;
    for (const auto& r : race->racers) v.push_back(r.get());
    return v;
}

// Looks at root objects only, so an object of that name below another one is not counted.
int CountNamed(eng::World& w, const std::string& name) {
    int n = 0;
    for (eng::SceneObject* o : w.RootObjects())
        if (o->name == name) ++n;
    return n;
}

// Racer i starts on pose i, so the same index serves for both.
eng::Vec3 PosePos(RQ_Race* race, int i) { return race->trassa_select->startRacePoses[size_t(i)]->position(); }

}  // namespace

TEST(RQ_Race, TwoPlayersStartOnTheirPanesPosesAndTheSparePosesGetComputerCars) {
    RaceScene s({}, 2);
    // A sound in the count-down: only the first pane's copy may play it.
    eng::SceneObject* start = eng::Content::Template(s.tw.world(), "RaceStart");
    // The sound is added to the template before Start, so that each pane's copy of the animation
    // carries it. Two copies playing together would double the sound.
    eng::SceneObject* beep = s.tw.world().NewObject("Beep", start->transform(), true);
    beep->AddComponent<eng::AudioSource>();
    RQ_CarControl* c0 = s.GiveCar(0);
    RQ_CarControl* c1 = s.GiveCar(1);
    RQ_Race* race = s.Start();
    EXPECT_EQ(RQ_Race::me.get(), race);

    std::vector<RQ_RaceAnim*> anims = s.tw.world().FindObjectsOfType<RQ_RaceAnim>();
    ASSERT_EQ(anims.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        RQ_RaceAnim* a = anims[size_t(i)];
        EXPECT_TRUE(a->transform()->IsChildOf(s.Player(i)->rectUI()->transform()));
        EXPECT_EQ(a->object()->GetComponentInChildren<eng::AudioSource>(true)->enabled(), i == 0);
    }

    s.Seconds(0.5f);  // the load event
    EXPECT_EQ(CountNamed(s.tw.world(), "USED Loop"), 1);
    // There is one racer for each starting pose: two players, then four computer cars on the poses
    // left over.
    ASSERT_EQ(race->racers.size(), 6u);
    EXPECT_EQ(race->racers[0].get(), s.Player(0));
    EXPECT_EQ(race->racers[1].get(), s.Player(1));
    // Heights are left out of the comparison, since a car's origin need not lie at the height of
    // its pose.
    eng::test::ExpectVec(race_test::Flat(c0->transform()->position()), race_test::Flat(PosePos(race, 0)), 0.05f);
    eng::test::ExpectVec(race_test::Flat(c1->transform()->position()), race_test::Flat(PosePos(race, 1)), 0.05f);
    for (size_t i = 2; i < 6; ++i) {
        RQ_InputControl* in = race->racers[i].get();
        EXPECT_EQ(in->type, Type::Ai);
        EXPECT_EQ(in->object()->name, "Input AI. Saloon");
        RQ_Control* car = in->current.get();
        ASSERT_TRUE(car && car->ToCar());
        EXPECT_LT(eng::Vec3::Distance(car->transform()->position(), PosePos(race, int(i))), 1);
        EXPECT_GE(car->angry_level, 0.6f);
        EXPECT_LE(car->angry_level, 1.0f);
    }
    // By now each racer has its driver and its route, but the input stays blocked, so no one can
    // move off before the count-down ends.
    for (RQ_InputControl* in : Inputs(race)) {
        EXPECT_TRUE(in->isInputBlocked);
        RQ_AI_Racing* d = in->ai->GetAiRacing();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->trassa.get(), race->trassa_select.get());
    }
    for (int i = 0; i < 2; ++i) {
        RQ_RaceUI* hud = s.Player(i)->ui.race.get();
        ASSERT_TRUE(hud);
        EXPECT_EQ(hud->Laps->text, "1/2");
        EXPECT_TRUE(hud->transform()->IsChildOf(s.Player(i)->rectUI()->transform()));
    }
    // The start time stays 0 until the count-down is over, so a value above 0 means that the race
    // is running.
    EXPECT_FLOAT_EQ(RQ_Race::time_start_race, 0);

    s.Seconds(3.5f);  // the end of the count-down
    EXPECT_GT(RQ_Race::time_start_race, 0);
    for (RQ_InputControl* in : Inputs(race)) EXPECT_FALSE(in->isInputBlocked);
    EXPECT_TRUE(s.tw.world().FindObjectsOfType<RQ_RaceAnim>().empty());
    // Each frame the race orders the racers: six places, each shown as place/6.
    std::vector<int> places;
    for (RQ_InputControl* in : Inputs(race)) places.push_back(in->ai->GetAiRacing()->pos_index);
    // Who leads at this moment does not matter. Sorting the places checks only that the six racers
    // hold 0 to 5, each exactly once.
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // pos_index counts from 0 and the HUD from 1, so index 0 is shown as 1/6.
    const int p0 = s.Player(0)->ai->GetAiRacing()->pos_index;
    EXPECT_EQ(s.Player(0)->ui.race->Position->text, std::to_string(p0 + 1) + "/6");
}

TEST(RQ_Race, APlayerOnFootIsSeatedInAPooledCar) {
    RaceScene s;
    RQ_PlayerControl* person = s.tw.world().CreateObject("Person")->AddComponent<RQ_PlayerControl>();
    // The player controls a person and has no car when the race starts. The load event has to find
    // one, seat the person in it and make it the input's current control.
    s.Player(0)->SetCurrent(person);
    RQ_Race* race = s.Start();
    s.Seconds(0.5f);
    ASSERT_EQ(race->racers.size(), 6u);
    RQ_Control* car = s.Player(0)->current.get();
    ASSERT_TRUE(car && car->ToCar());
    EXPECT_EQ(person->parent_control.get(), car);
    EXPECT_LT(eng::Vec3::Distance(car->transform()->position(), PosePos(race, 0)), 1);
}

TEST(RQ_Race, AWinPaysOnceAndIsSaved) {
    RaceScene s;
    s.GiveCar(0);
    // The amount is read before the race so that the checks compare only the gain and do not
    // depend on the starting balance.
    const int before = RQ_Money::Count();
    eng::LogCapture log;
    RQ_Race* race = s.Start();
    // Half a second for loading and the count-down fit into four seconds, so Finish is called on a
    // running race.
    s.Seconds(4);
    RQ_InputControl* p = s.Player(0);
    race->Finish(p, true);
    race->Finish(p, true);  // a second call changes nothing
    // The finish animation shows a win; at its end the player leaves and the race ends.
    eng::SceneObject* anim = s.tw.world().FindObjectOfType<RQ_RaceAnim>()->object();
    EXPECT_EQ(anim->GetComponent<eng::Animator>()->GetInteger("isWon"), 1);
    // Finish only starts the closing animation. The race object, its route and the bots' inputs
    // are gone once that animation has ended.
    s.Seconds(3.5f);
    EXPECT_EQ(RQ_Race::me.get(), nullptr);
    EXPECT_TRUE(log.Contains("EventRace: isWon: True"));
    EXPECT_EQ(RQ_Money::Count(), before + 5000);
    // The new total is also in the stored preferences, so the prize does not depend on a later
    // save.
    EXPECT_EQ(eng::Prefs::GetString("M"), std::to_string(before + 5000));
    // The bots' inputs went with the race; their cars stay.
    EXPECT_EQ(CountNamed(s.tw.world(), "Input AI. Saloon"), 0);
    EXPECT_EQ(CountNamed(s.tw.world(), "USED Loop"), 0);
    EXPECT_TRUE(s.tw.world().FindObjectOfType<RQ_EventRace>()->isComplited);
    // Another second shows that nothing pays the prize again once the race has gone.
    s.Seconds(1);
    EXPECT_EQ(RQ_Money::Count(), before + 5000);
}

TEST(RQ_Race, TheFirstFinisherFourthAndTheSecondSecondWinTheRace) {
    RaceScene s({}, 2);
    s.GiveCar(0);
    s.GiveCar(1);
    const int before = RQ_Money::Count();
    RQ_Race* race = s.Start();
    s.Seconds(4);
    race->Finish(s.Player(0), false);
    // Both players can have an animation at the same time, so each is looked up below its own
    // player's pane.
    eng::Animator* first = s.Player(0)->rectUI()->object()->GetComponentInChildren<RQ_RaceAnim>()->object()->GetComponent<eng::Animator>();
    EXPECT_EQ(first->GetInteger("isWon"), -1);
    EXPECT_FALSE(race->isWon);
    // The second player finishes a second later, so the two closing animations also end a second
    // apart. This leaves a time in which one player is out and the other is not.
    s.Seconds(1);
    race->Finish(s.Player(1), true);
    eng::Animator* second = s.Player(1)->rectUI()->object()->GetComponentInChildren<RQ_RaceAnim>()->object()->GetComponent<eng::Animator>();
    EXPECT_EQ(second->GetInteger("isWon"), 1);
    // One winning player is enough for the race to count as won, although the first to finish did
    // not win.
    EXPECT_TRUE(race->isWon);
    // The first player's animation ends first: one player is still racing, the race goes on.
    s.Seconds(2.5f);
    EXPECT_EQ(RQ_Race::me.get(), race);
    // The player whose animation has ended leaves the list, so six racers become five.
    EXPECT_EQ(race->racers.size(), 5u);
    s.Seconds(1.5f);
    EXPECT_EQ(RQ_Race::me.get(), nullptr);
    // The prize is paid once for the whole race, when its last player has left.
    EXPECT_EQ(RQ_Money::Count(), before + 5000);
}

TEST(RQ_Race, AMissingRouteTemplateIsAnErrorAndTheRaceEndsUnwon) {
    LoopOptions o;
    o.withRoute = false;
    RaceScene s(o);
    s.GiveCar(0);
    const int before = RQ_Money::Count();
    eng::LogCapture log;
    RQ_Race* race = s.Start();
    s.Seconds(0.5f);
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "Not found Race Trassa, name Loop"));
    // Without a route nobody is entered, but the race does not end here. It goes on until the
    // start animation is over, so me is checked only after 3.5 more seconds.
    EXPECT_TRUE(race->racers.empty());
    s.Seconds(3.5f);
    EXPECT_EQ(RQ_Race::me.get(), nullptr);
    EXPECT_TRUE(log.Contains("EventRace: isWon: False"));
    EXPECT_EQ(RQ_Money::Count(), before);
    EXPECT_FALSE(s.tw.world().FindObjectOfType<RQ_EventRace>()->isComplited);
}

TEST(RQ_Race, TheWeaponZoneOpensForAPlayerAndArmsEveryRacer) {
    RaceScene s;
    s.GiveCar(0);
    // A zone left open by an earlier race does not count for this one.
    RQ_RaceFireZone::isOpened = true;
    RQ_Race* race = s.Start();
    // The flag is static and survives a race, so Start has to clear it, or the zone would count as
    // open from the first moment.
    EXPECT_FALSE(RQ_RaceFireZone::isOpened);
    s.Seconds(0.5f);
    eng::SceneObject* zoneObj = s.tw.world().CreateObject("Zone");
    RQ_RaceFireZone* zone = zoneObj->AddComponent<RQ_RaceFireZone>();
    // Sends the input's car into the zone by calling the handler directly, and returns whether the
    // car then carries the weapon component.
    auto enter = [&](RQ_InputControl* in) {
        RQ_Control* c = in->current.get();
        zone->OnTriggerEnter(c->object()->GetComponent<eng::Collider>());
        return c->object()->GetComponent<RQ_CarToFire>() != nullptr;
    };
    // With a single player at index 0, index 3 is a computer driver.
    RQ_InputControl* bot = race->racers[3].get();
    // A bot gets its weapon even while the zone is closed, but does not open it. Only the player's
    // entry sets the flag.
    EXPECT_TRUE(enter(bot));
    EXPECT_FALSE(RQ_RaceFireZone::isOpened);
    EXPECT_TRUE(enter(s.Player(0)));
    EXPECT_TRUE(RQ_RaceFireZone::isOpened);
    // A car nobody races with is not armed.
    eng::SceneObject* stray = s.tw.world().Clone(eng::Content::Template(s.tw.world(), "Saloon"));
    // The zone is open by now, so a closed zone is not the reason that this car stays unarmed: it
    // is not the current car of any racer.
    zone->OnTriggerEnter(stray->GetComponent<eng::Collider>());
    EXPECT_FALSE(stray->GetComponent<RQ_CarToFire>());
}

TEST(RQ_Race, ARespawningBotGoesBackOntoItsBlockAtItsProgress) {
    RaceScene s;
    s.GiveCar(0);
    RQ_Race* race = s.Start();
    s.Seconds(0.5f);
    RQ_InputControl* bot = race->racers[4].get();
    RQ_CarControl* car = bot->current->ToCar();
    RQ_AI_Racing* d = bot->ai->GetAiRacing();
    // The check needs block_on, because the expected position is worked out from the distance at
    // that block's end.
    ASSERT_TRUE(car && d && d->calc_move_to->block_on);
    // On the grid, on the block that ends at the start line (40, 0): its progress says how far.
    const float x = 40 - (d->calc_move_to->block_on->wp_out->dist - d->complite);
    // The way left to the block's end is wp_out->dist minus complite. If 12 m were left, the car
    // would stand at 40 - 12 = 28 on the x axis.
    EXPECT_NEAR(x, car->transform()->position().x, 0.5f);
    // Knocked off the road and turned round, it comes back on the centre line facing the way on.
    car->transform()->SetPositionAndRotation({x, 1, 12}, eng::Quat::Euler(0, -90, 30));
    // The car stands 12 off the centre line, tilted and facing the wrong way, so both its place
    // and its rotation have to be set anew.
    car->Resp();
    ASSERT_TRUE(car->resp);
    const eng::Vec3 p = car->transform()->position();
    EXPECT_NEAR(p.x, x, 0.05f);
    EXPECT_NEAR(p.z, 0, 0.05f);
    eng::test::ExpectVec(car->transform()->forward(), eng::Vec3(1, 0, 0), 1e-3f);
    // The car comes back already rolling forward at a speed of 8 along its own axis, not standing
    // still.
    EXPECT_NEAR(car->body->LocalVelocity().z, 8, 0.01f);
}
