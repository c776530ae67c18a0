// The weapon base: first fill, selection hand-over when items arrive or run out, endless weapons,
// car mounts, pickup kinds, the turret aim and the muzzle-flash cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "characters/RQ_WeaponeInfo.h"
#include "characters/RQ_WeaponeSetup.h"
#include "support/ExpectMath.h"
#include "tests/characters/WeaponsSupport.h"

using namespace weapons_test;
using Type = RQ_Weapone::Type;
using Bonus = RQ_Bonus::BonusType;

TEST(RQ_Weapone, InitJoinsTheOwnerWithHalfAFillAndSwitchesOn) {
    struct Case {
        int fill, items;
    };
    // Half the fill is rounded down: 5 gives 2, 30 gives 15 and 1 gives 0. Each case gets its own
    // world, so the owner's list starts empty.
    for (Case c : {Case{5, 2}, Case{30, 15}, Case{1, 0}}) {
        WeaponsWorld w;
        auto* owner = w.Owner("Car");
        SceneObject* o = w.W().CreateObject("Weapon", owner->transform());
        auto* wp = o->AddComponent<CountingWeapone>();
        EXPECT_FALSE(wp->enabled()) << "no step before an owner takes it";
        wp->fill = c.fill;
        wp->max = 40;
        wp->Init();
        EXPECT_EQ(wp->itemCount(), c.items) << "fill " << c.fill;
        EXPECT_TRUE(wp->enabled());
        EXPECT_EQ(wp->control.get(), owner) << "found among the parents";
        ASSERT_EQ(owner->weapones.size(), 1u);
        wp->Init();
        EXPECT_EQ(owner->weapones.size(), 1u) << "listed once";
    }
}

TEST(RQ_Weapone, ItemsArrivingSelectTheWeaponOnlyWhenTheSelectedOneIsEmpty) {
    WeaponsWorld w;
    auto* owner = w.Owner("Car");
    auto* a = w.Arm<CountingWeapone>(owner, "A");  // 5 items: selected as the first with items
    ASSERT_EQ(owner->selectWeapone.get(), a);
    auto* b = w.Arm<CountingWeapone>(owner, "B");
    EXPECT_EQ(owner->selectWeapone.get(), a) << "A still has items";

    // B is emptied and hidden while A still has items, then A runs dry. With both at 0, the switch
    // can only come from B's own refill.
    b->SetItemCount(0);
    b->object()->SetActive(false);
    a->SetItemCount(0);
    b->SetItemCount(3);
    EXPECT_EQ(owner->selectWeapone.get(), b) << "A is empty: B takes over";
    EXPECT_TRUE(b->object()->activeSelf()) << "an emptied weapon is shown again when it gets items";
}

TEST(RQ_Weapone, TheLastItemHandsTheSelectionOnButNeverToTheNitro) {
    WeaponsWorld w;
    auto* owner = w.Owner("Car");
    auto* mines = w.Arm<CountingWeapone>(owner, "Mines");
    auto* nitro = w.Arm<CountingWeapone>(owner, "Nitro");
    // The nitro is listed second and has items, so without this flag it would be next in line
    // after the mines. The gun is passed over because it is empty, which leaves the rockets.
    nitro->canSelectIfOldWeaponeBeganEmpty = false;
    auto* gun = w.Arm<CountingWeapone>(owner, "Gun");
    gun->SetItemCount(0);
    auto* rockets = w.Arm<CountingWeapone>(owner, "Rockets");
    mines->SetItemCount(1);
    ASSERT_EQ(owner->selectWeapone.get(), mines);

    mines->Fire();
    EXPECT_EQ(mines->itemCount(), 0);
    EXPECT_EQ(owner->selectWeapone.get(), rockets) << "the first weapon with items that may take over";
    EXPECT_FALSE(mines->object()->activeSelf()) << "the empty weapon hides";
    EXPECT_EQ(mines->last_time_shot, w.Now());

    // Nothing else may take over: the selection stays on the emptied weapon.
    rockets->SetItemCount(1);
    // The nitro is now the one other weapon with items, and its flag bars it. The last rocket
    // therefore leaves the selection where it is, although the weapon still hides.
    mines->SetItemCount(0);
    owner->SetSelectWeapone(rockets);
    rockets->Fire();
    EXPECT_EQ(owner->selectWeapone.get(), rockets);
    EXPECT_FALSE(rockets->object()->activeSelf());
}

TEST(RQ_Weapone, AnEndlessWeaponRefillsOnItsLastItem) {
    WeaponsWorld w;
    auto* owner = w.Owner("Car");
    auto* wp = w.Arm<CountingWeapone>(owner, "Gun");
    wp->InfinityItems = true;
    // A fill of 4 differs from the 5 items given at arming, so a count of 4 shows that the refill
    // uses the current fill.
    wp->fill = 4;
    wp->SetItemCount(1);
    wp->Fire();
    EXPECT_EQ(wp->itemCount(), 4);
    EXPECT_TRUE(wp->object()->activeSelf());
    EXPECT_EQ(owner->selectWeapone.get(), wp);
}

TEST(RQ_Weapone, TheBaseFiresNothingAndADestroyedWeaponLeavesItsOwner) {
    WeaponsWorld w;
    auto* owner = w.Owner("Car");
    auto* wp = w.Arm<RQ_Weapone>(owner, "Plain");
    EXPECT_EQ(wp->itemCount(), 5);
    // ADD_FAILURE is reached only if Fire returns normally; an exception of an unrelated type is
    // not caught here and fails the test by itself.
    try {
        wp->Fire();
        ADD_FAILURE() << "the base weapon fired";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Imp it");
    }
    w.W().Destroy(wp->object());
    // The list is read after a step, which gives the destruction time to take effect.
    w.Step();
    EXPECT_TRUE(owner->weapones.empty());
}

TEST(RQ_Weapone, PickupKindsFeedTheirCarWeaponOnly) {
    struct Case {
        Type type;
        Bonus feeds;
    };
    const Bonus all[] = {Bonus::BonusMine, Bonus::BonusRoket, Bonus::BonusBullet, Bonus::BonusKey, Bonus::BonusBron,
                         Bonus::BonusAzot};
    WeaponsWorld w;
    RQ_Weapone* wp = w.W().CreateObject("Weapon")->AddComponent<RQ_Weapone>();
    for (Case c : {Case{Type::CarMine, Bonus::BonusMine}, Case{Type::CarRocket, Bonus::BonusRoket},
                   Case{Type::CarBullet, Bonus::BonusBullet}, Case{Type::CarAzot, Bonus::BonusAzot}}) {
        wp->type = c.type;
        // Each of the four weapon types is tried against the six pickups. BonusKey and BonusBron
        // feed none of the four, so they are refused in each round.
        for (Bonus b : all) EXPECT_EQ(wp->isType(b), b == c.feeds) << int(c.type) << " " << int(b);
    }
    wp->type = Type::Unknown;
    for (Bonus b : all) EXPECT_FALSE(wp->isType(b));
}

TEST(RQ_Weapone, AMountMakesItsWeaponOnceAndTopsItUpOnEveryCall) {
    WeaponsWorld w;
    auto* owner = w.Owner("Car");
    SceneObject* tmpl = w.W().CreateTemplate("Launcher");
    auto* proto = tmpl->AddComponent<CountingWeapone>();
    // With a fill of 4 and a maximum of 9 the first Create gives 2 + 4 = 6, and the second would
    // give 10 and is held at 9.
    proto->fill = 4;
    proto->max = 9;
    w.W().FinishBuild(tmpl);

    SceneObject* m = w.W().CreateObject("Mount", owner->transform());
    m->transform()->SetLocalPosition({0, 1, -1});
    auto* mount = m->AddComponent<RQ_WeaponeSetup>();
    EXPECT_EQ(mount->Create(), nullptr) << "no template, no weapon";
    mount->SelectPrefab = proto;
    RQ_Weapone* made = mount->Create();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->transform()->parent(), m->transform());
    eng::test::ExpectVec(made->transform()->position(), Vec3(0, 1, -1), 1e-5f);
    EXPECT_EQ(made->itemCount(), 6) << "half a fill (2), then one fill";
    EXPECT_FALSE(made->InfinityItems);
    // The second call returns the same weapon and only adds items; a new one would also show as a
    // second entry in the owner's list.
    EXPECT_EQ(mount->Create(), made);
    EXPECT_EQ(made->itemCount(), 9) << "capped at the maximum";
    EXPECT_EQ(owner->weapones.size(), 1u);

    // ForceInitInGame arms the car before the mount's first frame, for good.
    SceneObject* m2 = w.W().CreateObject("Mount 2", owner->transform());
    auto* forced = m2->AddComponent<RQ_WeaponeSetup>();
    forced->SelectPrefab = proto;
    forced->ForceInitInGame = true;
    // No Create call here: the step alone makes the mount arm the car, with the same 6 items as
    // above.
    w.Step();
    ASSERT_TRUE(forced->created);
    EXPECT_TRUE(forced->created->InfinityItems);
    EXPECT_EQ(forced->created->itemCount(), 6);
}

TEST(RQ_Weapone, TheTurretTurnsATenthOfTheWayEachFrame) {
    WeaponsWorld w;
    auto* owner = w.Owner("Car");
    auto* target = w.Owner("Target", {10, 0, 0});
    auto* wp = w.Arm<CountingWeapone>(owner, "Gun");
    SceneObject* turret = w.W().CreateObject("Turret", wp->transform());
    owner->to_fire = target;
    wp->LookAt(turret->transform());
    // 10 % of the way from straight ahead to 90 degrees right.
    EXPECT_NEAR(Vec3::Angle(turret->transform()->forward(), Vec3::Forward()), 9, 0.05f);
    // Each call leaves nine tenths of the remaining angle. With the first one that makes 61 calls,
    // so 90 * 0.9^61, about 0.15 degrees, is still missing and the turret stands at about 89.85.
    for (int i = 0; i < 60; ++i) wp->LookAt(turret->transform());
    float yaw = 90 * (1 - std::pow(0.9f, 61.0f));
    EXPECT_NEAR(Vec3::Angle(turret->transform()->forward(), Vec3::Forward()), yaw, 0.05f);
    owner->to_fire = nullptr;
    wp->LookAt(turret->transform());
    yaw *= 0.9f;
    EXPECT_NEAR(Vec3::Angle(turret->transform()->forward(), Vec3::Forward()), yaw, 0.05f) << "back toward ahead";
    // An empty weapon does not aim either.
    owner->to_fire = target;
    // The target is set again first, so the empty weapon is the sole reason to turn back: about
    // 80.87 degrees become 72.78.
    wp->SetItemCount(0);
    wp->LookAt(turret->transform());
    yaw *= 0.9f;
    EXPECT_NEAR(Vec3::Angle(turret->transform()->forward(), Vec3::Forward()), yaw, 0.05f);
}

TEST(RQ_WeaponeInfo, MuzzleFlashesComeInTurnStartingWithTheSecond) {
    WeaponsWorld w;
    SceneObject* o = w.W().CreateObject("Gun");
    auto* info = o->AddComponent<RQ_WeaponeInfo>();
    EXPECT_EQ(info->GetPartiles(), nullptr);
    SceneObject* a = w.Effect("A");
    SceneObject* b = w.Effect("B");
    SceneObject* c = w.Effect("C");
    info->firePartiles = {a, b, c};
    // The position moves on before it is read, so the first flash is b and a comes third.
    EXPECT_EQ(info->GetPartiles(), b);
    EXPECT_EQ(info->GetPartiles(), c);
    EXPECT_EQ(info->GetPartiles(), a);
    EXPECT_EQ(info->GetPartiles(), b);
    // The list shrinks while the position stands at the second entry; it has to wrap into the
    // single one left rather than read past the end.
    info->firePartiles = {a};
    EXPECT_EQ(info->GetPartiles(), a);
    EXPECT_EQ(info->GetPartiles(), a);
}
