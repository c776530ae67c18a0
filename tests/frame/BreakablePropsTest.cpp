// Breakable props: the break thresholds, debris and effects, cars driving through, explosions,
// props held fixed until hit, sparking walls, and the content checks.
#include <gtest/gtest.h>

#include "frame/Quorvane.h"
#include "frame/RQ_CachParticles.h"
#include "frame/RQ_CollisionParticles.h"
#include "frame/RQ_Destruction.h"
#include "frame/RQ_Game_Physics.h"
#include "frame/RQ_KinematicToDynamic.h"
#include "platform/core/App.h"
#include "platform/core/Log.h"
#include "platform/render/Particles.h"
#include "support/ExpectMath.h"
#include "tests/vehicles/DamageTestSupport.h"

using eng::Vec3;
using eng::test::PhysicsWorld;

namespace {

// Checks which breakable props break, come loose, spark or log when they are touched, driven into
// or caught in a blast. Props is the shared gravity-free world: Prop places a box, Touch builds
// the contact a handler would get from the hitter, and Debris makes a template for the pieces.
// Contact tests hand that contact straight to OnContactEnter and OnContactStay, so the strength is
// exact and needs no simulated collision. Blast tests place props, step, explode, step again and
// then read bodies and names. The car test uses a fixture with a world of its own.
struct Props {
    PhysicsWorld pw;
    eng::Collider* hitter = nullptr;  // a 1 kg box that touches the props in made-up contacts

    Props() {
        // Without gravity nothing falls, so a velocity read later comes from the blast under test,
        // and an untouched body can be compared with exactly 0.
        eng::Physics::SetGravity({0, 0, 0});
        // At height 50 the hitter is well clear of the props near the origin, so no real collision
        // mixes with the made-up ones.
        hitter = pw.Box("Hitter", {0, 50, 0}, {1, 1, 1}, 1)->GetComponent<eng::Collider>();
        pw.Step(1);
    }
    eng::SceneObject* Prop(const char* name, Vec3 pos, float mass = 0, bool kinematic = false) {
        eng::SceneObject* o = pw.Box(name, pos, {0.3f, 3, 0.3f}, mass, "Static");
        // A prop of mass 0 has no body, as the first setup case at the end relies on; the
        // kinematic flag then has nothing to act on.
        if (auto* b = o->GetComponent<eng::Body>()) b->SetKinematic(kinematic);
        return o;
    }
    // A contact of the hitter with a prop, seen from the prop: strength 0.2 x mass x speed.
    eng::Collision Touch(eng::SceneObject* prop, float speed) const {
        // The normal points along +z and the velocity along -z, so the whole speed is head-on.
        // With the 1 kg hitter, speed 200 gives 0.2 x 1 x 200 = 40.
        eng::Collision c;
        c.collider = hitter;
        c.body = hitter->attachedBody();
        c.thisCollider = prop->GetComponent<eng::Collider>();
        c.relativeVelocity = {0, 0, -speed};
        eng::ContactPoint cp;
        cp.point = prop->transform()->position();
        cp.normal = {0, 0, 1};
        cp.thisCollider = c.thisCollider;
        cp.otherCollider = hitter;
        c.contacts = {cp};
        return c;
    }
    eng::SceneObject* Debris(const char* name) {
        eng::SceneObject* t = pw.world().CreateTemplate(name);
        // The body is what lets the explosion test push the pieces; the collider has the same size
        // as a prop.
        t->AddComponent<eng::Body>()->SetMass(20);
        t->AddComponent<eng::BoxCollider>()->SetSize({0.3f, 3, 0.3f});
        return t;
    }
};

}  // namespace

TEST(RQ_Destruction, BreaksAboveItsStrengthIntoDebrisWithItsEffectAndOnlyOnce) {
    Props p;
    eng::SceneObject* street = p.pw.world().CreateObject("Street");
    eng::SceneObject* sparks = p.pw.world().CreateTemplate("Sparks");
    auto* sparksPs = sparks->AddComponent<eng::ParticleSystem>();
    eng::SceneObject* debris = p.Debris("Fallen Lamp");
    // The lamp keeps its default strength. Reaching 40 exactly must leave it whole, so the limit
    // itself does not break it.
    for (float speed : {200.0f, 200.05f}) {  // strengths 40 and 40.01
        SCOPED_TRACE(speed);
        eng::SceneObject* lamp = p.Prop("Lamp", {3, 1.5f, 4});
        // The lamp gets a parent and a turn of 30 degrees so that the checks below can tell
        // whether the debris took over both.
        lamp->transform()->SetParent(street->transform());
        lamp->transform()->SetRotation(eng::Quat::Euler(0, 30, 0));
        auto* d = lamp->AddComponent<RQ_Destruction>();
        d->DestroedObject = debris;
        d->Particles = sparksPs;
        // Effects are compared with the count before the contact, so what an earlier pass left in
        // the pool does not matter.
        const size_t effects = RQ_CachParticles::me()->items.size();
        const eng::Collision c = p.Touch(lamp, speed);
        d->OnContactEnter(c);
        // The lamp that broke on the line above is still there to receive this call; a second
        // piece or effect would show in the counts below.
        d->OnContactStay(c);  // a second contact in the same step
        const bool broken = speed > 200;
        EXPECT_EQ(d->isBroken(), broken);
        EXPECT_EQ(lamp->IsDestroyed(), broken);
        std::vector<eng::SceneObject*> pieces;
        // Looking among the children of the street, not in the whole world, also proves that the
        // debris hangs under the lamp's old parent.
        for (eng::Transform* t : street->transform()->children())
            if (t->object()->name == "Fallen Lamp(Clone)") pieces.push_back(t->object());
        ASSERT_EQ(pieces.size(), broken ? 1u : 0u);
        EXPECT_EQ(RQ_CachParticles::me()->items.size(), effects + (broken ? 1 : 0));
        if (broken) {
            eng::test::ExpectVec(pieces[0]->transform()->position(), {3, 1.5f, 4}, 1e-5f);
            eng::test::ExpectQuat(pieces[0]->transform()->rotation(), eng::Quat::Euler(0, 30, 0), 1e-5f);
            EXPECT_EQ(d->DestractIt({}), nullptr);  // broken already
        }
        p.pw.Step(1);
    }
}

TEST(RQ_KinematicToDynamic, ComesLooseAboveAHundredthOfItsStrength) {
    Props p;
    for (float speed : {2.0f, 2.01f}) {  // 0.2 x 1 kg x speed: 0.4 and 0.402
        SCOPED_TRACE(speed);
        // The bin weighs 20 kg, but the strength comes from the 1 kg hitter. Speed 2 gives 0.4, a
        // hundredth of 40, and the bin stays held; 2.01 gives 0.402 and it becomes dynamic.
        eng::SceneObject* bin = p.Prop("Bin", {3, 1.5f, 4}, 20, true);
        auto* k = bin->AddComponent<RQ_KinematicToDynamic>();
        k->OnContactEnter(p.Touch(bin, speed));
        EXPECT_EQ(!bin->GetComponent<eng::Body>()->isKinematic(), speed > 2);
    }
}

TEST(BreakableProps, ACarThatBreaksAPropKeepsItsSpeedAndAStrongPropStopsIt) {
    for (float strength : {400.0f, 1e9f}) {
        SCOPED_TRACE(strength);
        eng::test::DamageCar c({0, 0.6f, 0}, false);
        eng::SceneObject* post = c.pw.Box("Post", {0, 0.6f, 6}, {0.3f, 3, 0.3f}, 0, "Static");
        post->AddComponent<RQ_Destruction>()->maxImpulce = strength;
        // The fixture's own wall is switched off so that the post is what the car meets.
        c.wall->object()->SetActive(false);
        c.Step(1);
        c.body->SetVelocity({0, 0, 12});
        c.Step(60);
        const float speed = c.body->velocity().z;
        // Strength 400 is the post that breaks, 1e9 the one that holds. The car starts at z 0 and
        // the post stands at 6, so passing 8 shows the car went through; losing at most 0.5 of its
        // 12 shows the break cost it almost nothing.
        if (strength < 1e6f) {
            EXPECT_EQ(c.world().Find("Post"), nullptr);
            EXPECT_GT(speed, 11.5f);
            EXPECT_GT(c.root->transform()->position().z, 8);
        } else {
            EXPECT_LT(speed, 6);
        }
    }
}

TEST(BreakableProps, ExplosionsBreakOrFreePropsAboveTheirStrengthAndPushOnlyLooseBodies) {
    Props p;
    eng::SceneObject* debris = p.Debris("Fallen Fence");
    // Strong enough: the fence breaks and its debris is pushed; without debris it just goes.
    eng::SceneObject* fence = p.Prop("Fence", {0, 1.5f, 0});
    fence->AddComponent<RQ_Destruction>()->DestroedObject = debris;
    eng::SceneObject* bare = p.Prop("Bare", {1, 1.5f, 0});
    bare->AddComponent<RQ_Destruction>();
    // Too strong to break: a prop on a body of its own is not pushed either.
    eng::SceneObject* bench = p.Prop("Bench", {-1, 1.5f, 0}, 50);
    bench->AddComponent<RQ_Destruction>()->maxImpulce = 1e6f;
    // Held props: a weak blast leaves a fixed one fixed, pushes one already loose.
    eng::SceneObject* fixedBin = p.Prop("Fixed Bin", {0, 1.5f, 1}, 20, true);
    fixedBin->AddComponent<RQ_KinematicToDynamic>()->maxImpulce = 1e6f;
    eng::SceneObject* looseBin = p.Prop("Loose Bin", {0, 1.5f, -1}, 20, false);
    looseBin->AddComponent<RQ_KinematicToDynamic>()->maxImpulce = 1e6f;
    p.pw.Step(1);
    // The fence stands at the centre and the other four props one unit away, so their strength and
    // setup decide the outcome, not their distance.
    RQ_Game_Physics::Explosion({0, 1.5f, 0}, 5, nullptr);
    p.pw.Step(2);
    EXPECT_EQ(p.pw.world().Find("Fence"), nullptr);
    EXPECT_EQ(p.pw.world().Find("Bare"), nullptr);
    eng::SceneObject* piece = p.pw.world().Find("Fallen Fence(Clone)");
    ASSERT_NE(piece, nullptr);
    EXPECT_GT(piece->GetComponent<eng::Body>()->velocity().Magnitude(), 0.1f);
    EXPECT_NE(p.pw.world().Find("Bench"), nullptr);
    EXPECT_EQ(bench->GetComponent<eng::Body>()->velocity().Magnitude(), 0);
    EXPECT_TRUE(fixedBin->GetComponent<eng::Body>()->isKinematic());
    EXPECT_EQ(fixedBin->GetComponent<eng::Body>()->velocity().Magnitude(), 0);
    EXPECT_GT(looseBin->GetComponent<eng::Body>()->velocity().Magnitude(), 0.1f);
    // A blast above its strength frees the held bin and pushes it at once.
    eng::SceneObject* bin = p.Prop("Bin", {0, 1.5f, 8}, 20, true);
    // Unlike the two bins above, this one keeps its default strength, which the blast one unit
    // away exceeds.
    bin->AddComponent<RQ_KinematicToDynamic>();
    p.pw.Step(1);
    RQ_Game_Physics::Explosion({0, 1.5f, 7}, 5, nullptr);
    p.pw.Step(2);
    EXPECT_FALSE(bin->GetComponent<eng::Body>()->isKinematic());
    EXPECT_GT(bin->GetComponent<eng::Body>()->velocity().Magnitude(), 0.1f);
}

TEST(RQ_CollisionParticles, SparksOnEveryStrongStepWhileItsColliderIsOn) {
    Props p;
    eng::SceneObject* sparks = p.pw.world().CreateTemplate("Sparks");
    auto* ps = sparks->AddComponent<eng::ParticleSystem>();
    eng::SceneObject* wall = p.Prop("Wall", {0, 1.5f, 0});
    auto* cp = wall->AddComponent<RQ_CollisionParticles>();
    cp->Particles = ps;
    // Speed 400 gives 80 and stays below this limit; speed 600 gives 0.2 x 1 x 600 = 120 and
    // passes it.
    cp->maxImpulce = 100;
    RQ_CachParticles* pool = RQ_CachParticles::me();
    cp->OnContactEnter(p.Touch(wall, 400));  // strength 80: too weak
    // The pool must start empty here, because the later checks compare with absolute counts.
    EXPECT_TRUE(pool->items.empty());
    cp->OnContactEnter(p.Touch(wall, 600));
    cp->OnContactStay(p.Touch(wall, 600));   // a scrape plays again (a second instance this frame)
    EXPECT_EQ(pool->items.size(), 2u);
    // The contact below is still strong enough, so a count that stays at 2 is due to the disabled
    // collider.
    wall->GetComponent<eng::Collider>()->SetEnabled(false);
    cp->OnContactStay(p.Touch(wall, 600));
    EXPECT_EQ(pool->items.size(), 2u);
}

TEST(BreakableProps, StrengthsArePrintedOnlyInDevelopmentRunsAndHeldPropsCheckTheirSetup) {
    for (bool dev : {false, true}) {
        eng::App::SetDevelopmentBuild(dev);
        Props p;
        eng::SceneObject* o = p.Prop("Lamp", {});
        auto* d = o->AddComponent<RQ_Destruction>();
        d->PrintImpulce = true;
        // OnCreate is called by hand after the flag is set, because it is the step that clears the
        // flag. The lamp and the held prop keep it in a development run; the wall's component
        // clears it in both runs.
        d->OnCreate();
        auto* k = o->AddComponent<RQ_KinematicToDynamic>();
        k->PrintImpulce = true;
        k->OnCreate();
        auto* c = p.Prop("Wall", {5, 0, 0})->AddComponent<RQ_CollisionParticles>();
        c->PrintImpulce = true;
        c->OnCreate();
        EXPECT_EQ(d->PrintImpulce, dev);
        EXPECT_EQ(k->PrintImpulce, dev);
        EXPECT_FALSE(c->PrintImpulce);
        eng::LogCapture log;
        // Speed 1 gives a strength of 0.2, far too weak to break the lamp, so this checks the
        // printing alone.
        d->OnContactEnter(p.Touch(o, 1));
        EXPECT_EQ(log.Contains("max 0.2"), dev);
    }
    // The loop leaves the application-wide switch on; it is put back so that later tests do not
    // run as development builds.
    eng::App::SetDevelopmentBuild(false);

    Props p;
    struct Case {
        float mass;
        bool kinematic;
        float strength;
        bool particles;
        const char* error;  // null: passes
    };
    // The second to fourth rows each differ from the passing last row in one field, so the message
    // shows which check fired. The spelling is part of the text that is matched.
    const Case cases[] = {{0, false, 40, false, "KinematicToDynamic must have RigitBody"},
                          {20, false, 40, false, "KinematicToDynamic isKinematic must be true by def"},
                          {20, true, 0.5f, false, "KinematicToDynamic maxImpulce(0.5) too smoll"},
                          {20, true, 40, true, "KinematicToDynamic have CollisionParticles, bad practiks"},
                          {20, true, 40, false, nullptr}};
    for (const Case& k : cases) {
        eng::SceneObject* o = p.Prop("Bin", {}, k.mass, k.kinematic);
        auto* held = o->AddComponent<RQ_KinematicToDynamic>();
        held->maxImpulce = k.strength;
        if (k.particles) o->AddComponent<RQ_CollisionParticles>();
        eng::LogCapture log;
        EXPECT_EQ(held->CheckOnRelease(), k.error == nullptr);
        if (k.error) {
            EXPECT_TRUE(log.Contains(eng::LogLevel::Error, k.error)) << k.error;
            // The report also has to name the object, so that the faulty prop can be found in a
            // scene.
            EXPECT_TRUE(log.Contains("(Bin)"));
        }
    }
}
