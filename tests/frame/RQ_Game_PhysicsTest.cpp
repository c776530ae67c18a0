// The game's filtered ray casts and explosions on a real physics world.
#include <gtest/gtest.h>

#include "characters/RQ_PlayerControl.h"
#include "frame/RQ_Game_Physics.h"
#include "platform/core/Log.h"
#include "tests/platform/physics/PhysicsTestSupport.h"

using namespace eng;
using eng::test::PhysicsWorld;

namespace {

// Records the strength of each impact it receives; the switches make it misbehave in one chosen
// way, so that a test can see how the explosion copes.
struct Handler : RQ_ImpactHandler {
    std::vector<float> values;
    bool clearPush = false;
    bool nest = false;
    bool sawFlag = false;
    bool fail = false;
    std::vector<Ref<SceneObject>> destroyNow;  // freed from inside the handler
    void Impact(Data& d) override {
        values.push_back(d.impVal);
        // Read before the flag may be cleared below, so it shows the state in which the explosion
        // handed the data over.
        sawFlag = d.needBodyImpulce;
        if (clearPush) d.needBodyImpulce = false;
        if (nest) RQ_Game_Physics::Explosion(d.pos, 50, nullptr);
        for (auto& r : destroyNow)
            if (SceneObject* o = r.get()) o->world()->DestroyImmediate(o);
        // An int is not a std::exception, so the explosion has to catch anything at all to survive
        // this.
        if (fail) throw 13;
    }
};

// Starts at height 10 and points down, so a hit's distance is 10 minus the height of the surface.
const Ray kDown({0, 10, 0}, {0, -1, 0});

}  // namespace

TEST(RQ_Game_Physics, WheelRayIgnoringEverythingItHitsReturnsFalseAndLeavesTheHit) {
    PhysicsWorld pw;
    SceneObject* car = pw.Box("Car", {0, 2, 0}, {2, 1, 4}, 1000, "Car");
    pw.Box("Trigger", {0, 0, 0}, {1, 1, 1}, 0)->GetComponent<BoxCollider>()->SetTrigger(true);
    // Third of three obstacles, each left out for its own reason: the wheel's own car, a trigger,
    // and a layer wheels ignore.
    pw.Box("Ignored", {0, -1, 0}, {1, 1, 1}, 0, "Wheels_Ignore");
    RaycastHit hit;
    // A marker value: a cast that finds nothing must leave the caller's hit as it was.
    hit.distance = 123;
    EXPECT_FALSE(RQ_Game_Physics::RaycastWheel(kDown, hit, 20, car->GetComponent<Body>()));
    EXPECT_EQ(hit.distance, 123);
    EXPECT_EQ(hit.collider, nullptr);
    pw.Ground(40, 4, -3);
    ASSERT_TRUE(RQ_Game_Physics::RaycastWheel(kDown, hit, 20, car->GetComponent<Body>()));
    EXPECT_EQ(hit.collider->object()->name, "Ground");
    // The ground lies at -3, so the distance is 10 + 3 = 13.
    EXPECT_NEAR(hit.distance, 13, 0.01f);
}

TEST(RQ_Game_Physics, AGhostCarsWheelPassesThroughCarsAndNoCarStandsOnAGhost) {
    PhysicsWorld pw;
    pw.Ground();
    SceneObject* ghost = pw.Box("Ghost", {0, 5, 0}, {2, 1, 4}, 1000, "CarRespaum");
    SceneObject* below = pw.Box("Below", {0, 2, 0}, {2, 1, 4}, 1000, "Car");
    RaycastHit hit;
    // Starts below the ghost's centre with the other car next in its way; the layer of the casting
    // car decides that it is passed.
    ASSERT_TRUE(RQ_Game_Physics::RaycastWheel(Ray({0, 4.4f, 0}, {0, -1, 0}), hit, 10, ghost->GetComponent<Body>()));
    EXPECT_EQ(hit.collider->object()->name, "Ground");
    // A normal car under the ghost does not see it.
    ASSERT_TRUE(RQ_Game_Physics::RaycastWheel(kDown, hit, 20, below->GetComponent<Body>()));
    EXPECT_EQ(hit.collider->object()->name, "Ground");
    // Once the ghost is a normal car again, the lower car's ray stops at it... from above.
    ghost->SetLayer(Layers::NameToLayer("Car"));
    ASSERT_TRUE(RQ_Game_Physics::RaycastWheel(kDown, hit, 20, below->GetComponent<Body>()));
    EXPECT_EQ(hit.collider->object()->name, "Ghost");
}

TEST(RQ_Game_Physics, TiesGoToTheHitEarlierInTheBuffer) {
    PhysicsWorld pw;
    pw.Box("A", {0, 0, 0}, {1, 1, 1}, 0);
    // Same place and size as A, so the ray meets both at the same distance.
    pw.Box("B", {0, 0, 0}, {1, 1, 1}, 0);
    RaycastHit hit;
    ASSERT_TRUE(RQ_Game_Physics::RaycastNoTriggers(kDown, hit, 20));
    const RaycastHit* first = nullptr;
    // rayCach still holds the hits of the last cast. The first entry at the winning distance must
    // be the one returned, so a later hit that is merely equal may not replace it.
    for (auto& h : RQ_Game_Physics::rayCach)
        if (h.collider && std::fabs(h.distance - hit.distance) < 1e-6f) {
            first = &h;
            break;
        }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(hit.collider, first->collider);
}

TEST(RQ_Game_Physics, ShotsPassTheWalkingCharactersCapsuleOnly) {
    struct Case {
        float mass;
        bool kinematic;
        bool passes;
    };
    // Only a body of mass 70 that is not kinematic is passed; the same mass made kinematic, or a
    // mass of 50 or 150, stops the shot.
    for (Case c : {Case{70, false, true}, Case{70, true, false}, Case{150, false, false}, Case{50, false, false}}) {
        PhysicsWorld pw;
        pw.Ground();
        SceneObject* person = pw.Box("Person", {0, 1, 0}, {0.6f, 2, 0.6f}, c.mass);
        person->AddComponent<RQ_PlayerControl>();
        person->GetComponent<Body>()->SetKinematic(c.kinematic);
        SceneObject* shooter = pw.Box("Shooter", {0, 8, 0}, {1, 1, 1}, 80);
        RaycastHit hit;
        // The ray begins inside the shooter's own box, which is why its body is handed in to be
        // ignored.
        ASSERT_TRUE(RQ_Game_Physics::RaycastShot(Ray({0, 8, 0}, {0, -1, 0}), hit, 20, shooter->GetComponent<Body>()));
        EXPECT_EQ(hit.collider->object()->name, c.passes ? "Ground" : "Person") << c.mass << " " << c.kinematic;
    }
}

TEST(RQ_Game_Physics, CameraRaySkipsTheIgnoredChainAndRayCastLayer) {
    PhysicsWorld pw;
    pw.Ground();
    SceneObject* car = pw.Box("Car", {0, 1, 0}, {2, 1, 4}, 0);
    SceneObject* part = pw.world().CreateObject("Door", car->transform());
    // From above the ray now meets Bone, Door, Car and Ground in that order.
    part->transform()->SetLocalPosition({0, 2, 0});
    part->AddComponent<BoxCollider>();
    pw.Box("Bone", {0, 5, 0}, {1, 1, 1}, 0, "RayCast");
    RaycastHit hit;
    ASSERT_TRUE(RQ_Game_Physics::CamRayCast(kDown, hit, 20, nullptr, car->transform()));
    EXPECT_EQ(hit.collider->object()->name, "Ground");
    // Ignoring works downwards: the car took its door with it above, while ignoring the door alone
    // leaves its parent to be hit.
    ASSERT_TRUE(RQ_Game_Physics::CamRayCast(kDown, hit, 20, part->transform(), nullptr));
    EXPECT_EQ(hit.collider->object()->name, "Car");
    ASSERT_TRUE(RQ_Game_Physics::RaycastNoTriggers(kDown, hit, 20, nullptr));
    EXPECT_EQ(hit.collider->object()->name, "Door");
}

TEST(RQ_Game_Physics, ExplosionStrengthFallsOffAndHandlersMayStopThePush) {
    PhysicsWorld pw;
    // Without gravity any velocity comes from the blast alone.
    Physics::SetGravity({0, 0, 0});
    const float rad = 5;
    SceneObject* centre = pw.Box("Centre", {0, 0, 0}, {1, 1, 1}, 0);
    auto* hc = centre->AddComponent<Handler>();
    // A wall whose origin lies beyond the radius but whose shape reaches into the sphere.
    SceneObject* far = pw.Box("Far", {6, 0, 0}, {4, 1, 1}, 0);
    auto* hf = far->AddComponent<Handler>();
    SceneObject* held = pw.Box("Held", {0, 0, 2.5f}, {0.5f, 0.5f, 0.5f}, 20);
    auto* hh = held->AddComponent<Handler>();
    hh->clearPush = true;
    SceneObject* loose = pw.Box("Loose", {0, 0, -2.5f}, {0.5f, 0.5f, 0.5f}, 8);
    auto* hl = loose->AddComponent<Handler>();
    pw.Step();
    RQ_Game_Physics::Explosion({0, 0, 0}, rad, nullptr);
    ASSERT_EQ(hc->values.size(), 1u);
    EXPECT_FLOAT_EQ(hc->values[0], rad * 100);
    ASSERT_EQ(hf->values.size(), 1u);
    // The strength is measured to the object's origin, 6 away with a radius of 5, and stops at
    // zero; the handler is called all the same.
    EXPECT_FLOAT_EQ(hf->values[0], 0);
    ASSERT_EQ(hh->values.size(), 1u);
    // At half the radius the strength is the square of one half: 0.25 x 5 x 100 = 125, against 500
    // at the centre.
    EXPECT_FLOAT_EQ(hh->values[0], 0.25f * rad * 100);
    EXPECT_TRUE(hl->sawFlag);  // set again for the collider after the one that cleared it
    EXPECT_EQ(RQ_Game_Physics::data.type, RQ_ImpactHandler::Type::Mine);
    EXPECT_EQ(RQ_Game_Physics::data.whoDidIt, nullptr);
    pw.Step();
    EXPECT_EQ(held->GetComponent<Body>()->velocity(), Vec3());
    // 8 kg: rad x 20 at half the radius, from 0.5 m below the centre, over one step.
    Vec3 v = loose->GetComponent<Body>()->velocity();
    // The push falls off linearly, unlike the impact strength: 5 x 20 x 0.5 = 50, which over 1/60
    // second on 8 kg gives about 0.104.
    EXPECT_NEAR(v.Magnitude(), rad * 20 * 0.5f / 8 / 60, 1e-4f);
    EXPECT_GT(v.y, 0);
    EXPECT_LT(v.z, 0);
}

TEST(RQ_Game_Physics, BodyImpScalesWithMassAndTheWalkingCharacter) {
    struct Case {
        float mass;
        bool person;
        float factor;  // force per unit of imp
    };
    // At 30 kg the walking character raises the factor from 40 to 150; at 70 kg it is 400 either
    // way.
    const Case cases[] = {{70, false, 50 * 8}, {8, false, 20}, {30, false, 40}, {30, true, 150}, {70, true, 400}};
    for (const Case& c : cases) {
        PhysicsWorld pw;
        Physics::SetGravity({0, 0, 0});
        SceneObject* root = pw.Object("Root", {0, 0, 0});
        // The component sits on the parent and not on the body's own object, so BodyImp has to
        // look up the hierarchy for it.
        if (c.person) root->AddComponent<RQ_PlayerControl>();
        SceneObject* o = pw.world().CreateObject("Thing", root->transform());
        Body* b = o->AddComponent<Body>();
        b->SetMass(c.mass);
        o->AddComponent<SphereCollider>()->SetRadius(0.2f);
        o->transform()->SetPosition({2, 0.5f, 0});
        pw.Step();
        // For 30 kg without a character this gives 3 x 40 x 0.5 / 30 / 60, about 0.033.
        RQ_Game_Physics::BodyImp(b, 3, {0, 0.5f, 0}, 4);
        pw.Step();
        // k = 1 - 2 / 4; direction from 0.5 m below the centre.
        EXPECT_NEAR(b->velocity().Magnitude(), 3 * c.factor * 0.5f / c.mass / 60, 1e-3f) << c.mass;
    }
}

TEST(RQ_Game_Physics, ZeroRadiusAndNestedExplosionsDoNothing) {
    PhysicsWorld pw;
    SceneObject* o = pw.Box("Thing", {0, 0, 0}, {1, 1, 1}, 0);
    auto* h = o->AddComponent<Handler>();
    // The box stands right at the centre, so only the radius can be what keeps its handler from
    // being called.
    RQ_Game_Physics::Explosion({0, 0, 0}, 0, nullptr);
    RQ_Game_Physics::Explosion({0, 0, 0}, -2, nullptr);
    EXPECT_TRUE(h->values.empty());
    h->nest = true;
    LogCapture log;
    RQ_Game_Physics::Explosion({0, 0, 0}, 2, nullptr);
    EXPECT_EQ(h->values.size(), 1u);  // the inner explosion was refused
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    // The data is shared by all explosions; had the inner one run, its radius of 50 would stand
    // here.
    EXPECT_EQ(RQ_Game_Physics::data.explosionRad, 2);
}

// A handler that throws leaves the explosion to finish for everything else, and the next
// explosion runs.
TEST(RQ_Game_Physics, AHandlerThatThrowsLeavesTheRestOfTheExplosion) {
    PhysicsWorld pw;
    Physics::SetGravity({0, 0, 0});
    LogCapture log;
    SceneObject* bad = pw.Box("Bad", {0, 0, 0}, {1, 1, 1}, 0);
    auto* hb = bad->AddComponent<Handler>();
    hb->fail = true;
    SceneObject* loose = pw.Box("Loose", {0, 0, -2}, {0.5f, 0.5f, 0.5f}, 8);
    auto* hl = loose->AddComponent<Handler>();
    pw.Step();
    ASSERT_NO_THROW(RQ_Game_Physics::Explosion({0, 0, 0}, 5, nullptr));
    EXPECT_EQ(hb->values.size(), 1u);
    EXPECT_EQ(hl->values.size(), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Impact of"));
    EXPECT_EQ(RQ_Game_Physics::data.whoDidIt, nullptr);
    pw.Step();
    EXPECT_GT(loose->GetComponent<Body>()->velocity().Magnitude(), 0);
    log.Clear();
    // Shows that the throw did not leave the explosion marked as running, which would get this one
    // refused as nested.
    RQ_Game_Physics::Explosion({0, 0, 0}, 5, nullptr);
    EXPECT_EQ(hb->values.size(), 2u);
    EXPECT_EQ(hl->values.size(), 2u);
    EXPECT_FALSE(log.Contains("was ignored"));
}

// Two handlers that each free the other at once: the first one met does, the other is never
// touched again.
TEST(RQ_Game_Physics, AHandlerMayFreeOtherObjectsOfTheBlast) {
    PhysicsWorld pw;
    Physics::SetGravity({0, 0, 0});
    SceneObject* a = pw.Box("A", {0, 0, 1}, {0.5f, 0.5f, 0.5f}, 8);
    SceneObject* b = pw.Box("B", {0, 0, -1}, {0.5f, 0.5f, 0.5f}, 8);
    auto* ha = a->AddComponent<Handler>();
    auto* hb = b->AddComponent<Handler>();
    // Each would free the other, so the test holds whichever of the two is met first.
    ha->destroyNow = {b};
    hb->destroyNow = {a};
    // The references turn false once their object is gone, whereas the plain pointers a and b may
    // no longer be followed.
    const Ref<SceneObject> ra = a, rb = b;
    // Has no handler and must still get its push, although another object caught in the blast was
    // freed meanwhile.
    SceneObject* plain = pw.Box("Plain", {2, 0, 0}, {0.5f, 0.5f, 0.5f}, 8);
    pw.Step();
    RQ_Game_Physics::Explosion({0, 0, 0}, 5, nullptr);
    EXPECT_NE(bool(ra), bool(rb));  // exactly one survived: the one met first
    pw.Step();
    EXPECT_GT(plain->GetComponent<Body>()->velocity().Magnitude(), 0);
}
