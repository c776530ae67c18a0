// Weapons in play, headless. On foot in the city, player 1 throws a sticky bomb onto the car parked
// ahead of the start marker and sets it off with the detonator. In the weapons demo each person
// holds its hand weapon and F1 hands player 1 from one to the next. In a race on the test loop
// with a weapon zone, a pickup taken is gone for 3000 ms and fades back in, and on the final lap
// the pickups the leading player has left behind go away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/PoolSupport.h"
#include "ai/RQ_AI_TrassaBlocks.h"
#include "ai/RQ_Race.h"
#include "ai/RQ_RaceFireZone.h"
#include "ai/RQ_TrafficSpawner.h"
#include "ai/RaceSceneSupport.h"
#include "characters/RQ_Bomb.h"
#include "characters/RQ_Bonus.h"
#include "characters/RQ_BonusBox.h"
#include "characters/RQ_CarToFire.h"
#include "characters/RQ_Chainsaw.h"
#include "characters/RQ_PlayerWeaponeAk47.h"
#include "characters/RQ_PlayerWeaponeBomb.h"
#include "characters/RQ_PlayerWeaponeDetonator.h"
#include "characters/RQ_PlayerWeaponeHand.h"
#include "characters/RQ_PlayerWeaponeUzi.h"
#include "characters/RQ_WeaponMine.h"
#include "characters/RQ_WeaponRoket.h"
#include "characters/RQ_WeaponeBullet.h"
#include "characters/RQ_WeaponeGun1.h"
#include "characters/RQ_WeaponeInfo.h"
#include "characters/RQ_WeaponeMine1.h"
#include "characters/RQ_WeaponeRocket1.h"
#include "characters/Zv_PlayerWeaponeGun.h"
#include "frame/RQ_Game_Camera.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/input/Input.h"
#include "platform/input/InputModule.h"
#include "platform/input/InputScript.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "players/RQ_InputControl.h"
#include "scenarios/OnFootSceneSupport.h"
#include "support/ExpectMath.h"
#include "vehicles/RQ_CarBron.h"
#include "vehicles/RQ_CarDamageMesh.h"
#include "vehicles/RQ_CarKill.h"

using eng::SceneObject;
using eng::Vec2;
using eng::Vec3;
using But = RQ_InputControl::But;

namespace {

float Now() { return RQ_Zelqa_Time::GameThisFrame; }

template <class T>
bool Is(const RQ_Weapone* w) {
    return dynamic_cast<const T*>(w) != nullptr;
}

// The car's body differs from how it was: one of its deformable meshes took a dent (`Dented`), or
// a dent or a blast's scorch changed its vertex colours (`Marked`).
struct Hull {
    struct Mesh {
        eng::MeshFilter* filter;
        std::vector<Vec3> vertices;
        std::vector<eng::Color32> colors;
    };
    std::vector<Mesh> meshes;
    explicit Hull(RQ_CarControl* car) {
        for (RQ_CarDamageMesh* m : car->object()->GetComponentsInChildren<RQ_CarDamageMesh>())
            if (auto* f = m->object()->GetComponent<eng::MeshFilter>(); f && f->sharedMesh())
                meshes.push_back({f, f->sharedMesh()->vertices, f->sharedMesh()->colors});
    }
    bool Dented() const {
        return std::any_of(meshes.begin(), meshes.end(), [](const Mesh& m) { return m.filter->sharedMesh()->vertices != m.vertices; });
    }
    bool Marked() const {
        auto same = [](const eng::Color32& a, const eng::Color32& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
        return std::any_of(meshes.begin(), meshes.end(), [&](const Mesh& m) {
            const auto& now = m.filter->sharedMesh()->colors;
            return !std::equal(now.begin(), now.end(), m.colors.begin(), m.colors.end(), same);
        });
    }
};

// ---- on foot in the city --------------------------------------------------------------------

// Player 1 on foot in the city with the car parked ahead of the start marker. The street's traffic
// stays away (what happens here is between the player and that car). The player aims with a view
// camera of the test's own at eye height, pointed at the car before every frame: shots and throws
// leave along where the player looks. The camera rig is taken off the player's input, or its chase
// step would put the view back behind the person's shoulder, looking down at the street.
struct Street : eng::test::OnFootScene {
    RQ_PlayerControl* p = nullptr;
    RQ_CarControl* car = nullptr;
    eng::Camera* eye = nullptr;

    Street() : OnFootScene("City") {
        StopTraffic();
        car = Car("Player Car");
    }
    // Player 1 `back` metres behind the parked car on its lane, looking at the middle of its tail.
    void StandBehind(float back) {
        tw.Step(30);  // the car settles on its wheels
        const Vec3 c = car->transform()->position();
        p = Player({c.x, 0.1f, c.z - back}, 0);
        eye = world().CreateObject("Aim")->AddComponent<eng::Camera>();
        p->input->viewCamera = eye;
        p->input->cam = nullptr;
        Aim();
    }
    // At a point of the car (`aimAt`, car space; the middle of its body unless told), from 1.6 m
    // above the player's feet and beside the head, as a camera over the shoulder sees it (a view
    // from inside the head would shoot the person's own head bone).
    Vec3 aimAt{0, 0.5f, 0};
    void Aim() {
        const Vec3 from = p->transform()->position() + Vec3(0.6f, 1.6f, 0);
        const Vec3 at = car->transform()->TransformPoint(aimAt);
        eye->transform()->SetPositionAndRotation(from, eng::Quat::LookRotation(at - from));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Aim();
            tw.Step(1);
        }
    }
    template <class P>
    bool AimedUntil(P pred, int maxFrames) {
        // Aims before each frame it steps.
        return tw.StepUntil(
            [&] {
                if (pred()) return true;
                Aim();
                return false;
            },
            maxFrames);
    }
    void TapFire() {
        Key(But::Human_Fire, true);
        Frames(1);
        Key(But::Human_Fire, false);
        Frames(1);
    }
    template <class T>
    T* Give() {
        T* w = p->object()->AddComponent<T>();
        w->Init();
        p->SetSelectWeapone(w);
        return w;
    }
};

TEST(WeaponsInPlay, AStickyBombThrownOntoTheParkedCarSticksAndTheDetonatorBlowsItUp) {
    Street s;
    ASSERT_TRUE(s.car);
    s.StandBehind(4.5f);
    ASSERT_TRUE(s.p);
    RQ_Bomb::ListActiveBombs.clear();
    s.Give<RQ_PlayerWeaponeBomb>();
    s.Frames(100);  // past the time between throws
    s.TapFire();
    RQ_Bomb* bomb = nullptr;
    ASSERT_TRUE(s.AimedUntil(
        [&] {
            bomb = RQ_Bomb::ListActiveBombs.empty() ? nullptr : RQ_Bomb::ListActiveBombs[0].get();
            return bomb && bomb->transform()->IsChildOf(s.car->transform());
        },
        120))
        << "the bomb sticks to the car";
    // It rides along when the car is pushed.
    const Vec3 offset = s.car->transform()->InverseTransformPoint(bomb->transform()->position());
    s.car->body->SetVelocity({1.5f, 0, 0});
    s.tw.Step(20);
    eng::test::ExpectVec(s.car->transform()->InverseTransformPoint(bomb->transform()->position()), offset, 0.05f);

    const int live = s.car->live();
    s.Give<RQ_PlayerWeaponeDetonator>();
    s.TapFire();
    EXPECT_TRUE(RQ_Bomb::ListActiveBombs.empty()) << "set off";
    s.tw.Step(5);
    EXPECT_LT(s.car->live(), live - 50) << "a bomb on the car all but kills it";
}

// ---- the weapons demo -------------------------------------------------------------------------

TEST(WeaponsInPlay, InTheWeaponsDemoEachPersonHoldsItsWeaponAndF1HandsPlayer1OnToTheNext) {
    struct Dev {  // a development run (--dev)
        Dev() { eng::App::SetDevelopmentBuild(true); }
        ~Dev() { eng::App::SetDevelopmentBuild(false); }
    } dev;
    eng::test::OnFootScene s("WeaponsDemo");
    s.tw.Step(10);
    struct Case {
        const char* person;
        bool (*selected)(const RQ_Weapone*);  // of the weapon's class
        bool model;                           // a model in the hand
    };
    const Case cases[] = {{"Pistol", &Is<Zv_PlayerWeaponeGun>, true},
                          {"Sub-machine Gun", &Is<RQ_PlayerWeaponeUzi>, true},
                          {"Rifle", &Is<RQ_PlayerWeaponeAk47>, true},
                          {"Sticky Bombs", &Is<RQ_PlayerWeaponeBomb>, true},
                          {"Detonator", &Is<RQ_PlayerWeaponeDetonator>, true},
                          {"Chainsaw", &Is<RQ_Chainsaw>, true},
                          {"Fists", &Is<RQ_PlayerWeaponeHand>, false}};
    RQ_InputControl* p1 = RQ_InputControl::GetFirstUser();
    ASSERT_TRUE(p1);
    for (const Case& c : cases) {
        SceneObject* o = s.world().Find(c.person);
        ASSERT_TRUE(o) << c.person;
        auto* person = o->GetComponent<RQ_PlayerControl>();
        ASSERT_TRUE(person) << c.person;
        RQ_Weapone* w = person->selectWeapone.get();
        ASSERT_TRUE(w) << c.person;
        EXPECT_TRUE(c.selected(w)) << c.person;
        auto* held = dynamic_cast<RQ_PlayerWeaponeBase*>(w);
        if (c.model) {
            ASSERT_TRUE(held && held->weaponeInfo) << c.person;
            EXPECT_TRUE(held->weaponeInfo->transform()->IsChildOf(person->transform())) << c.person << ": in the hand";
        }
        // Player 1 drives this person now; F1 hands the keyboard on to the next one.
        EXPECT_EQ(p1->current.get(), person) << c.person;
        eng::InputScript script;
        ASSERT_TRUE(script.Parse("1 key down F1\n2 key up F1\n"));
        s.tw.engine().FindModule<eng::InputModule>()->SetScript(std::move(script));
        s.tw.Step(3);
    }
}

// ---- a combat race ----------------------------------------------------------------------------

// Player 1's saloon at the front of the test loop's grid with bots behind it (five unless told);
// a weapon zone lies across the road 10 m past the start line, so every racer driving through it
// is armed and gets a target picker, and player 1 opens it on the way through.
struct CombatRace : race_test::RaceScene {
    RQ_Race* race = nullptr;
    RQ_CarControl* player = nullptr;

    static race_test::LoopOptions Racers(int n) {
        race_test::LoopOptions o;
        o.poses = n;
        return o;
    }
    explicit CombatRace(bool zone = true, int racers = 6) : RaceScene(Racers(racers)) {
        player = GiveCar(0);
        race = Start();
        Seconds(0.5f);  // the race loads: everyone on the grid
        if (!zone) return;
        SceneObject* z = tw.world().CreateObject("Weapon Zone");
        z->transform()->SetPosition({50, 1, 0});
        auto* box = z->AddComponent<eng::BoxCollider>();
        box->SetSize({3, 4, 16});
        box->SetTrigger(true);
        z->AddComponent<RQ_RaceFireZone>();
    }
    ~CombatRace() { eng::Input::State().Reset(); }
    std::vector<RQ_CarControl*> Bots() const {
        std::vector<RQ_CarControl*> v;
        for (const auto& r : race->racers)
            if (RQ_InputControl* in = r.get(); in && in->type == RQ_InputControl::Type::Ai)
                if (RQ_Control* c = in->current.get()) v.push_back(c->ToCar());
        return v;
    }
    // The rest of the count-down: the race begins.
    void Go() { Seconds(3.5f); }
    static void Key(But b, bool down) { eng::Input::State().KeyEvent(RQ_InputControl::DefKey(b), down); }
    // Player 1 drives off the grid on full throttle through the zone and brakes `past` metres after it.
    bool DriveThroughZone(float past = 15) {
        Key(But::Car_Gaz, true);
        const bool through = tw.StepUntil([&] { return player->body_pos.x > 50 + past; }, 60 * 6);
        Key(But::Car_Gaz, false);
        Key(But::Car_Tormoz, true);
        tw.StepUntil([&] { return player->linM < 1; }, 60 * 4);
        Key(But::Car_Tormoz, false);
        return through && player->object()->GetComponent<RQ_CarToFire>() != nullptr;
    }
    // A car put down by hand at a ground point facing yaw degrees, standing still.
    void Park(RQ_CarControl* c, Vec2 at, float yaw = 90) {
        c->Align({at.x, 0, at.y}, eng::Quat::Euler(0, yaw, 0), 3);
        c->body->SetVelocity({});
        c->body->SetAngularVelocity({});
    }
    // A bot on the back straight (z = 60, driven along -x) between x = x0 and x1: armed (it has a
    // target picker), on the move, near the middle of the road, with no bot ahead of it within
    // `clear` metres on the straight, and `also` holds for it. (On the first straight the field is
    // still bunched up, and the bots overtake player 1 while it brakes after the zone.) Null when
    // none comes within the time.
    template <class P>
    RQ_CarControl* BotOnTheBackStraight(float x0, float x1, float clear, P also, int maxFrames = 60 * 12) {
        auto onStraight = [](const RQ_CarControl* c, float halfWidth) { return std::fabs(c->body_pos.z - 60) < halfWidth; };
        RQ_CarControl* found = nullptr;
        tw.StepUntil(
            [&] {
                found = nullptr;
                const std::vector<RQ_CarControl*> bots = Bots();
                for (RQ_CarControl* b : bots) {
                    const Vec3 p = b->body_pos;
                    if (p.x < x0 || p.x > x1 || !onStraight(b, 4) || b->body_dir.x > -0.9f || b->linM < 8 ||
                        !b->CanResp() || b->live() <= 0 || !b->object()->GetComponent<RQ_CarToFire>() || !also(b))
                        continue;
                    const bool someoneAhead = std::any_of(bots.begin(), bots.end(), [&](RQ_CarControl* o) {
                        return o != b && onStraight(o, 10) && o->body_pos.x < p.x && o->body_pos.x > p.x - clear;
                    });
                    if (!someoneAhead) found = b;
                }
                return found != nullptr;
            },
            maxFrames);
        return found;
    }
    RQ_CarControl* BotOnTheBackStraight(float x0, float x1, float clear) {
        return BotOnTheBackStraight(x0, x1, clear, [](RQ_CarControl*) { return true; });
    }
    // Player 1's car put down standing `ahead` metres in front of car c along its heading and
    // `aside` metres to its right.
    void ParkAhead(RQ_CarControl* c, float ahead, float aside) {
        const Vec3 f = Vec3(c->body_dir.x, 0, c->body_dir.z).Normalized();
        const Vec3 at = c->body_pos + f * ahead + Vec3(f.z, 0, -f.x) * aside;
        Park(player, {at.x, at.z});
    }
    template <class T>
    static T* WeaponOf(RQ_Control* c) {
        for (const auto& r : c->weapones)
            if (T* w = dynamic_cast<T*>(r.get())) return w;
        return nullptr;
    }
    // The bot's rocket launcher has rockets and its fire rule lets it launch the moment it has a
    // target (its last launch more than 3 s ago).
    static bool RocketReady(RQ_Control* b) {
        auto* w = WeaponOf<RQ_WeaponeRocket1>(b);
        return w && w->isUseble() && RQ_Zelqa_Time::GamePassed(w->last_time_shot, RQ_WeaponeRocket1::kAiShotMs);
    }
    // Likewise for the machine gun (its last shot more than 5 s ago) or the launcher, with a
    // weapon selected that keeps a target (no target while the mine layer or nitro is selected).
    static bool ReadyToFire(RQ_Control* b) {
        RQ_Weapone* sel = b->selectWeapone.get();
        if (!sel || !sel->isUseble() || sel->type == RQ_Weapone::Type::CarMine || sel->type == RQ_Weapone::Type::CarAzot)
            return false;
        auto* gun = WeaponOf<RQ_WeaponeGun1>(b);
        return RocketReady(b) || (gun && gun->isUseble() && RQ_Zelqa_Time::GamePassed(gun->last_time_shot, RQ_WeaponeGun1::kAiShotMs));
    }
};

TEST(WeaponsInPlay, APickupTakenIsGoneFor3000MsAndFadesBackIn) {
    CombatRace r;
    r.Go();
    ASSERT_TRUE(r.DriveThroughZone(5));
    r.Park(r.player, {60, -20});
    SceneObject* o = r.tw.world().Clone(eng::Content::Template(r.tw.world(), "BonusBron"), Vec3(60, 1, -14), eng::Quat::Identity());
    auto* b = o->GetComponent<RQ_Bonus>();
    ASSERT_TRUE(b);
    auto available = [&] { return b->useCollider->enabled(); };
    // It comes into play with the zone open: it fades in after its first slow check.
    ASSERT_TRUE(r.tw.StepUntil(available, 60 * 8));
    EXPECT_EQ(b->mat->color().a, 1);

    r.Park(r.player, {60, -14});
    r.tw.Step(1);
    ASSERT_FALSE(available()) << "taken";
    r.Park(r.player, {60, -20});
    EXPECT_TRUE(r.player->bron->GetUse()) << "the armour is on";
    const float taken = b->time_hide;
    ASSERT_GT(taken, 0);
    bool hidden = true;
    ASSERT_TRUE(r.tw.StepUntil(
        [&] {
            const float t = Now() - taken;
            if (t > 160 && t < 3000 && b->meshRenderer->enabled()) hidden = false;
            return available();
        },
        60 * 5));
    EXPECT_TRUE(hidden) << "out of sight until 3000 ms";
    EXPECT_NEAR(Now() - taken, 3800, 40) << "back after 3000 ms and an 800 ms fade";
    EXPECT_EQ(b->mat->color().a, 1);
}

TEST(WeaponsInPlay, OnTheFinalLapPickupsTheLeadingPlayerLeft40MBehindGoAway) {
    CombatRace r(false);
    // On the first straight, 60 m and 110 m past the start line, off the racing line; health
    // pickups, which no racer at full health takes (no weapons in this race).
    auto pickup = [&](float x) {
        SceneObject* t = eng::Content::Template(r.tw.world(), "BonusKey");
        return r.tw.world().Clone(t, Vec3(x, 1, -6), eng::Quat::Identity())->GetComponent<RQ_Bonus>();
    };
    RQ_Bonus* nearer = pickup(100);
    RQ_Bonus* farther = pickup(150);
    ASSERT_TRUE(nearer && farther);
    RQ_Race::isFinalLap = true;
    // The leader's progress is the test's to say: nobody's driver reaches this mark to overwrite it.
    RQ_Race::complite_player = 1e9f;
    RQ_Race::complite_player_CurLap = -1e9f;
    r.Seconds(5.5f);  // past the first slow check: both measured along the route, both still there
    EXPECT_NEAR(farther->distToStart - nearer->distToStart, 50, 1);
    EXPECT_TRUE(nearer->object()->activeSelf());
    // The leader 50 m past the nearer one: it goes at the next check, the farther one stays.
    RQ_Race::complite_player_CurLap = nearer->distToStart + 50;
    r.Seconds(1.2f);
    EXPECT_FALSE(nearer->object()->activeSelf());
    EXPECT_TRUE(farther->object()->activeSelf());
    RQ_Race::isFinalLap = false;
}

TEST(WeaponsInPlay, APistolShootsTheParkedCarUntilItDiesAndExplodes) {
    Street s;
    ASSERT_TRUE(s.car);
    s.StandBehind(22);
    ASSERT_TRUE(s.p);
    auto* gun = s.Give<Zv_PlayerWeaponeGun>();
    s.aimAt = {0, 1.0f, -0.25f};  // the cabin's middle: the shots hit the cabin box
    s.Frames(30);
    ASSERT_GT(s.car->live(), 0);
    Hull hull(s.car);

    int shots = 0;
    float last = gun->last_time_shot;
    s.Key(But::Human_Fire, true);
    const bool dead = s.AimedUntil(
        [&] {
            if (gun->last_time_shot != last) ++shots, last = gun->last_time_shot;
            return bool(s.car->kill);
        },
        60 * 8);
    s.Key(But::Human_Fire, false);
    ASSERT_TRUE(dead) << shots << " shots, health " << s.car->live();
    EXPECT_GE(shots, 2) << "at over 20 m one shot does not kill a car";
    EXPECT_EQ(s.car->live(), 0);
    EXPECT_EQ(s.car->dead_count, 1);
    EXPECT_EQ(s.p->kill_count, 1) << "the kill is the player's";
    EXPECT_EQ(s.car->from_killed.get(), s.p);
    // The first explosion kicks the wreck up.
    float up = 0;
    for (int i = 0; i < 30; ++i) {
        s.tw.Step(1);
        up = std::max(up, s.car->body->velocity().y);
    }
    EXPECT_GT(up, 1.0f);
    // The dents are carried out a few vertices a frame and shown once finished.
    EXPECT_TRUE(s.tw.StepUntil([&] { return hull.Dented(); }, 120)) << "the shots dented the body";
}


TEST(WeaponsInPlay, InACombatRaceABotPicksThePlayerAheadAsItsTargetAndFires) {
    CombatRace r(true, 2);  // player 1 and one bot: nobody else fights it
    r.Go();
    ASSERT_TRUE(r.DriveThroughZone(5));
    EXPECT_TRUE(RQ_RaceFireZone::isOpened) << "the player opened the zone";
    EXPECT_GE(r.player->weapones.size(), 3u) << "gun, launcher and mine layer at least";
    // The bots have passed player 1; it is put down ahead of the leading one, beside its line: the
    // nearest rival that bot sees ahead.
    RQ_CarControl* lead = r.BotOnTheBackStraight(100, 140, 60, &CombatRace::ReadyToFire);
    ASSERT_TRUE(lead);
    r.ParkAhead(lead, 25, 4);
    // Its next bullet or rocket goes at the player: a bullet leaves toward the player's car (the
    // lead point of a standing car is the car), a rocket homes onto it.
    auto atPlayer = [&] {
        for (const auto& b : RQ_WeaponeBullet::bullets)
            if (b && !b->is_complite && b->creator.get() == lead) {
                const Vec3 to = r.player->body_pos - b->transform()->position();
                if (Vec3::Angle(b->dir_move, to) < 5) return true;
            }
        for (const auto& k : RQ_WeaponRoket::Rokets)
            if (k && !k->is_complite && k->creator.get() == lead && k->to_fire.get() == r.player) return true;
        return false;
    };
    EXPECT_TRUE(r.tw.StepUntil(atPlayer, 60 * 2)) << "the bot takes the player for its target and fires at it";
    EXPECT_EQ(lead->to_fire.get(), r.player);
}


TEST(WeaponsInPlay, ARocketFromAMovingRacerHomesOntoTheRivalItPickedAndDentsIt) {
    CombatRace r(true, 2);  // player 1 and one bot: nobody else fights it
    r.Go();
    // Player 1 goes through the zone and is put down ahead of the leading bot, beside its line: a
    // rocket launched along the bot's heading has to turn to reach it.
    ASSERT_TRUE(r.DriveThroughZone(5));
    RQ_CarControl* lead = r.BotOnTheBackStraight(100, 140, 70, [](RQ_CarControl* b) {
        RQ_Weapone* sel = b->selectWeapone.get();
        return CombatRace::RocketReady(b) && sel && sel->type != RQ_Weapone::Type::CarMine && sel->type != RQ_Weapone::Type::CarAzot;
    });
    ASSERT_TRUE(lead);
    r.ParkAhead(lead, 35, 7);
    Hull hull(r.player);
    const int live = r.player->live();
    RQ_WeaponRoket* rocket = nullptr;
    float offLine = 0;  // degrees between the launch heading and the line to the target
    ASSERT_TRUE(r.tw.StepUntil(
        [&] {
            for (const auto& k : RQ_WeaponRoket::Rokets) {
                RQ_Control* from = k ? k->creator.get() : nullptr;
                if (!from || k->is_complite || k->to_fire.get() != r.player || k->upCount > 1 || from->linM < 5) continue;
                rocket = k.get();
                const Vec3 to = r.player->body_pos - rocket->transform()->position();
                offLine = Vec3::Angle(Vec3(rocket->transform()->forward().x, 0, rocket->transform()->forward().z),
                                      Vec3(to.x, 0, to.z));
            }
            return rocket != nullptr;
        },
        60 * 8))
        << "a bot on the move fires at the player";
    ASSERT_TRUE(r.tw.StepUntil([&] { return rocket->is_complite; }, 200));
    EXPECT_GT(offLine, 5) << "launched off the line to the target";
    EXPECT_LT(Vec3::Distance(rocket->transform()->position(), r.player->body_pos), 4) << "it ended on the player's car";
    EXPECT_LT(r.player->live(), live);
    EXPECT_TRUE(r.tw.StepUntil([&] { return hull.Dented(); }, 120)) << "dented";
}


TEST(WeaponsInPlay, AMineLaidOnTheRoadGoesOffUnderTheNextCarAndThrowsItUp) {
    CombatRace r(true, 2);  // player 1 and one bot: nobody else fights it
    r.Go();
    ASSERT_TRUE(r.DriveThroughZone(5));
    RQ_CarControl* next = r.BotOnTheBackStraight(100, 140, 60);
    ASSERT_TRUE(next);
    // Player 1's car is put on the road 40 m down the straight from the bot, on its line (far
    // enough ahead not to make it swerve), lays a mine, stands on it for a few steps (its own car
    // does not set it off) and is taken off the road again: the mine is armed once the car that
    // laid it has left.
    r.Park(r.player, {next->body_pos.x - 40, next->body_pos.z});
    auto* layer = CombatRace::WeaponOf<RQ_WeaponeMine1>(r.player);
    ASSERT_TRUE(layer && layer->itemCount() > 0);
    layer->Fire();
    RQ_WeaponMine* mine = nullptr;  // a new one or one that went off before
    for (const auto& m : RQ_WeaponMine::mines)
        if (m && m->enabled() && m->creator.get() == r.player) mine = m.get();
    ASSERT_TRUE(mine) << "laid";
    const Vec3 at = mine->transform()->position();
    EXPECT_NEAR(at.y, 0, 0.2f) << "on the road";
    r.tw.Step(3);
    EXPECT_TRUE(mine->enabled()) << "not under the car that laid it";
    EXPECT_TRUE(mine->creator) << "not armed while that car stands on it";
    r.Park(r.player, {at.x, 74});
    r.tw.Step(1);
    EXPECT_FALSE(mine->creator) << "armed";

    Hull hull(next);
    ASSERT_TRUE(r.tw.StepUntil([&] { return !mine->enabled(); }, 60 * 4)) << "it goes off";
    EXPECT_LT(Vec2(next->body_pos.x - at.x, next->body_pos.z - at.z).Magnitude(), 5) << "under the next car";
    // The car's nose sets it off: the blast (radius 15, a force for one step on the body) throws
    // the 1200 kg car forward and a little up, and scorches its body where it went off (too far
    // from the body's middle to dent it).
    const Vec3 v0 = next->body->velocity();
    float up = 0;
    for (int i = 0; i < 5; ++i) {
        r.tw.Step(1);
        up = std::max(up, next->body->velocity().y - v0.y);
    }
    EXPECT_GT(up, 0.1f) << "thrown up";
    EXPECT_TRUE(r.tw.StepUntil([&] { return hull.Marked(); }, 120)) << "scorched";
}


// ---- the combat race scene --------------------------------------------------------------------

// As scripts/play --scene CombatRace plays it: the race round the city's circuit starts at load;
// player 1's car put down in the weapon zone opens it and is armed, and then the pickups along the
// circuit (one of each kind) come into play.
TEST(WeaponsInPlay, TheCombatRaceSceneArmsPlayer1InItsZoneAndThenShowsItsPickups) {
    eng::test::TestWorld tw(true, eng::test::TestWorld::HeadlessConfig(), eng::test::TestWorld::Renderer::Null);
    eng::Input::State().Reset();
    RQ_Game_Camera::firstCam = nullptr;
    eng::Layers::Load(eng::App::ContentDir() + "/layers.xml");
    eng::Content::LoadScene(tw.world(), "Main", 0);
    eng::Content::LoadScene(tw.world(), "CombatRace", 1);
    ai_test::StopTraffic(tw.world());
    struct Reset {
        ~Reset() { RQ_Race::me = nullptr; }
    } reset;
    ASSERT_TRUE(tw.StepUntil([] { return RQ_Race::me && RQ_Race::time_start_race > 0; }, 60 * 10)) << "the race starts";
    RQ_InputControl* p1 = RQ_InputControl::GetFirstUser();
    RQ_CarControl* car = p1 && p1->current ? p1->current->ToCar() : nullptr;
    ASSERT_TRUE(car);

    SceneObject* pickups = tw.world().Find("Pickups");
    ASSERT_TRUE(pickups);
    std::vector<RQ_Bonus*> bonuses = pickups->GetComponentsInChildren<RQ_Bonus>(true);
    std::vector<RQ_Bonus::BonusType> kinds;
    for (RQ_Bonus* b : bonuses) kinds.push_back(b->type);
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(std::unique(kinds.begin(), kinds.end()) - kinds.begin(), 6) << "one pickup of each kind";
    EXPECT_TRUE(pickups->GetComponentInChildren<RQ_BonusBox>(true)) << "an ammunition box";
    auto available = [&] {
        return std::count_if(bonuses.begin(), bonuses.end(), [](RQ_Bonus* b) { return b->useCollider && b->useCollider->enabled(); });
    };
    EXPECT_EQ(available(), 0) << "hidden while the zone is shut";

    SceneObject* zone = tw.world().Find("Weapon Zone");
    ASSERT_TRUE(zone && zone->GetComponent<RQ_RaceFireZone>());
    EXPECT_FALSE(RQ_RaceFireZone::isOpened);
    car->Align(zone->transform()->position(), zone->transform()->rotation(), 3);
    ASSERT_TRUE(tw.StepUntil([] { return RQ_RaceFireZone::isOpened; }, 10)) << "player 1 opens the zone";
    EXPECT_GE(car->weapones.size(), 3u) << "and is armed";
    EXPECT_TRUE(car->object()->GetComponent<RQ_CarToFire>());
    EXPECT_TRUE(tw.StepUntil([&] { return available() == 6; }, 60 * 7)) << "the pickups come into play";
}

}  // namespace
