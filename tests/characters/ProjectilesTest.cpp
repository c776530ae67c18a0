// Projectiles and explosives: hand-gun shot impulses and their push, machine-gun bullets, rockets
// (hit test from the 21st step, life of 180 steps, homing, reversing launchers), mines and sticky
// bombs.
#include <gtest/gtest.h>

#include <cmath>

#include "characters/RQ_Bomb.h"
#include "characters/RQ_PlayerControl.h"
#include "characters/RQ_Shots.h"
#include "frame/RQ_CachParticles.h"
#include "players/RQ_InputControl.h"
#include "support/ExpectMath.h"
#include "tests/characters/WeaponsSupport.h"
#include "vehicles/RQ_CarControl.h"

using namespace weapons_test;

namespace {

// The number of pooled effects of the test world's impact template played so far.
int ImpactsPlayed(WeaponsWorld& w) {
    // Counts the pool's items made from the impact template, not the calls that played them, so an
    // effect that reused an earlier item would not raise the number. Without a pool the answer is
    // 0.
    int n = 0;
    if (RQ_CachParticles* fx = RQ_CachParticles::me())
        for (const auto& it : fx->items) n += it->fromObject.get() == w.impact ? 1 : 0;
    return n;
}

RQ_Shots* Shots(WeaponsWorld& w) {
    auto* s = w.W().CreateObject("Shots")->AddComponent<RQ_Shots>();
    // The default hit effect is the world's impact template, which is what lets ImpactsPlayed
    // count the hits of these shots.
    s->testParticles = w.impact->GetComponent<eng::ParticleSystem>();
    return s;
}

}  // namespace

TEST(RQ_Shots, TheImpulseWeakensWithTheDistanceToTheHit) {
    struct Case {
        float dist, impulse;
    };
    for (Case c : {Case{10, 1960}, Case{90, 392}}) {
        WeaponsWorld w;
        RQ_Shots* shots = Shots(w);
        // The wall is 1 m deep, so setting its centre half a metre further out puts its near face
        // exactly at the tested distance.
        SceneObject* wall = w.Box("Wall", {0, 1, c.dist + 0.5f}, {4, 2, 1});
        auto* rec = wall->AddComponent<HitRecorder>();
        auto* shooter = w.Owner("Shooter", {0, 1, 0});
        shots->Add({0, 1, 0}, Vec3::Forward(), 700, 5.6f, shooter);
        // One step has to be enough even for the 90 m case: a shot covers that distance within its
        // first step.
        w.Step();
        ASSERT_EQ(rec->hits, 1) << c.dist;
        EXPECT_NEAR(rec->last.impVal, c.impulse, 0.5f) << c.dist;
        EXPECT_EQ(rec->last.type, RQ_ImpactHandler::Type::Shot);
        EXPECT_EQ(rec->last.whoDidIt.get(), shooter);
        // The reported point lies 0.3 m before the surface, on the shooter's side, not on the face
        // itself.
        eng::test::ExpectVec(rec->last.pos, Vec3(0, 1, c.dist - 0.3f), 1e-3f);
        EXPECT_TRUE(shots->items.empty());
        EXPECT_EQ(ImpactsPlayed(w), 1) << "the default hit effect";
    }
}

TEST(RQ_Shots, AHitOnAPartOfABodyWithoutAHandlerOfItsOwnReachesTheBodysHandler) {
    // A car-like body: the handler on the root with its box, a cabin box above on a child without
    // a handler, and a bone-like child with a handler of its own (it alone is told of its hits).
    WeaponsWorld w(false);
    RQ_Shots* shots = Shots(w);
    SceneObject* root = w.Box("Root", {0, 1, 10}, {2, 0.5f, 4}, "Default", 1200);
    root->GetComponent<eng::Body>()->SetUseGravity(false);
    auto* rootRec = root->AddComponent<HitRecorder>();
    SceneObject* cabin = w.W().CreateObject("Cabin");
    cabin->transform()->SetParent(root->transform(), false);
    cabin->transform()->SetLocalPosition({0, 0.6f, 0});
    cabin->AddComponent<eng::BoxCollider>()->SetSize({1.6f, 0.6f, 2});
    SceneObject* bone = w.W().CreateObject("Bone");
    bone->transform()->SetParent(root->transform(), false);
    bone->transform()->SetLocalPosition({0, 1.4f, 0});
    bone->AddComponent<eng::BoxCollider>()->SetSize({0.4f, 0.4f, 0.4f});
    auto* boneRec = bone->AddComponent<HitRecorder>();
    w.Step(2);
    struct Case {
        float y;
        int root, bone;
    };
    // The counts are running totals over the three shots. The root box spans 0.75 to 1.25 m, the
    // cabin 1.3 to 1.9 m and the bone 2.2 to 2.6 m, so the second shot adds to the root through
    // the cabin, and the third leaves the root at 2 and counts for the bone alone.
    for (Case c : {Case{1, 1, 0}, Case{1.6f, 2, 0}, Case{2.4f, 2, 1}}) {
        shots->Add({0, c.y, 0}, Vec3::Forward(), 700, 5.6f, nullptr);
        w.Step();
        EXPECT_EQ(rootRec->hits, c.root) << c.y;
        EXPECT_EQ(boneRec->hits, c.bone) << c.y;
    }
}

TEST(RQ_Shots, AMissIsSpentOnTheSeventhStepAndItsRecordReused) {
    WeaponsWorld w(false);
    RQ_Shots* shots = Shots(w);
    // Fired straight up, the shot meets nothing, so only its own loss of speed can end it.
    shots->Add({0, 1, 0}, Vec3::Up(), 700, 5.6f, nullptr);
    w.Step(6);
    ASSERT_EQ(shots->items.size(), 1u);
    EXPECT_LT(shots->items[0]->speed, 320);
    w.Step();
    EXPECT_TRUE(shots->items.empty());
    ASSERT_EQ(shots->cachedItems.size(), 1u);
    // A raw pointer is kept just to compare identity: the next Add must take this very record out
    // of cachedItems instead of making another.
    const RQ_Shots::Item* record = shots->cachedItems[0].get();
    shots->Add({0, 1, 0}, Vec3::Up(), 700, 5.6f, nullptr);
    ASSERT_EQ(shots->items.size(), 1u);
    EXPECT_EQ(shots->items[0].get(), record);
    // The spent record still held a speed below 320 and a place high above, so both must be set
    // anew when it is reused.
    EXPECT_EQ(shots->items[0]->speed, 700);
    EXPECT_EQ(shots->items[0]->pos, Vec3(0, 1, 0));
}

TEST(RQ_Shots, AShotPushesABodyAsAnExplosionOfTheSameStrengthWould) {
    WeaponsWorld w(false);
    RQ_Shots* shots = Shots(w);
    // Floating bodies hit level with their centres: a parked-car sized box 10 m ahead, a 20 kg
    // crate 10.4 m to the left.
    SceneObject* car = w.Box("Car", {0, 1, 11}, {2, 1.4f, 2}, "Default", 1200);
    SceneObject* crate = w.Box("Crate", {-11, 1, 0}, {1.2f, 1.2f, 1.2f}, "Default", 20);
    for (SceneObject* o : {car, crate}) o->GetComponent<eng::Body>()->SetUseGravity(false);
    w.Step(2);
    shots->Add({0, 1, 0}, Vec3::Forward(), 700, 5.6f, nullptr);
    shots->Add({0, 1, 0}, Vec3::Left(), 700, 5.6f, nullptr);
    w.Step(2);
    // 19.6 x 50 x 121 N for one step on 1200 kg; 3920 / 2.04 / 100 x 50 N on 20 kg.
    EXPECT_NEAR(car->GetComponent<eng::Body>()->velocity().z, 19.6f * 50 * 121 / 1200 / 60, 0.01f);
    // The push acts as a force for one step of 1/60 s, so the speed gained is force / mass / 60.
    // The crate gets about 961 N on 20 kg, which is 0.80 m/s to the left, and the car 118580 N on
    // 1200 kg, which is 1.65 m/s forward.
    EXPECT_NEAR(crate->GetComponent<eng::Body>()->velocity().x, -3920.0f / 2.04f / 100 * 50 / 20 / 60, 0.01f);
}

TEST(RQ_WeaponeBullet, AMissFliesItsRangeAndHidesAndAHitTakesThreeFromACar) {
    WeaponsWorld w(false);
    w.BulletTemplate();
    auto* shooter = w.Owner("Car", {0, 1, 0});
    RQ_WeaponeBullet* b = RQ_WeaponeBullet::Create(shooter, {0, 1, 0});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->transform()->parent(), w.created->WeaponeItems.get());
    w.Step(70);
    EXPECT_FALSE(b->is_complite);
    // At 5 m per step, 70 steps make exactly 350 m. The bullet is still alive there and ends on
    // the following step.
    eng::test::ExpectVec(b->transform()->position(), Vec3(0, 1, 350), 1e-2f);
    w.Step();
    EXPECT_TRUE(b->is_complite);
    EXPECT_FALSE(b->useRenderer->enabled());
    // A finished bullet is only hidden, so the pointer stays good and the next Create hands out
    // the same object.
    EXPECT_EQ(RQ_WeaponeBullet::Create(shooter, {0, 1, 0}), b) << "reused";
}

TEST(RQ_WeaponeBullet, LeadsAMovingTargetAndCreditsTheKill) {
    WeaponsWorld w;
    w.BulletTemplate();
    auto* shooter = w.Owner("Shooter", {0, 1, 0});
    // A car body 50 m ahead, moving right at 15 m/s.
    SceneObject* o = w.Box("Target", {0, 1, 50}, {2, 1, 4}, "Car", 1200);
    o->GetComponent<eng::Body>()->SetUseGravity(false);
    auto* target = o->AddComponent<RQ_CarControl>();
    target->body_pos = {0, 1, 50};
    // The lead comes from the control's recorded velocity, written here by hand: 10 steps of 1/60
    // s at 15 m/s is 2.5 m. The body itself is given no velocity, so the box is still straight
    // ahead for the second bullet.
    target->body_linearW = {15, 0, 0};
    shooter->to_fire = target;
    RQ_WeaponeBullet* b = RQ_WeaponeBullet::Create(shooter, {0, 1, 0});
    ASSERT_NE(b, nullptr);
    // 10 steps to the target: aimed at the point 2.5 m to the right of it.
    eng::test::ExpectVec(b->dir_move.Normalized(), Vec3(2.5f, 0, 50).Normalized(), 1e-4f);

    // Three is what one bullet takes, so a single hit has to be the kill.
    target->SetLive(3);
    // With no target the bullet keeps the shooter's heading, at the full 5 m per step.
    shooter->to_fire = nullptr;
    RQ_WeaponeBullet* straight = RQ_WeaponeBullet::Create(shooter, {0, 1, 0});
    eng::test::ExpectVec(straight->dir_move, Vec3(0, 0, 5), 1e-5f);
    w.Step(9);  // its ninth ray, from 45 m, meets the car's front at 48 m
    EXPECT_TRUE(straight->is_complite);
    EXPECT_LE(target->live(), 0);
    EXPECT_EQ(shooter->kill_count, 1);
    EXPECT_NEAR(straight->transform()->position().z, 48 - 0.3f, 1e-3f);
    // Only the straight bullet counts. The one that led the target is aimed to be 2.4 m to the
    // right at the car's front, well outside its 1 m half width.
    EXPECT_EQ(ImpactsPlayed(w), 1);
}

namespace {

// A rocket fired by a control standing (or moving) at the origin, nose along +z.
struct Rocketry {
    WeaponsWorld w{false};
    eng::test::TestControl* from = nullptr;
    Rocketry() {
        w.RocketTemplate();
        // The launcher is made after the rocket template is ready, so Fire can be called as soon
        // as the struct exists. The world owns the launcher; this is a plain pointer to it.
        from = w.Owner("Launcher", {0, 1, 0});
    }
    RQ_WeaponRoket* Fire() { return RQ_WeaponRoket::Create(from, {0, 1, 0}, Quat::Identity(), 0); }
};

}  // namespace

TEST(RQ_WeaponRoket, FromStandingItTestsForHitsOnlyFromTheTwentyFirstStep) {
    // After 20 steps it has flown 2.1 m at 0.2 m per step; the wall 2.15 m ahead would be within
    // the step-20 ray (0.3 m from 1.9 m) had it tested then.
    Rocketry r;
    r.w.Box("Wall", {0, 1, 2.15f + 0.5f}, {4, 4, 1});
    RQ_WeaponRoket* k = r.Fire();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->speed, 0);
    r.w.Step(20);
    EXPECT_FALSE(k->is_complite);
    // From standing the speed grows by 0.01 m per step at each step, so 20 steps cover 0.01 x (1 +
    // 2 + ... + 20) = 2.1 m.
    EXPECT_NEAR(k->transform()->position().z, 2.1f, 1e-3f);
    r.w.Step();
    EXPECT_TRUE(k->is_complite);
    // A hit places the rocket half a metre before the surface, here at 1.65 m, which is behind the
    // 2.1 m it had already reached.
    EXPECT_NEAR(k->transform()->position().z, 2.15f - 0.5f, 1e-3f);
}

TEST(RQ_WeaponRoket, ItExpiresAfter180StepsWithItsImpactEffect) {
    Rocketry r;
    RQ_WeaponRoket* k = r.Fire();
    int steps = 0;
    // The limit of 300 makes a rocket that never expires fail the count below instead of hanging
    // the test.
    while (!k->is_complite && steps < 300) {
        r.w.Step();
        ++steps;
    }
    EXPECT_EQ(steps, 181) << "180 steps flown, the 181st finds it expired";
    // 180 steps at 0.01 each give 1.8 m per step. The step that finds it expired adds neither
    // speed nor to upCount.
    EXPECT_NEAR(k->speed, 1.8f, 1e-3f);
    EXPECT_EQ(k->upCount, 180);
    EXPECT_EQ(ImpactsPlayed(r.w), 1);
    EXPECT_FALSE(k->meshs[0]->enabled());
    EXPECT_FALSE(k->creator);
}

TEST(RQ_WeaponRoket, AReversingLauncherStartsItFromStandingAndItStillHits) {
    Rocketry r;
    r.from->body_linear = {0, 0, -30};  // 30 m/s backwards
    r.w.Box("Wall", {0, 1, 20.5f}, {4, 4, 1});
    RQ_WeaponRoket* k = r.Fire();
    // The launcher's backward speed is not passed on as a negative one; the rocket starts at zero
    // and still flies forward.
    EXPECT_EQ(k->speed, 0);
    // Speeding up from rest it covers 19.53 m in 62 steps and 20.16 m in 63, so 70 steps are
    // enough to reach the wall's face at 20 m.
    r.w.Step(70);
    EXPECT_TRUE(k->is_complite);
    EXPECT_NEAR(k->transform()->position().z, 19.5f, 1e-3f);
    r.from->body_linear = {0, 0, 30};
    RQ_WeaponRoket* fast = r.Fire();
    EXPECT_EQ(fast, k) << "reused once its trail has died out";
    // Rocket speed is in metres per step: 30 m/s / 60 is 0.5.
    EXPECT_NEAR(fast->speed, 0.5f, 1e-5f) << "a forward launcher gives its speed";
}

TEST(RQ_WeaponRoket, ItHomesOntoItsTargetAndTakes36FromTheCar) {
    WeaponsWorld w;
    w.RocketTemplate();
    auto* from = w.Owner("Launcher", {0, 1.5f, 0});
    // The target stands about 37 degrees off the rocket's nose, so one that flew straight on would
    // miss it.
    SceneObject* o = w.Box("Target", {30, 1, 40}, {2, 1.4f, 4}, "Car", 1200);
    auto* target = o->AddComponent<RQ_CarControl>();
    w.Step(30);
    // The control's stored position is refreshed after the box has settled, before the rocket is
    // given it as a target.
    target->UpBodyInfo();
    from->to_fire = target;
    RQ_WeaponRoket* k = RQ_WeaponRoket::Create(from, {0, 1.5f, 0}, Quat::Identity(), 0.5f);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->to_fire.get(), target);
    const int live = target->live();
    ASSERT_TRUE([&] {
        for (int i = 0; i < 180 && !k->is_complite; ++i) w.Step();
        return k->is_complite;
    }());
    EXPECT_EQ(target->live(), live - 36);
    EXPECT_LT(Vec3::Distance(k->transform()->position(), target->body_pos), 3);
}

TEST(RQ_WeaponMine, OverADropOfMoreThan10MItIsNotPlaced) {
    WeaponsWorld w(false);
    w.MineTemplate();
    w.Box("Floor", {0, -10.6f, 0}, {10, 1, 10});  // its top 10.1 m below the car's centre
    auto* car = w.Owner("Car", {0, 0, 0});
    RQ_WeaponMine* m = RQ_WeaponMine::Create(car, "Mine");
    ASSERT_NE(m, nullptr);
    // Create hands back the mine even when it cannot be placed, so a caller has to look at
    // enabled() and not only for null. The failed mine is hidden and has no creator.
    EXPECT_FALSE(m->enabled());
    EXPECT_FALSE(m->meshRenderers[0]->enabled());
    EXPECT_FALSE(m->creator);
    // Only the control's recorded position is lowered, to 0.2 m above the floor, and that is
    // enough for the mine to be placed.
    car->body_pos = {0, -9.9f, 0};
    EXPECT_EQ(RQ_WeaponMine::Create(car, "Mine"), m) << "the unplaced mine is used next time";
    EXPECT_TRUE(m->enabled());
    eng::test::ExpectVec(m->transform()->position(), Vec3(0, -10.1f, 0), 1e-4f);
    EXPECT_EQ(RQ_WeaponMine::Create(car, "Other"), nullptr) << "no template of that name";
}

namespace {

// A car-sized body with a control on it, driven by setting its velocity.
RQ_Control* Driver(WeaponsWorld& w, const std::string& name, Vec3 pos) {
    SceneObject* o = w.Box(name, pos, {1.8f, 1, 4}, "Car", 1200);
    auto* c = o->AddComponent<RQ_Control>();
    c->UpBodyInfo();
    return c;
}

void Drive(WeaponsWorld& w, RQ_Control* c, float speed, int steps) {
    for (int i = 0; i < steps; ++i) {
        // The forward speed is set again before each step so that friction cannot slow the car,
        // while the vertical speed is kept so that it still falls and rests on the ground.
        c->body->SetVelocity({0, c->body->velocity().y, speed});
        w.Step();
        c->UpBodyInfo();
    }
}

}  // namespace

TEST(RQ_WeaponMine, ItIsArmedOnlyOnceItsLayerHasLeftAndBlowsUnderTheNext) {
    WeaponsWorld w;
    w.MineTemplate();
    RQ_Control* layer = Driver(w, "Layer", {0, 0.5f, 0});
    RQ_Control* next = Driver(w, "Next", {0, 0.5f, -30});
    SceneObject* crate = w.Box("Crate", {4, 0.5f, 0}, {1, 1, 1}, "Default", 20);
    w.Step(10);
    layer->UpBodyInfo();
    RQ_WeaponMine* m = RQ_WeaponMine::Create(layer, "Mine");
    ASSERT_TRUE(m && m->enabled());
    EXPECT_EQ(m->creator.get(), layer);
    // The layer sits on it, then drives off: nothing happens.
    w.Step(10);
    EXPECT_TRUE(m->enabled());
    // 60 steps at 10 m/s carry the layer 10 m, far more than its 4 m length, so it is wholly clear
    // of the mine.
    Drive(w, layer, 10, 60);
    EXPECT_TRUE(m->enabled());
    EXPECT_FALSE(m->creator) << "armed once the layer has left";
    EXPECT_NEAR(crate->GetComponent<eng::Body>()->velocity().Magnitude(), 0, 0.01f);

    // The next car drives over it.
    for (int i = 0; i < 200 && m->enabled(); ++i) Drive(w, next, 10, 1);
    EXPECT_FALSE(m->enabled()) << "it went off";
    EXPECT_FALSE(m->meshRenderers[0]->enabled());
    EXPECT_LT(next->transform()->position().z, 0) << "as the next car reached it";
    EXPECT_EQ(ImpactsPlayed(w), 1);
    // The blast's push shows in the crate's velocity only after a physics step.
    w.Step();
    const Vec3 v = crate->GetComponent<eng::Body>()->velocity();
    EXPECT_GT(v.x, 0.2f) << "the blast pushes what is near away from it";
}

TEST(RQ_Bomb, ItSticksToABodyButNeverToAWalker) {
    WeaponsWorld w;
    auto throwBomb = [&](Vec3 at, Vec3 v) {
        SceneObject* o = w.W().CreateObject("Bomb");
        o->transform()->SetPosition(at);
        o->AddComponent<eng::SphereCollider>()->SetRadius(0.15f);
        auto* b = o->AddComponent<eng::Body>();
        b->SetMass(1);
        b->SetVelocity(v);
        return o->AddComponent<RQ_Bomb>();
    };
    // A walker: a 75 kg capsule body carrying a person.
    SceneObject* walker = w.W().CreateObject("Walker");
    walker->transform()->SetPosition({0, 0.9f, 3});
    walker->AddComponent<eng::CapsuleCollider>()->SetHeight(1.8f);
    auto* wb = walker->AddComponent<eng::Body>();
    wb->SetMass(75);
    // Kinematic, the walker stays upright and is not pushed back by the bomb that hits it.
    wb->SetKinematic(true);
    walker->AddComponent<RQ_PlayerControl>();
    SceneObject* crate = w.Box("Crate", {0, 0.5f, 8}, {1, 1, 1}, "Default", 40);
    w.Step(5);

    RQ_Bomb* loose = throwBomb({0, 1, 0}, {0, 0, 10});
    // This one starts beyond the walker, 1.5 m from the crate's near face, so the two throws do
    // not meet.
    RQ_Bomb* stuck = throwBomb({0, 1, 6}, {0, 0, 10});
    w.Step(30);
    // It bounced off the walker and stuck where it landed, on the ground.
    auto* lb = loose->object()->GetComponent<eng::Body>();
    // Stuck to the ground it is frozen in place without a parent, unlike the bomb on the crate,
    // which becomes the crate's child.
    EXPECT_EQ(loose->transform()->parent(), nullptr);
    EXPECT_TRUE(lb->isKinematic());
    EXPECT_LT(loose->transform()->position().y, 0.4f);
    EXPECT_LT(loose->transform()->position().z, 2.6f);
    auto* sb = stuck->object()->GetComponent<eng::Body>();
    EXPECT_TRUE(sb->isKinematic());
    EXPECT_EQ(stuck->transform()->parent(), crate->transform());
    // With its collider off, the bomb makes no contacts with the crate it now moves with.
    EXPECT_FALSE(stuck->object()->GetComponent<eng::Collider>()->enabled());
    // The stuck bomb rides along.
    const Vec3 offset = stuck->transform()->position() - crate->transform()->position();
    crate->GetComponent<eng::Body>()->SetVelocity({3, 0, 0});
    w.Step(20);
    eng::test::ExpectVec(stuck->transform()->position() - crate->transform()->position(), offset, 0.05f);
}

TEST(RQ_Bomb, ADetonatorSetsOffOnlyItsOwnInputsBombs) {
    WeaponsWorld w;
    auto* pa = w.Owner("A");
    auto* pb = w.Owner("B");
    RQ_InputControl* a = RQ_InputControl::Create("Input A", RQ_InputControl::Type::User, pa);
    RQ_InputControl* b = RQ_InputControl::Create("Input B", RQ_InputControl::Type::User, pb);
    SceneObject* crate = w.Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, "Default", 20);
    w.Step(5);
    SceneObject* tmpl = w.W().CreateTemplate("Bomb");
    // The explosion is the impact template, so ImpactsPlayed counts the detonations too.
    tmpl->AddComponent<RQ_Bomb>()->explosion = w.impact->GetComponent<eng::ParticleSystem>();
    w.W().FinishBuild(tmpl);
    RQ_CachObj* pool = RQ_CachObj::me();
    std::vector<RQ_Bomb*> bombs;
    for (int i = 0; i < 4; ++i) {
        SceneObject* o = pool->Get({float(i) * 40, 0.5f, 40}, Quat::Identity(), tmpl);
        auto* bomb = o->GetComponent<RQ_Bomb>();
        // The bomb is given its pool record by hand; setting it off returns the object to the pool
        // and clears the record.
        bomb->ourCach = pool->ItemOf(o);
        // Even bombs go to A and odd ones to B. They stand 40 m apart, and the nearest is 40 m
        // from the crate.
        bomb->Install(i % 2 == 0 ? a : b);
        bombs.push_back(bomb);
    }
    // B's first bomb sits by the crate.
    bombs[1]->transform()->SetPosition({1.5f, 0.5f, 0});
    RQ_Bomb::Activate(a);
    // The list is static and shared by all bombs, so bombs left active by an earlier test would
    // upset this count.
    ASSERT_EQ(RQ_Bomb::ListActiveBombs.size(), 2u);
    for (const auto& r : RQ_Bomb::ListActiveBombs) EXPECT_EQ(r->whoActivate.get(), b);
    EXPECT_FALSE(bombs[0]->object()->activeSelf()) << "back in the pool";
    EXPECT_FALSE(bombs[0]->ourCach);
    EXPECT_TRUE(bombs[1]->object()->activeSelf());
    w.Step();
    EXPECT_NEAR(crate->GetComponent<eng::Body>()->velocity().Magnitude(), 0, 0.01f) << "A's bombs were far away";
    RQ_Bomb::Activate(b);
    EXPECT_TRUE(RQ_Bomb::ListActiveBombs.empty());
    EXPECT_EQ(ImpactsPlayed(w), 4);
    w.Step();
    EXPECT_GT(crate->GetComponent<eng::Body>()->velocity().Magnitude(), 0.3f);
}
