// Checkpoints of a lap race and the race HUD: the ring and its order, who takes a checkpoint, the
// final lap, the texts, the countdown and the aim marker.
#include <gtest/gtest.h>

#include "ai/RaceSceneSupport.h"
#include "ai/RQ_AI_Trassa.h"
#include "platform/physics/Collider.h"
#include "players/RQ_Touchs.h"
#include "support/ExpectMath.h"

using race_test::LoopOptions;
using race_test::RaceScene;

namespace {

// The checkpoints of the running race's route, in hierarchy order.
std::vector<RQ_RaceDirection*> Checkpoints(RQ_Race* race) {
    return race->trassa_select->object()->GetComponentsInChildren<RQ_RaceDirection>(true);
}

// Calls the trigger handler directly with the car's own collider, so no car has to be driven to
// the checkpoint and no physics step is needed.
void Enter(RQ_RaceDirection* cp, RQ_Control* c) { cp->OnTriggerEnter(c->object()->GetComponent<eng::Collider>()); }

bool Shown(const RQ_RaceDirection* cp) { return cp->object()->activeSelf(); }

// The player must have a car before Start, and the half second lets the load event run. After that
// the route and the racers exist, while the count-down is still going.
struct Loaded {
    RaceScene s;
    RQ_Race* race;
    explicit Loaded(const LoopOptions& o) : s(o) {
        s.GiveCar(0);
        race = s.Start();
        s.Seconds(0.5f);
    }
    RQ_Control* PlayerCar() { return s.Player(0)->current.get(); }
    // Players come first in racers and the computer drivers after them, so with a single player
    // the last entry is a bot.
    RQ_Control* BotCar() { return race->racers.back()->current.get(); }
};

}  // namespace

TEST(RQ_RaceDirection, TheCheckpointsFormARingInRouteOrder) {
    LoopOptions o;
    o.checkpoints = {10, 4, 7};  // listed out of route order
    Loaded l(o);
    // The result follows the hierarchy, not the route, so cps[1] is the nearest checkpoint to the
    // start, then cps[2], then cps[0].
    std::vector<RQ_RaceDirection*> cps = Checkpoints(l.race);
    ASSERT_EQ(cps.size(), 3u);
    // Labels along the route from the start at (40, 0): 150 m, 260 m and 370 m.
    EXPECT_NEAR(cps[1]->distToStart, 150, 0.5f);
    EXPECT_NEAR(cps[2]->distToStart, 260, 0.5f);
    EXPECT_NEAR(cps[0]->distToStart, 370, 0.5f);
    // The links follow distToStart and not the order of the list: 150 leads to 260, 260 to 370,
    // and 370 back to 150.
    EXPECT_EQ(cps[1]->next.get(), cps[2]);
    EXPECT_EQ(cps[2]->next.get(), cps[0]);
    EXPECT_EQ(cps[0]->next.get(), cps[1]);
    // The race starts with just the checkpoint of the smallest distance visible; the others wait
    // until their turn comes.
    EXPECT_TRUE(Shown(cps[1]));
    EXPECT_FALSE(Shown(cps[0]) || Shown(cps[2]));
    // Each arrow lies along the way from its next one to itself.
    const eng::Vec3 f = cps[1]->transform()->forward();
    const eng::Vec3 want = race_test::Flat(cps[1]->transform()->position() - cps[2]->transform()->position());
    eng::test::ExpectVec(f, want.Normalized(), 1e-4f);
    EXPECT_FALSE(cps[1]->isSprint);
}

TEST(RQ_RaceDirection, EqualLabelsKeepTheirOrderUnderTheRoute) {
    LoopOptions o;
    // Three equal labels leave the distance with nothing to decide. The order has to be stable
    // then, or the first checkpoint and the links could differ from the hierarchy.
    o.checkpoints = {4, 4, 4};
    Loaded l(o);
    std::vector<RQ_RaceDirection*> cps = Checkpoints(l.race);
    ASSERT_EQ(cps.size(), 3u);
    EXPECT_TRUE(Shown(cps[0]));
    EXPECT_EQ(cps[0]->next.get(), cps[1]);
    EXPECT_EQ(cps[1]->next.get(), cps[2]);
    EXPECT_EQ(cps[2]->next.get(), cps[0]);
}

TEST(RQ_RaceDirection, APlayerTakesACheckpointABotDoesNot) {
    Loaded l({});
    std::vector<RQ_RaceDirection*> cps = Checkpoints(l.race);
    ASSERT_EQ(cps.size(), 2u);
    int taken = 0;
    // The callback gets the checkpoint that was taken, and counting its calls shows whether a
    // contact was accepted at all.
    cps[0]->takeCallBack = [&](RQ_RaceDirection* cp) {
        EXPECT_EQ(cp, cps[0]);
        ++taken;
    };
    // A bot's contact changes nothing: the arrow stays, the next one stays hidden and the callback
    // is not run. Otherwise a bot ahead of the player would use up the player's checkpoints.
    Enter(cps[0], l.BotCar());
    EXPECT_TRUE(Shown(cps[0]));
    EXPECT_FALSE(Shown(cps[1]));
    EXPECT_EQ(taken, 0);
    // Taking a checkpoint hides it, shows its next one and reports it once.
    Enter(cps[0], l.PlayerCar());
    EXPECT_FALSE(Shown(cps[0]));
    EXPECT_TRUE(Shown(cps[1]));
    EXPECT_EQ(taken, 1);
    // Round the ring.
    Enter(cps[1], l.PlayerCar());
    EXPECT_TRUE(Shown(cps[0]));
    EXPECT_FALSE(Shown(cps[1]));
}

TEST(RQ_RaceDirection, OnTheFinalLapTheRingStopsAfterTheLastCheckpoint) {
    Loaded l({});
    std::vector<RQ_RaceDirection*> cps = Checkpoints(l.race);
    Enter(cps[0], l.PlayerCar());
    // The final lap and the player's progress are static values of the race, so the test writes
    // them directly instead of driving a lap.
    RQ_Race::isFinalLap = true;
    RQ_Race::complite_player_CurLap = 380;  // past the first checkpoint's 150 m
    // The next in the ring would be cps[0] at 150 m, but a progress of 380 m is already past it.
    // On the final lap it is not needed again, so no checkpoint is shown.
    Enter(cps[1], l.PlayerCar());
    EXPECT_FALSE(Shown(cps[0]));
    EXPECT_FALSE(Shown(cps[1]));
    // Shown again on the final lap beyond the ring, an arrow points at the finish instead.
    cps[1]->object()->SetActive(true);
    // The finish takes the place of the next checkpoint in the arrow's direction, which is
    // otherwise worked out in the same way.
    const eng::Vec3 finish = l.race->trassa_select->finish_id->GetPosW();
    const eng::Vec3 want = race_test::Flat(cps[1]->transform()->position() - finish);
    eng::test::ExpectVec(cps[1]->transform()->forward(), want.Normalized(), 1e-4f);
}

TEST(RQ_RaceDirection, ASingleCheckpointOnceTakenStaysHidden) {
    LoopOptions o;
    o.checkpoints = {4};
    Loaded l(o);
    std::vector<RQ_RaceDirection*> cps = Checkpoints(l.race);
    ASSERT_EQ(cps.size(), 1u);
    // The ring has one member, which is its own next. Hiding it and then showing the next would
    // bring it straight back, and this is the case the last check guards.
    EXPECT_EQ(cps[0]->next.get(), cps[0]);
    EXPECT_TRUE(Shown(cps[0]));
    Enter(cps[0], l.PlayerCar());
    EXPECT_FALSE(Shown(cps[0]));
}

TEST(RQ_RaceUI, PositionAndLapTexts) {
    Loaded l({});
    RQ_RaceUI* hud = l.s.Player(0)->ui.race.get();
    ASSERT_TRUE(hud);
    hud->SetPos(2, 6);
    EXPECT_EQ(hud->Position->text, "2/6");
    // Only a new first number refreshes the text.
    hud->SetPos(2, 5);
    EXPECT_EQ(hud->Position->text, "2/6");
    // Place 3 differs from place 2, so the whole text is written anew and now also picks up the
    // total of 5 that the call before left out.
    hud->SetPos(3, 5);
    EXPECT_EQ(hud->Position->text, "3/5");
    hud->SetLaps(2, 3);
    EXPECT_EQ(hud->Laps->text, "2/3");
}

TEST(RQ_RaceUI, TheCountdownShowsTenDownToZeroAndElevenLoses) {
    Loaded l({});
    // Together with the half second in Loaded this makes four seconds, enough for the count-down
    // to end and the race to be running.
    l.s.Seconds(3.5f);
    RQ_RaceUI* hud = l.s.Player(0)->ui.race.get();
    ASSERT_TRUE(hud);
    EXPECT_FALSE(hud->Back2RaceRoot->activeSelf());
    // The argument is the time spent out of the race, while the text shows what is left of ten: 1
    // gives 9 and 10 gives 0. An argument of 0 means back in the race and hides the group.
    hud->SetOutOfRaceTime(1);
    EXPECT_TRUE(hud->Back2RaceRoot->activeSelf());
    EXPECT_EQ(hud->Back2RaceTxt->text, "9");
    hud->SetOutOfRaceTime(10);
    EXPECT_EQ(hud->Back2RaceTxt->text, "0");
    hud->SetOutOfRaceTime(0);
    EXPECT_FALSE(hud->Back2RaceRoot->activeSelf());
    RQ_AI_Racing* d = l.s.Player(0)->ai->GetAiRacing();
    EXPECT_FALSE(d->is_finish);
    // One step past the last number shown, the player's driver is marked as finished without a
    // win.
    hud->SetOutOfRaceTime(11);
    EXPECT_TRUE(d->is_finish);
    EXPECT_FALSE(l.race->isWon);
}

TEST(RQ_RaceUI, TheAimMarkerFollowsItsTargetAndHidesTwoFramesAfterTheLast) {
    Loaded l({});
    RQ_RaceUI* hud = l.s.Player(0)->ui.race.get();
    ASSERT_TRUE(hud);
    EXPECT_FALSE(hud->aimRoot->activeSelf());
    RQ_Control* target = l.BotCar();
    // The marker's panel shows the target's health as its width, so a live value of 50 gives half
    // of baseSize.x.
    target->SetLive(50);
    hud->SetFireTo(target);
    EXPECT_TRUE(hud->aimRoot->activeSelf());
    EXPECT_FLOAT_EQ(hud->aimPanel->sizeDelta().x, RQ_RaceUI::baseSize.x / 2);
    // The marker sits at the target's position as seen by this player's camera, so the expected
    // point is projected through the same input.
    const eng::Vec3 p = l.s.Player(0)->WorldToScreenPointScreen(target->transform()->position());
    eng::test::ExpectVec(hud->aim->anchoredPosition(), eng::Vec2(p.x, p.y), 1e-3f);
    // One call to SetFireTo keeps the marker through the next frame but not the one after, so it
    // has to be called again for as long as there is a target.
    l.s.tw.Step(1);
    EXPECT_TRUE(hud->aimRoot->activeSelf());
    l.s.tw.Step(1);
    EXPECT_FALSE(hud->aimRoot->activeSelf());
    // The player's car shows its weapon target on the HUD every frame.
    l.s.Player(0)->current->to_fire = target;
    // Three frames are more than a single call lasts, so the marker can only still be there if the
    // HUD was told its target again in between.
    l.s.tw.Step(3);
    EXPECT_TRUE(hud->aimRoot->activeSelf());
}

TEST(RQ_RaceUI, WithTouchControlsThePositionGroupMovesDown) {
    Loaded l({});
    RQ_RaceUI* hud = l.s.Player(0)->ui.race.get();
    ASSERT_TRUE(hud);
    eng::ui::RectTransform* group = hud->PosLapsRoot->GetComponent<eng::ui::RectTransform>();
    group->transform()->SetLocalScale({0.5f, 0.5f, 1});
    l.s.tw.Step(1);
    eng::test::ExpectVec(group->anchoredPosition(), eng::Vec2(0, 0), 1e-4f);
    // instanceCount is static and outlives this test, so its value is kept here and put back at
    // the end.
    const int before = RQ_Touchs::instanceCount;
    RQ_Touchs::instanceCount = 1;
    l.s.tw.Step(1);
    const float h = l.s.Player(0)->rectUI()->size().y;
    eng::test::ExpectVec(group->anchoredPosition(), eng::Vec2(-50, h - 50), 1e-3f);
    RQ_Touchs::instanceCount = before;
}
