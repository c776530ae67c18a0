// Hand weapons on test people: gun cadence and shots from the view camera, the models the pool
// lends to the hand, fists, sticky bombs and their detonator, and that none of them feeds on car
// pickups.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "characters/RQ_Bomb.h"
#include "characters/RQ_Chainsaw.h"
#include "characters/RQ_PlayerGlobalData.h"
#include "characters/RQ_PlayerWeaponeAk47.h"
#include "characters/RQ_PlayerWeaponeBomb.h"
#include "characters/RQ_PlayerWeaponeDetonator.h"
#include "characters/RQ_PlayerWeaponeHand.h"
#include "characters/RQ_PlayerWeaponeUzi.h"
#include "characters/RQ_Shots.h"
#include "characters/RQ_WeaponeInfo.h"
#include "characters/Zv_PlayerWeaponeGun.h"
#include "frame/RQ_CachObj.h"
#include "frame/RQ_CachParticles.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "players/RQ_ControlTriggers.h"
#include "tests/characters/OnFootSupport.h"
#include "tests/characters/WeaponsSupport.h"

using namespace eng;
using eng::test::OnFootWorld;
using But = RQ_InputControl::But;

namespace {

// Sets up a small world where a weapon component is put on a person, fired and watched as frames
// are stepped. The constructor fills in the model templates first; Shooter then makes a person
// with a view, Give attaches a weapon and by default selects it, and HoldFire or a direct Fire
// call starts it. The timing tests step past a weapon's repeat time before the first shot, then
// judge by game time, by the pool item in the hand or by the state of the target.
// RQ_Bomb::ListActiveBombs is static and outlives a world, so the tests that read it clear it
// first.
struct HandWorld : OnFootWorld {
    // Holds the templates the weapons borrow from; tests compare a pool item's fromObject with
    // these fields to see which model was lent.
    RQ_PlayerGlobalData* data = nullptr;
    RQ_Shots* shots = nullptr;

    // The small rig: it has no renderer, so its hands animate with no camera looking.
    HandWorld() : OnFootWorld(true) {
        // The templates must be in place before a weapon is selected, because selecting one takes
        // its model from here.
        SceneObject* d = world().CreateObject("PlayerGlobalData");
        data = d->AddComponent<RQ_PlayerGlobalData>();
        data->weapones.Gun = Model("Gun");
        data->weapones.Uzi = Model("Uzi");
        data->weapones.Ak47 = Model("Ak47");
        data->weapones.Detonator = Model("Detonator");
        data->weapones.Bomb = Model("Bomb", true);
        shots = world().CreateObject("Shots")->AddComponent<RQ_Shots>();
    }

    // A weapon model: a box with a fire point 0.3 m ahead and its hand pose; a bomb has a body
    // and its explosive.
    SceneObject* Model(const std::string& name, bool bomb = false) {
        SceneObject* t = world().CreateTemplate(name);
        // The info sits on a child, while basePos ends up on the model's root: the pistol test
        // expects the root's local position to be (0, 0.05, 0.1).
        SceneObject* info = world().NewObject("Info", t->transform(), true);
        auto* wi = info->AddComponent<RQ_WeaponeInfo>();
        SceneObject* fp = world().NewObject("FirePoint", info->transform(), true);
        fp->transform()->SetLocalPosition({0, 0, 0.3f});
        wi->firePoint = fp->transform();
        wi->basePos = {0, 0.05f, 0.1f};
        wi->baseRot = {0, 90, 0};
        if (bomb) {
            // The layer is found by name, which works here because the base constructor has
            // already loaded layers.xml.
            t->SetLayer(Layers::NameToLayer("Default"));
            t->AddComponent<SphereCollider>()->SetRadius(0.1f);
            // The throw test reads this body twice: kinematic while the bomb is held, then dynamic
            // with the throw's velocity.
            t->AddComponent<Body>()->SetMass(1);
            t->AddComponent<RQ_Bomb>();
        }
        // Comes last, when the children and components are all attached, so that the finished
        // template is complete.
        world().FinishBuild(t);
        return t;
    }

    // A person with a view camera on its input (a player's pane camera looking along +z, 1.6 m
    // up).
    RQ_PlayerControl* Shooter(Vec3 pos) {
        // Person gives the input that viewCamera is set on below, and steps ten frames before the
        // camera exists.
        RQ_PlayerControl* p = Person(pos);
        // The camera is an object of its own, not a child of the person, so the person's turning
        // or moving does not carry the view along.
        SceneObject* cam = world().CreateObject("View");
        cam->transform()->SetPosition(pos + Vec3(0, 1.6f, 0));
        p->input->viewCamera = cam->AddComponent<Camera>();
        return p;
    }

    // Adds the weapon to the person's own object and initialises it before any selection. With
    // select false it is carried but not put in the hand; with true it replaces the current
    // weapon, which gives its model back.
    template <class T>
    T* Give(RQ_PlayerControl* p, bool select = true) {
        T* w = p->object()->AddComponent<T>();
        w->Init();
        if (select) p->SetSelectWeapone(w);
        return w;
    }

    // Goes through ButChange because that raises the press and release events, which Set does not
    // promise. Fire stays down over later steps until this is called with false. The person must
    // have an input.
    static void HoldFire(RQ_Control* c, bool on) { c->input->ButChange(But::Human_Fire, on ? 1.0f : 0.0f); }
};

// Game times of the shots while fire is held for the given frames.
std::vector<float> ShotTimes(HandWorld& w, RQ_PlayerWeaponeBase* gun, int frames) {
    std::vector<float> times;
    // Starting from the present value leaves out a shot fired before the call; the caller has to
    // add that one itself.
    float last = gun->last_time_shot;
    for (int i = 0; i < frames; ++i) {
        w.tw.Step(1);
        // A shot shows as a change of last_time_shot, looked at once a frame, so at most one is
        // counted per frame.
        if (gun->last_time_shot != last) times.push_back(last = gun->last_time_shot);
    }
    return times;
}

}  // namespace

TEST(HandWeapons, HeldFireShootsOnTheFirstFrameAfterEachRepeatTimeAlongTheView) {
    struct Case {
        const char* name;
        float repeatMs;
    };
    for (Case c : {Case{"Uzi", 80}, Case{"Pistol", 400}, Case{"Ak47", 120}}) {
        // A fresh world for each gun, so that hits and shot times start from nothing.
        HandWorld w;
        RQ_PlayerControl* p = w.Shooter({0, 0, 0});
        // The wall is 1 m thick and centred at z = 10.5, so its near face is 10 m from the camera,
        // the same 10 that is passed to Impulse below.
        SceneObject* wall = w.Box("Wall", {0, 1.6f, 10.5f}, {6, 3, 1});
        auto* hits = wall->AddComponent<weapons_test::HitRecorder>();
        RQ_PlayerWeaponeBase* gun = nullptr;
        // The gun's type is a template argument and cannot come from the table, so the repeat time
        // picks it. Comparing floats exactly is fine here, as 80 and 400 are exact.
        if (c.repeatMs == 80) gun = w.Give<RQ_PlayerWeaponeUzi>(p);
        else if (c.repeatMs == 400) gun = w.Give<Zv_PlayerWeaponeGun>(p);
        else gun = w.Give<RQ_PlayerWeaponeAk47>(p);
        ASSERT_EQ(p->selectWeapone.get(), gun) << c.name;
        ASSERT_EQ(gun->repeatShotTime, c.repeatMs) << c.name;
        w.tw.Step(100);  // past the first repeat time of the run
        HandWorld::HoldFire(p, true);  // the press fires at once
        // The press has already fired, before ShotTimes takes its starting value, so the first
        // shot is put in by hand.
        std::vector<float> times = {gun->last_time_shot};
        // 150 frames are 2500 ms at 60 a second. Even the pistol, at about 417 ms a shot, gets
        // well past the four shots asked for below.
        for (float t : ShotTimes(w, gun, 150)) times.push_back(t);
        HandWorld::HoldFire(p, false);
        w.tw.Step(2);
        ASSERT_GE(times.size(), 4u) << c.name;
        for (size_t i = 1; i < times.size(); ++i) {
            const float gap = times[i] - times[i - 1];
            EXPECT_GT(gap, c.repeatMs) << c.name << " shot " << i;
            // A shot can only come on a frame, so it may be up to one frame late. For the Uzi, 80
            // ms falls between frames 4 (66.7 ms) and 5 (83.3 ms), so the gap is about 83.3 ms;
            // the half millisecond allows for rounding.
            EXPECT_LT(gap, c.repeatMs + 1000.0f / 60 + 0.5f) << c.name << " shot " << i;
        }
        // Every shot left the view camera along its forward axis: each one hit the wall ahead at
        // eye height with the simulated shot's speed and mass.
        EXPECT_EQ(hits->hits, int(times.size())) << c.name;
        EXPECT_NEAR(hits->last.pos.y, 1.6f, 0.01f) << c.name;
        EXPECT_NEAR(hits->last.impVal, RQ_Shots::Impulse(700, 5.6f, 10), 1) << c.name;
        EXPECT_EQ(hits->last.whoDidIt.get(), p) << c.name;
        EXPECT_EQ(gun->itemCount(), 5) << c.name << ": hand weapons never spend";
    }
}

TEST(HandWeapons, SelectingLendsAModelFromThePoolAndDeselectingGivesItBack) {
    HandWorld w;
    RQ_PlayerControl* p = w.Shooter({0, 0, 0});
    // Must exist before the weapon is given, as the selection inside Give is what writes the
    // warning.
    LogCapture log;
    auto* gun = w.Give<Zv_PlayerWeaponeGun>(p);
    ASSERT_TRUE(gun->cachItem);
    // Kept apart from the pool item, since deselecting clears cachItem and the model is still
    // checked afterwards.
    SceneObject* model = gun->cachItem->obj.get();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(gun->cachItem->fromObject.get(), w.data->weapones.Gun.get());
    EXPECT_TRUE(model->activeInHierarchy());
    ASSERT_TRUE(gun->weaponeInfo);
    EXPECT_EQ(gun->weaponeInfo->object()->transform()->parent(), model->transform());
    EXPECT_EQ(model->transform()->localPosition(), Vec3(0, 0.05f, 0.1f));
    EXPECT_GE(log.Count(LogLevel::Warning), 1) << "the selection is logged";

    auto* uzi = w.Give<RQ_PlayerWeaponeUzi>(p);
    EXPECT_FALSE(gun->cachItem);
    EXPECT_FALSE(gun->weaponeInfo);
    EXPECT_FALSE(model->activeSelf()) << "back in the pool";
    ASSERT_TRUE(uzi->cachItem);
    EXPECT_EQ(uzi->cachItem->fromObject.get(), w.data->weapones.Uzi.get());

    // The pistol again takes the same pooled model.
    p->SetSelectWeapone(gun);
    ASSERT_TRUE(gun->cachItem);
    EXPECT_EQ(gun->cachItem->obj.get(), model);
}

TEST(HandWeapons, CarPickupsAndBoxesPassAWalkersWeaponsBy) {
    HandWorld w;
    RQ_PlayerControl* p = w.Shooter({0, 0, 0});
    std::vector<RQ_Weapone*> list = {w.Give<RQ_PlayerWeaponeHand>(p, false), w.Give<Zv_PlayerWeaponeGun>(p, false),
                                     w.Give<RQ_PlayerWeaponeBomb>(p, false)};
    // All three are carried but none is selected: the refusal belongs to the weapon's type, not to
    // what is in the hand.
    for (RQ_Weapone* h : list) {
        EXPECT_EQ(h->type, RQ_Weapone::Type::Unknown);
        for (auto kind : {RQ_Bonus::BonusType::BonusAzot, RQ_Bonus::BonusType::BonusBullet, RQ_Bonus::BonusType::BonusRoket,
                          RQ_Bonus::BonusType::BonusMine})
            EXPECT_FALSE(h->isType(kind));
    }
    // With three weapons on the person, a search for a car's type still finds nothing.
    EXPECT_EQ(p->GetWeapone(RQ_Weapone::Type::CarAzot), nullptr);
}

TEST(HandWeapons, APunchKnocksOverOnlyAPersonWithinAMetreAfterASecond) {
    struct Case {
        float dist;
        bool knocked;
    };
    // The two distances lie either side of the one metre reach.
    for (Case c : {Case{0.9f, true}, Case{1.1f, false}}) {
        HandWorld w;
        RQ_PlayerControl* puncher = w.Person({0, 0, 0});
        RQ_PlayerControl* victim = w.Person({0, 0, c.dist});
        auto* near = puncher->object()->AddComponent<RQ_ControlTriggers>();
        w.tw.Step(1);
        // The victim is put in the list by hand in both cases, so the one at 1.1 m is missed
        // because of distance and not because the trigger failed to notice it.
        near->inside.push_back(victim);
        auto* fists = w.Give<RQ_PlayerWeaponeHand>(puncher);
        ASSERT_TRUE(fists->isDefWeapone());
        const int live = victim->live();
        w.tw.Step(100);  // past the first 1500 ms of the run
        fists->Fire();
        const float start = RQ_Zelqa_Time::GameThisFrame;
        ASSERT_TRUE(fists->wasShot);
        // Stops on the first frame past 950 ms, just short of the second, to show that the victim
        // is still standing.
        ASSERT_TRUE(w.StepUntil([&] { return RQ_Zelqa_Time::GameThisFrame - start > 950; }, 120));
        EXPECT_FALSE(victim->ragdoll->isRagdolled) << c.dist << ": not before the punch lands";
        // Ten frames are about 167 ms, so the punch has to end by roughly 1.13 s after the press.
        ASSERT_TRUE(w.StepUntil([&] { return !fists->wasShot; }, 10)) << c.dist;
        w.tw.Step(1);
        EXPECT_EQ(victim->ragdoll->isRagdolled, c.knocked) << c.dist;
        EXPECT_EQ(victim->live(), live) << c.dist << ": punches do no harm";
        EXPECT_FALSE(puncher->ragdoll->isRagdolled);
        // Another press within 1500 ms of the first does nothing.
        fists->Fire();
        EXPECT_FALSE(fists->wasShot);
    }
}

TEST(HandWeapons, ABombLeavesTheHandAtHalfASecondAndTheNextComesAtASecond) {
    HandWorld w;
    RQ_PlayerControl* p = w.Shooter({0, 0, 0});
    // The list is static, so bombs from an earlier test could still be in it and upset the counts
    // below.
    RQ_Bomb::ListActiveBombs.clear();
    auto* bombs = w.Give<RQ_PlayerWeaponeBomb>(p);
    ASSERT_TRUE(bombs->cachItem);
    // Remembered now because cachItem is emptied when the bomb leaves the hand.
    SceneObject* first = bombs->cachItem->obj.get();
    ASSERT_TRUE(bombs->body);
    EXPECT_TRUE(bombs->body->isKinematic()) << "held";
    w.tw.Step(100);
    bombs->Fire();
    const float start = RQ_Zelqa_Time::GameThisFrame;
    EXPECT_TRUE(bombs->ForceRotatePlayer());
    ASSERT_TRUE(w.StepUntil([&] { return !bombs->cachItem; }, 60));
    EXPECT_GT(RQ_Zelqa_Time::GameThisFrame - start, 500);
    // The release comes on the first frame after 500 ms, so it may be one frame late, plus 1 ms
    // for rounding.
    EXPECT_LT(RQ_Zelqa_Time::GameThisFrame - start, 500 + 1000.0f / 60 + 1);
    Body* thrown = first->GetComponent<Body>();
    EXPECT_FALSE(thrown->isKinematic());
    EXPECT_NEAR(thrown->velocity().z, 10, 0.5f) << "along the view";
    ASSERT_EQ(RQ_Bomb::ListActiveBombs.size(), 1u);
    EXPECT_EQ(RQ_Bomb::ListActiveBombs[0].get(), first->GetComponent<RQ_Bomb>());
    // The bomb records the thrower's input, not the person's control.
    EXPECT_EQ(first->GetComponent<RQ_Bomb>()->whoActivate.get(), p->input.get());

    ASSERT_TRUE(w.StepUntil([&] { return !bombs->wasShot; }, 60));
    EXPECT_GT(RQ_Zelqa_Time::GameThisFrame - start, 1000);
    ASSERT_TRUE(bombs->cachItem);
    EXPECT_NE(bombs->cachItem->obj.get(), first) << "a new bomb in the hand";
    EXPECT_FALSE(bombs->ForceRotatePlayer());

    // Deselecting while a throw is under way, after the bomb left: nothing to give back.
    w.tw.Step(40);  // past the 1500 ms between throws
    bombs->Fire();
    ASSERT_TRUE(bombs->wasShot);
    // 40 frames are about 667 ms: after the release at 500 ms but before the next bomb comes at
    // 1000 ms, so the hand is empty in the middle of a throw.
    w.tw.Step(40);
    ASSERT_FALSE(bombs->cachItem);
    // Selecting the detonator ends the throw, which clears wasShot, but the bomb already thrown
    // stays in the list.
    auto* det = w.Give<RQ_PlayerWeaponeDetonator>(p);
    EXPECT_FALSE(bombs->wasShot);
    EXPECT_EQ(RQ_Bomb::ListActiveBombs.size(), 2u);

    // The detonator sets both off and hands back the bombs (laid well away from the thrower, whom
    // the blasts would otherwise knock over).
    for (size_t i = 0; i < RQ_Bomb::ListActiveBombs.size(); ++i)
        RQ_Bomb::ListActiveBombs[i]->transform()->SetPosition({float(i) * 4, 0.2f, 80});
    det->Fire();
    EXPECT_TRUE(RQ_Bomb::ListActiveBombs.empty());
    EXPECT_EQ(p->selectWeapone.get(), bombs);
    EXPECT_TRUE(bombs->cachItem) << "a bomb in the hand again";
}

TEST(HandWeapons, TheDetonatorWithNoBombsOutOnlySwitchesToTheBombs) {
    HandWorld w;
    RQ_PlayerControl* p = w.Shooter({0, 0, 0});
    RQ_Bomb::ListActiveBombs.clear();
    // Given first and not selected, so that the detonator is the weapon in the hand and has bombs
    // to switch to.
    auto* bombs = w.Give<RQ_PlayerWeaponeBomb>(p, false);
    auto* det = w.Give<RQ_PlayerWeaponeDetonator>(p);
    ASSERT_EQ(p->selectWeapone.get(), det);
    HandWorld::HoldFire(p, true);
    w.tw.Step(1);
    EXPECT_EQ(p->selectWeapone.get(), bombs);
    EXPECT_FALSE(det->firePressed);
    EXPECT_FALSE(det->ForceRotatePlayer());
    // Fire is still held down while the bombs become the current weapon, so the press that
    // switched must not count as a throw as well.
    EXPECT_FALSE(bombs->wasShot) << "switching throws nothing";
}

TEST(HandWeapons, TheChainsawIsAPooledObjectOfItsOwnThatRevsWithSparks) {
    HandWorld w;
    RQ_PlayerControl* p = w.Shooter({0, 0, 0});
    SceneObject* sparks = weapons_test::WeaponsWorld::EffectIn(w.world(), "Sparks");
    SceneObject* t = w.world().CreateTemplate("Saw");
    auto* info = t->AddComponent<RQ_WeaponeInfo>();
    SceneObject* tip = w.world().NewObject("Tip", t->transform(), true);
    info->firePoint = tip->transform();
    info->firePartiles = {sparks};
    t->AddComponent<RQ_Chainsaw>();
    w.world().FinishBuild(t);

    // Unlike the other weapons, the component lives on the pooled object itself and not on the
    // person, so Give is not used: the object is taken from the pool and handed over together with
    // its pool item.
    SceneObject* saw = RQ_CachObj::me()->Get(t);
    auto* cs = saw->GetComponent<RQ_Chainsaw>();
    cs->InitToPlayer(p, RQ_CachObj::me()->ItemOf(saw));
    EXPECT_EQ(p->transform()->parent(), nullptr) << "the person stays where it is";
    ASSERT_EQ(cs->control.get(), p);
    EXPECT_EQ(cs->type, RQ_Weapone::Type::Unknown);
    p->SetSelectWeapone(cs);
    ASSERT_EQ(cs->weaponeInfo.get(), saw->GetComponent<RQ_WeaponeInfo>());

    auto played = [&] {
        int n = 0;
        // Counts the pool's items made from the sparks template, so one more burst would show as
        // one more item.
        for (const auto& it : RQ_CachParticles::me()->items) n += it->fromObject.get() == sparks ? 1 : 0;
        return n;
    };
    w.tw.Step(10);
    cs->Fire();
    EXPECT_TRUE(cs->wasShot);
    EXPECT_EQ(played(), 1);
    // No frame is stepped between the two calls, so no game time has passed since the first.
    cs->Fire();  // within 80 ms
    EXPECT_EQ(played(), 1);

    // Dropping it puts the chainsaw object back in the pool; it stays among the person's weapons.
    auto* gun = w.Give<Zv_PlayerWeaponeGun>(p);
    ASSERT_EQ(p->selectWeapone.get(), gun);
    EXPECT_FALSE(saw->activeSelf());
    EXPECT_FALSE(cs->cachItem);
    // cs is still valid here because the saw was only switched off, not destroyed, and its
    // component with it.
    EXPECT_NE(std::find_if(p->weapones.begin(), p->weapones.end(), [&](const Ref<RQ_Weapone>& r) { return r.get() == cs; }),
              p->weapones.end());
}
