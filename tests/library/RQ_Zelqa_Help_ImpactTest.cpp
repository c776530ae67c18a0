// Collision strength and body-axis velocity helpers.
#include <gtest/gtest.h>

#include "library/RQ_Zelqa_Help.h"
#include "tests/platform/physics/PhysicsTestSupport.h"

using namespace eng;
using eng::test::PhysicsWorld;

namespace {

struct ImpactProbe : Component {
    // One entry is added for each contact that begins, so the size of the list also counts the
    // hits.
    std::vector<RQ_Zelqa_Help::Impact> seen;
    void OnContactEnter(const Collision& c) override { seen.push_back(RQ_Zelqa_Help::GetMaxImpact(c)); }
};

// The helper's result depends on which side is self, because that collider's mass is looked up
// first. The other fields of the contact keep their initial values.
ContactPoint Contact(Collider* self, Collider* other, Vec3 normal) {
    ContactPoint cp;
    cp.thisCollider = self;
    cp.otherCollider = other;
    cp.normal = normal;
    return cp;
}

}  // namespace

TEST(RQ_Zelqa_Help_Impact, NoContactsGiveZeroAndAnEmptyPoint) {
    Collision c;
    // The speed is deliberately not zero, so the zero result comes from the missing contacts
    // alone.
    c.relativeVelocity = {0, 0, 50};
    RQ_Zelqa_Help::Impact i = RQ_Zelqa_Help::GetMaxImpact(c);
    EXPECT_EQ(i.impulce, 0);
    EXPECT_EQ(i.point.thisCollider, nullptr);
    EXPECT_EQ(i.point.otherCollider, nullptr);
}

TEST(RQ_Zelqa_Help_Impact, UsesTheOwnMassAgainstStaticAndTheSmallerOfTwo) {
    PhysicsWorld pw;
    Collider* car = pw.Box("Car", {0, 5, 0}, {2, 1, 4}, 1000)->GetComponent<Collider>();
    Collider* other = pw.Box("Other", {10, 5, 0}, {2, 1, 4}, 1500)->GetComponent<Collider>();
    // Mass 0 makes the wall the static partner, which contributes no mass of its own.
    Collider* wall = pw.Box("Wall", {0, 5, 20}, {10, 3, 1}, 0)->GetComponent<Collider>();
    Collision c;
    c.relativeVelocity = {0, 0, -10};
    c.contacts = {Contact(car, wall, {0, 0, -1})};
    // 0.2 * 1000 * 10 = 2000: a fixed factor, the car's mass and the speed along the normal.
    EXPECT_FLOAT_EQ(RQ_Zelqa_Help::GetMaxImpact(c).impulce, 2000);
    c.contacts = {Contact(car, other, {0, 0, -1})};
    // The smaller mass counts; taking 1500 would give 3000.
    EXPECT_FLOAT_EQ(RQ_Zelqa_Help::GetMaxImpact(c).impulce, 0.2f * 1000 * 10);
    // Seen from the static side there is no own mass: the other's mass counts.
    c.contacts = {Contact(wall, car, {0, 0, 1})};
    EXPECT_FLOAT_EQ(RQ_Zelqa_Help::GetMaxImpact(c).impulce, 2000);
    // Only the part along the normal counts; equal values keep the first contact.
    c.contacts = {Contact(car, wall, {1, 0, 0}), Contact(car, wall, {0, 0, 1}), Contact(car, other, {0, 0, -1})};
    RQ_Zelqa_Help::Impact i = RQ_Zelqa_Help::GetMaxImpact(c);
    EXPECT_FLOAT_EQ(i.impulce, 2000);
    EXPECT_EQ(i.point.otherCollider, wall);
}

TEST(RQ_Zelqa_Help_Impact, ARealDropMeasuresMassTimesSpeed) {
    PhysicsWorld pw;
    // Without gravity the box still moves at 10 when it hits, so the expected value is 0.2 * 10 *
    // 10 = 20.
    Physics::SetGravity({0, 0, 0});
    pw.Ground();
    SceneObject* box = pw.Box("Box", {0, 1.5f, 0}, {1, 1, 1}, 10);
    auto* probe = box->AddComponent<ImpactProbe>();
    box->GetComponent<Body>()->SetVelocity({0, -10, 0});
    pw.Step(20);
    // Exactly one entry means that resting on the ground afterwards does not begin a new contact.
    ASSERT_EQ(probe->seen.size(), 1u);
    EXPECT_NEAR(probe->seen[0].impulce, 0.2f * 10 * 10, 0.1f);
    EXPECT_EQ(probe->seen[0].point.thisCollider, box->GetComponent<Collider>());
}

TEST(RQ_Zelqa_Help_Impact, BodyAxisVelocities) {
    PhysicsWorld pw;
    SceneObject* o = pw.Box("Box", {0, 5, 0}, {1, 1, 1}, 2);
    // A yaw of 90 degrees carries the body's z axis onto world x, so a local (0, 0, 4) has to
    // appear as a world x velocity of 4.
    o->transform()->SetRotation(Quat::Euler(0, 90, 0));
    Body* b = o->GetComponent<Body>();
    b->SetUseGravity(false);
    RQ_Zelqa_Help::SetLocalVelocity(b, {0, 0, 4});
    RQ_Zelqa_Help::SetLocalAngularVelocity(b, {0, 0, 1});
    EXPECT_NEAR(b->velocity().x, 4, 1e-4f);
    EXPECT_NEAR(b->angularVelocity().x, 1, 1e-4f);
    EXPECT_NEAR(RQ_Zelqa_Help::GetLocalVeloctiy(b).z, 4, 1e-4f);
    EXPECT_NEAR(RQ_Zelqa_Help::GetLocalAnglarVeloctiy(b).z, 1, 1e-4f);
    // Despite its name, the call is checked here for zeroing both velocities.
    RQ_Zelqa_Help::ResetForces(b);
    EXPECT_EQ(b->velocity(), Vec3());
    EXPECT_EQ(b->angularVelocity(), Vec3());
}
