// Ray targets: fixed or kinematic bodies on a layer that meets nothing (the people's animated
// bones on "RayCast"). The step leaves them out of its pair search, yet every query finds them
// where they are, a body on a layer that does meet theirs still bumps into them, their velocity is
// what a kinematic body's always is, and their joints hold once a bone goes limp.
#include <array>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/physics/Joint.h"
#include "platform/physics/RaycastFiltered.h"
#include "tests/platform/physics/PhysicsTestSupport.h"

namespace eng::test {
namespace {

// Refuses the hits of one layer, and says so.
struct RefuseLayer : RayHitFilter {
    int layer;
    explicit RefuseLayer(int l) : layer(l) {}
    bool Accept(const RaycastHit& h) const override { return h.layer != layer; }
    uint32_t RejectedLayers() const override { return 1u << layer; }
};

enum class Query { Nearest, All, Filtered, Overlap };

// The collider of `target` met by a query straight down at x (or a small sphere at x, 1 m up).
bool Finds(Query q, float x, const SceneObject* target) {
    const Ray down({x, 10, 0}, {0, -1, 0});
    switch (q) {
        case Query::Nearest: {
            RaycastHit h;
            return Physics::Raycast(down, h, 20) && h.collider && h.collider->object() == target;
        }
        case Query::All: {
            std::array<RaycastHit, 8> buf;
            const int n = Physics::RaycastAll(down, buf, 20);
            for (int i = 0; i < n; ++i)
                if (buf[size_t(i)].collider->object() == target) return true;
            return false;
        }
        case Query::Filtered: {
            RaycastHit h;
            const RefuseLayer refuseStatic(Layers::NameToLayer("Static"));
            return RaycastNearestFiltered(down, h, 20, nullptr, refuseStatic) && h.collider->object() == target;
        }
        case Query::Overlap: {
            std::array<Collider*, 8> out{};
            const int n = Physics::OverlapSphere({x, 1, 0}, 0.2f, out);
            for (int i = 0; i < n; ++i)
                if (out[size_t(i)]->object() == target) return true;
            return false;
        }
    }
    return false;
}

TEST(PhysicsRayTargets, EveryQueryFindsABoneWhereItWentAfterEachStep) {
    const std::pair<Query, const char*> queries[] = {
        {Query::Nearest, "nearest"}, {Query::All, "all"}, {Query::Filtered, "filtered"}, {Query::Overlap, "overlap"}};
    for (const auto& [q, name] : queries) {
        PhysicsWorld pw;
        pw.Ground(4, 2, 0, "Static");
        SceneObject* bone = pw.Box("Bone", {0, 1, 0}, {1, 1, 1}, 2, "RayCast");
        bone->GetComponent<Body>()->SetKinematic(true);
        pw.Step(2);
        EXPECT_TRUE(Finds(q, 0, bone)) << name;
        // Moved a little every step, as an animation does, then queried after the last one.
        for (int i = 1; i <= 10; ++i) {
            bone->transform()->SetPosition({0.5f * float(i), 1, 0});
            pw.Step(1);
        }
        EXPECT_TRUE(Finds(q, 5, bone)) << name;
        EXPECT_FALSE(Finds(q, 0, bone)) << name;
    }
}

// A bone's part on another layer (from the start, or moved to one later) is met by a ray whose
// filter refuses the bones' own layer.
TEST(PhysicsRayTargets, AFilterRefusingTheirLayerStillMeetsAPartOnAnotherLayer) {
    for (bool later : {false, true}) {
        PhysicsWorld pw;
        const int rayCast = Layers::NameToLayer("RayCast");
        SceneObject* bone = pw.Object("Bone", {0, 1, 0}, "RayCast");
        Body* b = bone->AddComponent<Body>();
        b->SetMass(1);
        b->SetKinematic(true);
        bone->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
        SceneObject* pad = pw.world().CreateObject("Pad", bone->transform());
        pad->transform()->SetLocalPosition({3, 0, 0});
        pad->SetLayer(later ? rayCast : Layers::NameToLayer("Default"));
        pad->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
        pw.Step(2);
        const RefuseLayer refuse(rayCast);
        const Ray atBone({0, 10, 0}, {0, -1, 0}), atPad({3, 10, 0}, {0, -1, 0});
        RaycastHit h;
        EXPECT_FALSE(RaycastNearestFiltered(atBone, h, 20, nullptr, refuse));
        if (later) {
            EXPECT_FALSE(RaycastNearestFiltered(atPad, h, 20, nullptr, refuse));
            pad->SetLayer(Layers::NameToLayer("Water"));
            pw.Step(1);
        }
        ASSERT_TRUE(RaycastNearestFiltered(atPad, h, 20, nullptr, refuse)) << (later ? "moved later" : "from the start");
        EXPECT_EQ(h.collider->object(), pad);
        // Without the filter's word the bone itself is met.
        const RefuseLayer refuseWater(Layers::NameToLayer("Water"));
        ASSERT_TRUE(RaycastNearestFiltered(atBone, h, 20, nullptr, refuseWater));
        EXPECT_EQ(h.collider->object(), bone);
    }
}

// "RayCast" meets every layer the project leaves unnamed: a ball on one of them lands on a slab
// on "RayCast", one on "Default" falls through it.
TEST(PhysicsRayTargets, ABallOnALayerThatMeetsThemLandsOnThem) {
    constexpr int kUnnamed = 20;
    ASSERT_TRUE(Layers::LayerToName(kUnnamed).empty());
    struct Case {
        const char* name;
        int ballLayer;
        bool lands;
    };
    const Case cases[] = {{"unnamed layer", kUnnamed, true}, {"Default", 0, false}};
    for (const Case& c : cases) {
        for (bool ballFirst : {false, true}) {
            PhysicsWorld pw;
            SceneObject* ball = nullptr;
            auto addBall = [&] {
                ball = pw.Ball("Ball", {0, 2, 0}, 0.25f, 1);
                ball->SetLayer(c.ballLayer);
            };
            if (ballFirst) addBall();
            SceneObject* slab = pw.Box("Slab", {0, 0, 0}, {4, 0.2f, 4}, 1, "RayCast");
            slab->GetComponent<Body>()->SetKinematic(true);
            pw.Step(5);
            if (!ballFirst) addBall();
            pw.Step(120);
            const float y = ball->transform()->position().y;
            if (c.lands) EXPECT_NEAR(y, 0.35f, 0.03f) << c.name << (ballFirst ? ", ball first" : ", slab first");
            else EXPECT_LT(y, -1.0f) << c.name << (ballFirst ? ", ball first" : ", slab first");
        }
    }
}

// A kinematic body moved by MovePosition has the velocity of its move, on a layer that meets
// nothing as on one that does, and keeps it when it is let go.
TEST(PhysicsRayTargets, KinematicVelocityIsTheLastStepsMoveOnEveryLayer) {
    Vec3 released[2];
    int i = 0;
    for (const char* layer : {"Default", "RayCast"}) {
        PhysicsWorld pw;
        SceneObject* o = pw.Box("Bone", {0, 5, 0}, {1, 1, 1}, 2, layer);
        Body* b = o->GetComponent<Body>();
        b->SetKinematic(true);
        b->SetUseGravity(false);
        pw.Step(2);
        for (int s = 1; s <= 3; ++s) {
            b->MovePosition({0.1f * float(s), 5, 0});
            pw.Step(1);
        }
        b->MovePosition({0.4f, 5, 0});
        pw.Step(1);
        // The velocity of the move into the last step: 0.1 m in a sixtieth of a second.
        EXPECT_NEAR(b->velocity().x, 6.0f, 0.05f) << layer;
        EXPECT_NEAR(b->velocity().y, 0.0f, 1e-3f) << layer;
        pw.Step(1);  // no move into this step
        EXPECT_NEAR(b->velocity().x, 0.0f, 1e-3f) << layer;
        b->MovePosition({0.5f, 5, 0});
        pw.Step(1);
        b->SetKinematic(false);
        pw.Step(6);
        // Let go, it flies on at that speed: 0.6 m in the six steps.
        EXPECT_NEAR(o->transform()->position().x, 1.1f, 0.01f) << layer;
        released[i++] = b->velocity();
    }
    EXPECT_NEAR(released[0].x, 6.0f, 0.05f);
    EXPECT_NEAR(released[1].x, released[0].x, 1e-4f);
}

// An animated bone standing still has no velocity of its own after a step, whatever was done to
// it meanwhile, and starts from rest when it is let go: nothing pushed on it before it was
// animated carries over.
TEST(PhysicsRayTargets, AStillBoneHasNoVelocityOfItsOwnAndStartsFromRestWhenLetGo) {
    using Push = std::function<void(Body&)>;
    const std::pair<const char*, Push> cases[] = {
        {"nothing", [](Body&) {}},
        {"a velocity set", [](Body& b) { b.SetVelocity({0, 0, 5}); }},
        {"an angular velocity set", [](Body& b) { b.SetAngularVelocity({0, 3, 0}); }},
        {"a force and a torque added just before it was made animated again",
         [](Body& b) {
             b.SetKinematic(false);
             b.AddForce({0, 0, 5000});
             b.AddTorque({0, 500, 0});
             b.SetKinematic(true);
         }},
    };
    for (const auto& [name, push] : cases) {
        PhysicsWorld pw;
        SceneObject* o = pw.Box("Bone", {0, 5, 0}, {1, 1, 1}, 2, "RayCast");
        Body* b = o->GetComponent<Body>();
        b->SetKinematic(true);
        b->SetUseGravity(false);
        pw.Step(3);
        push(*b);
        pw.Step(1);
        EXPECT_NEAR(b->velocity().Magnitude(), 0.0f, 1e-4f) << name;
        EXPECT_NEAR(b->angularVelocity().Magnitude(), 0.0f, 1e-4f) << name;
        b->SetKinematic(false);
        pw.Step(2);
        EXPECT_NEAR(b->velocity().Magnitude(), 0.0f, 1e-4f) << name;
        EXPECT_NEAR(b->angularVelocity().Magnitude(), 0.0f, 1e-4f) << name;
        EXPECT_NEAR((o->transform()->position() - Vec3(0, 5, 0)).Magnitude(), 0.0f, 1e-4f) << name;
    }
}

TEST(PhysicsRayTargets, AJointBetweenAnimatedBonesHoldsOnceOneGoesLimp) {
    PhysicsWorld pw;
    SceneObject* upper = pw.Box("UpperArm", {0, 5, 0}, {0.2f, 0.2f, 0.2f}, 1, "RayCast");
    SceneObject* lower = pw.Box("LowerArm", {0, 4.5f, 0}, {0.1f, 1, 0.1f}, 1, "RayCast");
    upper->GetComponent<Body>()->SetKinematic(true);
    Body* lowerBody = lower->GetComponent<Body>();
    lowerBody->SetKinematic(true);
    auto* joint = lower->AddComponent<ConeTwistJoint>();
    joint->SetConnectedBody(upper->GetComponent<Body>());
    joint->SetAnchor({0, 0.5f, 0});
    joint->SetAxis({0, -1, 0});
    joint->SetSwingAxis({1, 0, 0});
    joint->SetLimits(30, 30, 10);
    joint->SetBreakForce(1000);
    pw.Step(2);
    // Animated, the bones go where the animation puts them, however far apart: nothing pulls.
    lower->transform()->SetPosition({0, 2, 0});
    pw.Step(5);
    EXPECT_FALSE(joint->IsBroken());
    EXPECT_NEAR(lower->transform()->position().y, 2.0f, 1e-4f);
    // Limp, the lower bone hangs from the upper one.
    lower->transform()->SetPosition({0, 4.5f, 0});
    pw.Step(1);
    lower->SetLayer(Layers::NameToLayer("Default"));
    lowerBody->SetKinematic(false);
    pw.Step(120);
    EXPECT_FALSE(joint->IsBroken());
    const Vec3 top = lower->transform()->TransformPoint({0, 0.5f, 0});
    EXPECT_NEAR(Vec3::Distance(top, {0, 5, 0}), 0.0f, 0.03f);
}

}  // namespace
}  // namespace eng::test
