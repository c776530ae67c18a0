// The car weapons: the machine gun's cadence and belt, the launcher's mount order and its bounded
// mount index, the mine layer's interval, and the nitro's charge, flame and field of view.
#include <gtest/gtest.h>

#include <vector>

#include "ai/RQ_AI.h"
#include "ai/RQ_AI_Racing.h"
#include "characters/RQ_WeaponeAzot1.h"
#include "characters/RQ_WeaponeGun1.h"
#include "characters/RQ_WeaponeMine1.h"
#include "characters/RQ_WeaponeRocket1.h"
#include "characters/RQ_WeaponeSetup.h"
#include "platform/render/Light.h"
#include "players/RQ_InputControl.h"
#include "scenarios/TestTrackSupport.h"
#include "support/ExpectMath.h"
#include "tests/characters/WeaponsSupport.h"

using namespace weapons_test;
using But = RQ_InputControl::But;

namespace {

// Frames (from the press) on which the weapon spent an item while fire was held.
template <class W>
std::vector<int> ShotFrames(WeaponsWorld& w, RQ_Control* owner, W* wp, int frames) {
    std::vector<int> at;
    // The count is read before the press, so an item spent by the press itself is noted as frame
    // 0; the world first steps at frame 1.
    int items = wp->itemCount();
    owner->CheckWeapone(But::Human_Fire, true);
    for (int f = 0; f < frames; ++f) {
        if (f > 0) w.Step();
        // A frame is noted once however many items went in it.
        if (wp->itemCount() != items) at.push_back(f);
        items = wp->itemCount();
    }
    // Fire is let go here so that steps the caller takes afterwards do not run with the button
    // still held.
    owner->CheckWeapone(But::Human_Fire, false);
    return at;
}

}  // namespace

TEST(RQ_WeaponeGun1, HeldFireShootsEverySeventhFrameUntilTheBeltIsEmpty) {
    WeaponsWorld w;
    w.BulletTemplate();
    auto* owner = w.Owner("Car", {0, 1, 0});
    auto* gun = w.Arm<RQ_WeaponeGun1>(owner, "Gun");
    EXPECT_EQ(gun->itemCount(), 15);
    EXPECT_EQ(owner->selectWeapone.get(), nullptr) << "it came loaded: not picked by itself";
    owner->SetSelectWeapone(gun);
    gun->FillStep();
    ASSERT_EQ(gun->itemCount(), 30);
    // Half a second passes first, far more than the seven-frame gap between shots, so that gap
    // cannot delay the first one.
    w.Step(30);

    // Thirty shots seven frames apart end at frame 29 * 7 = 203, or 3.38 s. The frames left up to
    // 260 would reveal a shot from an empty belt.
    const std::vector<int> at = ShotFrames(w, owner, gun, 260);
    ASSERT_EQ(at.size(), 30u);
    EXPECT_EQ(at.front(), 0) << "the press fires at once";
    for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 7) << "shot " << i;
    EXPECT_NEAR(at.back() / 60.0f, 3.4f, 0.1f) << "a belt lasts about three and a half seconds";
    // A bullet flies 71 steps: about eleven are ever in the air, the rest are reused.
    EXPECT_LE(RQ_WeaponeBullet::bullets.size(), 12u);
    EXPECT_FALSE(gun->object()->activeSelf()) << "the empty gun hides";
}

TEST(RQ_WeaponeGun1, APickupAddsAQuarterBeltUpToFull) {
    WeaponsWorld w;
    auto* owner = w.Owner("Car");
    auto* gun = w.Arm<RQ_WeaponeGun1>(owner, "Gun");
    struct Case {
        int before, after;
        bool took;
    };
    // A quarter of 30 is 7.5 and counts as 7: 15 becomes 22 and 0 becomes 7. From 27 the sum of 34
    // is cut to 30, and a full belt refuses the pickup.
    for (Case c : {Case{15, 22, true}, Case{0, 7, true}, Case{27, 30, true}, Case{30, 30, false}}) {
        gun->SetItemCount(c.before);
        EXPECT_EQ(gun->AddOne(), c.took) << c.before;
        EXPECT_EQ(gun->itemCount(), c.after) << c.before;
    }
}

namespace {

// A car with a launcher of as many mounts as asked, each with one model, so a test can compare the
// models still drawn with the items left.
struct Launcher {
    WeaponsWorld w;
    eng::test::TestControl* owner = nullptr;
    RQ_WeaponeRocket1* rockets = nullptr;
    std::vector<eng::MeshRenderer*> models;

    explicit Launcher(int mounts) {
        w.RocketTemplate();
        owner = w.Owner("Car", {0, 1, 0});
        SceneObject* o = w.W().CreateObject("Launcher", owner->transform());
        rockets = o->AddComponent<RQ_WeaponeRocket1>();
        for (int i = 0; i < mounts; ++i) {
            SceneObject* m = w.W().CreateObject("Mount " + std::to_string(i), o->transform());
            // Four mounts sit at x = -0.6, -0.2, 0.2 and 0.6. The 0.4 m between them lets a
            // rocket's position, matched within 5 cm, point to a single mount.
            m->transform()->SetLocalPosition({-0.6f + 0.4f * float(i), 1.2f, 0});
            SceneObject* model = w.W().CreateObject("Model", m->transform());
            model->AddComponent<eng::MeshFilter>();
            models.push_back(model->AddComponent<eng::MeshRenderer>());
            rockets->rokets.push_back(m->transform());
        }
        // Init comes after the mounts are listed: the tests expect the number of visible models to
        // fit the item count as soon as the launcher is built.
        rockets->Init();
    }
    int Shown() const {
        int n = 0;
        for (auto* m : models) n += m->enabled() ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST(RQ_WeaponeRocket1, FourMountsFireFromTheLastLoadedOneAndShowWhatIsLeft) {
    Launcher l(4);
    EXPECT_EQ(l.rockets->itemCount(), 2);
    EXPECT_EQ(l.Shown(), 2);
    l.rockets->FillStep();
    ASSERT_EQ(l.rockets->itemCount(), 4);
    EXPECT_EQ(l.Shown(), 4);
    // Sixty steps are 1000 ms, more than the 800 ms between shots, so the launcher is ready when
    // fire is pressed.
    l.w.Step(60);

    std::vector<int> order;
    l.owner->CheckWeapone(But::Human_Fire, true);
    std::vector<int> frames;
    // Four shots need three gaps, 3 * 49 = 147 frames, so the limit of 200 only ends a run in
    // which rockets fail to come.
    for (int f = 0; f < 200 && order.size() < 4; ++f) {
        if (f > 0) l.w.Step();
        // The search starts at the number of rockets already matched, so each new one is looked at
        // in the frame it appears, before a step moves it from its mount.
        for (size_t k = order.size(); k < RQ_WeaponRoket::Rokets.size(); ++k) {
            // The rocket starts where its mount is (it has not flown yet in the frame it is made).
            const Vec3 p = RQ_WeaponRoket::Rokets[k]->transform()->position();
            for (int i = 0; i < 4; ++i)
                if (Vec3::Distance(p, l.rockets->rokets[size_t(i)]->position()) < 0.05f) order.push_back(i);
            // A rocket that matched no mount would be looked at again in the next frame and add a
            // second entry here, which the size check after the loop catches.
            frames.push_back(f);
            EXPECT_EQ(l.Shown(), 3 - int(k)) << "rocket " << k;
        }
    }
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0}));
    ASSERT_EQ(frames.size(), 4u);
    // At 60 steps a second 800 ms are 48 steps; the expected gap is one step longer.
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i] - frames[i - 1], 49) << "800 ms apart";
}

TEST(RQ_WeaponeRocket1, MoreItemsThanMountsFireFromTheLastMountAndNoMountsFireNothing) {
    Launcher l(4);
    l.w.Step(60);
    // Counting down from six items would point at a mount with index 5, while the last one here
    // has index 3; the shot has to come from that one and still cost one item.
    l.rockets->SetItemCount(6);  // as content might set it
    l.rockets->Fire();
    ASSERT_EQ(RQ_WeaponRoket::Rokets.size(), 1u);
    EXPECT_LT(Vec3::Distance(RQ_WeaponRoket::Rokets[0]->transform()->position(), l.rockets->rokets[3]->position()), 0.05f);
    EXPECT_EQ(l.rockets->itemCount(), 5);

    // The rocket list is static and the first launcher has just put a rocket in it. The check for
    // an empty list below therefore also needs the second world to start without that rocket.
    Launcher bare(0);
    bare.w.Step(60);
    bare.rockets->SetItemCount(2);
    bare.rockets->Fire();
    EXPECT_TRUE(RQ_WeaponRoket::Rokets.empty());
    // A shot that had no mount to leave from must not cost an item.
    EXPECT_EQ(bare.rockets->itemCount(), 2);
}

TEST(RQ_WeaponeMine1, MinesComeAtMost800MsApartUnderTheCar) {
    WeaponsWorld w;
    w.MineTemplate("Mine");
    auto* owner = w.Owner("Car", {3, 0.6f, 4});
    SceneObject* o = w.W().CreateObject("Layer", owner->transform());
    auto* layer = o->AddComponent<RQ_WeaponeMine1>();
    // The mine to lay is chosen before Init, as in the other tests of the layer.
    layer->useMine = w.root->weapones.mines[0];
    layer->Init();
    layer->FillStep();
    ASSERT_EQ(layer->itemCount(), 4);
    w.Step(60);

    // The fourth mine falls at frame 147 and a fifth would be due at 196, so 200 frames also show
    // that an empty layer drops nothing.
    const std::vector<int> at = ShotFrames(w, owner, layer, 200);
    EXPECT_EQ(at, (std::vector<int>{0, 49, 98, 147}));
    ASSERT_EQ(RQ_WeaponMine::mines.size(), 4u) << "each still lies where it was put";
    // The car's origin is at height 0.6, but the mine is expected at height 0, with the car's x
    // and z.
    eng::test::ExpectVec(RQ_WeaponMine::mines[0]->transform()->position(), Vec3(3, 0, 4), 1e-4f);
    EXPECT_EQ(RQ_WeaponMine::mines[0]->prefabName, "Mine");
}

TEST(RQ_WeaponeMine1, ARacingBotDropsMinesByItsLeadOverPlayer1) {
    struct Case {
        const char* what;
        float lead;        // metres of race progress the bot is ahead of player 1
        float playerYaw;   // player 1's heading: 0 toward the bot, 180 away from it
        bool hit;          // the bot lost health since its last drop
        float intervalMs;
    };
    // For a short lead the expected times fit 5000 ms * (1 - cosine of the player's heading), at
    // most 5000: 0 degrees gives 0, 60 gives 2500, 180 is cut to 5000. At 25 m ahead or 5 m behind
    // it is 20000, and a hit turns that same 25 m case into 300.
    for (Case c : {Case{"5 m ahead, player coming straight at it", 5, 0, false, 0},
                   Case{"5 m ahead, player driving away", 5, 180, false, 5000},
                   Case{"10 m ahead, player at 60 degrees", 10, 60, false, 2500},
                   Case{"25 m ahead", 25, 0, false, 20000}, Case{"5 m behind", -5, 0, false, 20000},
                   Case{"hit since the last drop", 25, 0, true, 300}}) {
        WeaponsWorld w;
        w.MineTemplate("Mine");
        auto racer = [&](const char* name, RQ_InputControl::Type type, float progress, Vec3 pos, float yaw) {
            auto* r = w.W().CreateObject(name)->AddComponent<StandingRacer>();
            r->body_pos = pos;
            r->body_dir = Quat::Euler(0, yaw, 0) * Vec3::Forward();
            RQ_InputControl* in = RQ_InputControl::Create(std::string("Input ") + name, type, r);
            // The common 100 cancels out in the lead and keeps the progress positive for the bot
            // that is 5 m behind (95 against 100).
            in->ai->InitAIRace()->complite = 100 + progress;
            return r;
        };
        racer("Player", RQ_InputControl::Type::User, 0, {0, 0.6f, 0}, c.playerYaw);
        // The bot stands as far along +z as its lead, so a player with heading 0 looks straight at
        // a bot that is ahead.
        auto* bot = racer("Bot", RQ_InputControl::Type::Ai, c.lead, {0, 0.6f, c.lead}, 0);
        SceneObject* o = w.W().CreateObject("Layer", bot->transform());
        auto* layer = o->AddComponent<RQ_WeaponeMine1>();
        layer->useMine = w.root->weapones.mines[0];
        layer->Init();
        if (c.hit) {
            // The health noted at the last drop is set to the present value before the bot loses
            // 10, so the layer finds less health than it noted.
            layer->last_shot_live = float(bot->live());
            bot->SetLive(bot->live() - 10);
        }
        // No case expects -1, so an interval that was never written would fail the comparison.
        float ms = -1;
        ASSERT_TRUE(layer->AiDropInterval(ms)) << c.what;
        EXPECT_NEAR(ms, c.intervalMs, 1) << c.what;
    }
}

TEST(RQ_WeaponeMine1, ABotDropsOnlyWhilePlayer1IsRacingAndNotWhenFarBehind) {
    // Variant 0 is the bot that may drop; in variant 1 player 1 has no racing driver, and in
    // variant 2 the bot counts as far behind. The rest of the setup is the same, so a missing mine
    // is due to that one difference.
    for (int variant : {0, 1, 2}) {
        WeaponsWorld w;
        w.MineTemplate("Mine");
        auto* player = w.W().CreateObject("Player")->AddComponent<StandingRacer>();
        player->body_dir = Vec3::Forward();
        RQ_InputControl* p1 = RQ_InputControl::Create("Input Player", RQ_InputControl::Type::User, player);
        if (variant != 1) p1->ai->InitAIRace();
        auto* bot = w.W().CreateObject("Bot")->AddComponent<StandingRacer>();
        bot->body_pos = {0, 0.6f, 5};
        RQ_InputControl* in = RQ_InputControl::Create("Input Bot", RQ_InputControl::Type::Ai, bot);
        RQ_AI_Racing* d = in->ai->InitAIRace();
        d->complite = 5;  // just ahead, the player coming at it: a drop as soon as the layer may

        SceneObject* o = w.W().CreateObject("Layer", bot->transform());
        auto* layer = o->AddComponent<RQ_WeaponeMine1>();
        layer->useMine = w.root->weapones.mines[0];
        layer->Init();
        layer->FillStep();
        // Far behind: the bot's own speed step says so each frame; the test holds it.
        w.tw.StepUntil(
            [&] {
                // The condition never comes true, so all 60 steps run; it serves only to write the
                // flag again each time it is asked.
                d->is_real_far = variant == 2;
                return false;
            },
            60);
        // One second is longer than the 800 ms between mines, so variant 0 has time for at least
        // one drop.
        EXPECT_EQ(layer->itemCount() < 4, variant == 0) << "variant " << variant;
        EXPECT_EQ(RQ_WeaponMine::mines.empty(), variant != 0) << "variant " << variant;
    }
}

namespace {

// The test track's car with a nitro mount behind it: the flame view (mesh, light, particles) sits
// on the nitro at the mount, and the mount has one more exhaust point "Azot" 0.9 m to the right.
struct NitroCar {
    eng::test::TestTrack t;
    RQ_WeaponeAzot1* nitro = nullptr;
    RQ_WeaponeSetup* mount = nullptr;
    eng::Light* light = nullptr;

    // Builds the nitro template first, then the mount with its extra exhaust, and only then lets
    // the mount create the nitro. Both the prefab and the exhaust have to be in place by then,
    // since the tests look for the second flame right after construction.
    NitroCar() {
        eng::World& w = t.tw.world();
        SceneObject* tmpl = w.CreateTemplate("Nitro");
        auto* proto = tmpl->AddComponent<RQ_WeaponeAzot1>();
        SceneObject* view = w.NewObject("Flame", tmpl->transform(), true);
        view->transform()->SetLocalPosition({0, 0, -0.3f});
        view->AddComponent<eng::MeshFilter>();
        view->AddComponent<eng::MeshRenderer>();
        auto* l = view->AddComponent<eng::Light>();
        l->range = 4;
        view->AddComponent<eng::ParticleSystem>();
        proto->view = view;
        w.FinishBuild(tmpl);

        SceneObject* m = w.CreateObject("Mount Azot", t.car->transform());
        m->transform()->SetLocalPosition({-0.45f, 0.45f, -2.2f});
        SceneObject* exhaust = w.CreateObject("Azot", m->transform());
        exhaust->transform()->SetLocalPosition({0.9f, 0, 0});
        mount = m->AddComponent<RQ_WeaponeSetup>();
        mount->SelectPrefab = proto;
        nitro = static_cast<RQ_WeaponeAzot1*>(mount->Create());
        // A failed Create leaves null here. A constructor cannot use a fatal gtest assertion, so
        // each test checks the nitro before touching it.
        light = nitro ? nitro->view->GetComponent<eng::Light>() : nullptr;
    }
};

}  // namespace

TEST(RQ_WeaponeAzot1, AMountedNitroWaitsOutOfSightWithAFlameAtEveryExhaust) {
    NitroCar n;
    ASSERT_NE(n.nitro, nullptr);
    EXPECT_EQ(n.nitro->itemCount(), 7) << "2 at Init, 5 more from the mount";
    EXPECT_FALSE(n.nitro->object()->activeSelf());
    EXPECT_EQ(n.t.car->azot_mul, 1);
    // The nitro is switched off while it waits, so the search has to include inactive objects.
    std::vector<eng::MeshRenderer*> flames = n.nitro->object()->GetComponentsInChildren<eng::MeshRenderer>(true);
    ASSERT_EQ(flames.size(), 2u);
    EXPECT_EQ(flames[0]->sharedMaterial(), flames[1]->sharedMaterial()) << "one material for every flame";
    const Vec3 a = flames[0]->transform()->position();
    const Vec3 b = flames[1]->transform()->position();
    // The two flames are compared in the car's own space, so the car's pose in the world does not
    // matter; the difference is the exhaust's 0.9 m offset.
    eng::test::ExpectVec(n.t.car->transform()->InverseTransformPoint(b) - n.t.car->transform()->InverseTransformPoint(a),
                         Vec3(0.9f, 0, 0), 1e-4f);
    EXPECT_EQ(n.nitro->lights.size(), 2u);
    EXPECT_EQ(n.nitro->systesm.size(), 2u);
}

TEST(RQ_WeaponeAzot1, OneChargeBurns2500MsAndCannotBeRelitWhileTheFlameIsThere) {
    NitroCar n;
    ASSERT_NE(n.nitro, nullptr);
    n.t.tw.Step(5);
    n.t.car->CheckWeapone(But::Car_Nitro, true);
    EXPECT_EQ(n.nitro->itemCount(), 6);
    EXPECT_TRUE(n.nitro->object()->activeSelf());
    EXPECT_FLOAT_EQ(n.nitro->curAlpha, 0.06f) << "one step at once";
    EXPECT_EQ(n.t.car->azot_mul, 2);
    n.t.tw.Step(10);
    // The press gave one step of 0.06 and ten more follow: 11 * 0.06 = 0.66. The light's range
    // grows in proportion, from the template's 4 to 2.64 here.
    EXPECT_NEAR(n.nitro->curAlpha, 0.66f, 1e-4f);
    EXPECT_NEAR(n.light->range, 4 * 0.66f, 1e-3f);
    n.t.car->CheckWeapone(But::Car_Nitro, true);
    EXPECT_EQ(n.nitro->itemCount(), 6) << "pressing again while it burns does nothing";

    const float lit = n.nitro->last_time_shot;
    // Full strength takes 17 steps of 0.06, and 11 are done, so 20 more are plenty. The burn
    // itself is 150 steps, within the 200 allowed next.
    ASSERT_TRUE(n.t.StepUntil([&] { return n.nitro->curAlpha >= 1; }, 20));
    ASSERT_TRUE(n.t.StepUntil([&] { return n.nitro->curAlpha < 1; }, 200));
    // The time is read only once per step of 16.7 ms, hence the tolerance of 20 ms.
    EXPECT_NEAR(RQ_Zelqa_Time::GameThisFrame - lit, 2500, 20);
    int fade = 0;
    // The first step of the fade has already happened when the count starts, which the tolerance
    // of one allows for. The limit of 40 ends the loop if the flame never goes out.
    while (n.nitro->object()->activeSelf() && fade < 40) {
        n.t.tw.Step();
        ++fade;
    }
    EXPECT_NEAR(fade, 17, 1) << "the flame fades in about 17 steps";
    EXPECT_EQ(n.t.car->azot_mul, 1);
    n.t.car->CheckWeapone(But::Car_Nitro, true);
    EXPECT_EQ(n.nitro->itemCount(), 5) << "out: the next charge lights";
}

TEST(RQ_WeaponeAzot1, TheViewWidensOnlyWhileTheCarGoesFastOnTheThrottle) {
    NitroCar n;
    ASSERT_NE(n.nitro, nullptr);
    n.t.car->CheckWeapone(But::Car_Nitro, true);
    n.t.tw.Step(20);
    EXPECT_EQ(n.t.car->cam_add_fov, 0) << "standing";
    n.t.car->cam_add_fov = 0;
    // Reaching 30 km/h may take up to 600 steps, or 10 s, while a charge lasts 2.5 s; a start time
    // in the future keeps it from running out on the way.
    n.nitro->last_time_shot = RQ_Zelqa_Time::GameThisFrame + 100000;  // keep it burning
    ASSERT_TRUE(n.t.ReachKmh(30, 600));
    const float before = n.t.car->cam_add_fov;
    n.t.tw.Step(30);
    EXPECT_GT(n.t.car->cam_add_fov, before + 0.1f);
    EXPECT_LE(n.t.car->cam_add_fov, 1);
    n.t.Throttle(0);
    const float coasting = n.t.car->cam_add_fov;
    n.t.tw.Step(5);
    EXPECT_FLOAT_EQ(n.t.car->cam_add_fov, coasting) << "no throttle: it holds";
    // A start time 10 s back is well past the 2500 ms of a charge, so the burn ends at the next
    // steps.
    n.nitro->last_time_shot = RQ_Zelqa_Time::GameThisFrame - 10000;
    n.t.tw.Step(10);
    // Ten steps at 0.98 each leave about 82 percent. The flame needs some 17 steps to fade, so the
    // view has to narrow from the end of the burn and not wait for the flame to vanish.
    EXPECT_NEAR(n.t.car->cam_add_fov, coasting * std::pow(0.98f, 10.0f), 1e-3f) << "out: it decays";
}
