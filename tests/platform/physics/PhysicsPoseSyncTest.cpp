// Moved transforms reach the physics world: rays meet a moved collider where it went and no longer
// where it was, whether the move came in with the next step or with an explicit sync, for every
// kind of collider that moves (animated bones and carried parts above all).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "tests/platform/physics/PhysicsTestSupport.h"

namespace eng::test {
namespace {

enum class Mover { Kinematic, RayTarget, Dynamic, SleepingDynamic, ChildOfABody, Static, StaticUnderAParent };
enum class Sync { Step, Explicit };

struct PoseCase {
    const char* name;
    Mover mover;
    Sync sync;
};

class PoseSync : public ::testing::TestWithParam<PoseCase> {};

// The object that holds the collider, on a small ground at the origin, and the transform to move
// (the collider's own, or for a carried part the part's, with its body left where it is).
struct Scene {
    PhysicsWorld pw;
    SceneObject* hit = nullptr;
    Transform* moved = nullptr;

    explicit Scene(Mover m) {
        pw.Ground(4, 2);
        switch (m) {
            case Mover::Kinematic:
                hit = pw.Box("Bone", {0, 1, 0}, {1, 1, 1}, 2);
                hit->GetComponent<Body>()->SetKinematic(true);
                break;
            case Mover::RayTarget:  // an animated bone: on a layer that meets nothing
                hit = pw.Box("Bone", {0, 1, 0}, {1, 1, 1}, 2, "RayCast");
                hit->GetComponent<Body>()->SetKinematic(true);
                break;
            case Mover::Dynamic:
                hit = pw.Box("Crate", {0, 1, 0}, {1, 1, 1}, 2);
                hit->GetComponent<Body>()->SetUseGravity(false);
                break;
            case Mover::SleepingDynamic:
                hit = pw.Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 2);
                break;
            case Mover::ChildOfABody: {
                SceneObject* cart = pw.Object("Cart", {0, 1, 0});
                Body* b = cart->AddComponent<Body>();
                b->SetMass(2);
                b->SetKinematic(true);
                hit = pw.world().CreateObject("Part", cart->transform());
                hit->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
                break;
            }
            case Mover::Static:
                hit = pw.Box("Post", {0, 1, 0}, {1, 1, 1}, 0);
                break;
            case Mover::StaticUnderAParent: {
                // A still collider carried by a plain object that game code moves (a sign on a gate).
                SceneObject* gate = pw.Object("Gate", {0, 0, 0});
                hit = pw.world().CreateObject("Sign", gate->transform());
                hit->transform()->SetLocalPosition({0, 1, 0});
                hit->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
                break;
            }
        }
        moved = m == Mover::StaticUnderAParent ? hit->transform()->parent() : hit->transform();
        pw.Step(m == Mover::SleepingDynamic ? 400 : 2);
        if (m == Mover::SleepingDynamic) EXPECT_TRUE(hit->GetComponent<Body>()->IsSleeping());
    }
    // The collider met by a ray straight down at x, or nullptr.
    SceneObject* Below(float x) {
        RaycastHit h;
        if (!Physics::Raycast(Ray({x, 10, 0}, {0, -1, 0}), h, 20)) return nullptr;
        return h.collider ? h.collider->object() : nullptr;
    }
};

TEST_P(PoseSync, ARayMeetsTheColliderWhereItWent) {
    const PoseCase& c = GetParam();
    Scene s(c.mover);
    ASSERT_EQ(s.Below(0), s.hit);
    ASSERT_NE(s.Below(5), s.hit);
    s.moved->SetPosition(s.moved->position() + Vec3(5, 0, 0));
    if (c.sync == Sync::Step) s.pw.Step(1);
    else Physics::SyncTransforms();
    EXPECT_EQ(s.Below(5), s.hit);
    EXPECT_NE(s.Below(0), s.hit);
    // And back again, the other way of syncing.
    s.moved->SetPosition(s.moved->position() - Vec3(5, 0, 0));
    if (c.sync == Sync::Step) Physics::SyncTransforms();
    else s.pw.Step(1);
    EXPECT_EQ(s.Below(0), s.hit);
    EXPECT_NE(s.Below(5), s.hit);
}

INSTANTIATE_TEST_SUITE_P(
    Movers, PoseSync,
    ::testing::Values(PoseCase{"KinematicAtTheStep", Mover::Kinematic, Sync::Step},
                      PoseCase{"KinematicAtASync", Mover::Kinematic, Sync::Explicit},
                      PoseCase{"RayTargetAtTheStep", Mover::RayTarget, Sync::Step},
                      PoseCase{"RayTargetAtASync", Mover::RayTarget, Sync::Explicit},
                      PoseCase{"DynamicAtTheStep", Mover::Dynamic, Sync::Step},
                      PoseCase{"SleepingAtTheStep", Mover::SleepingDynamic, Sync::Step},
                      PoseCase{"SleepingAtASync", Mover::SleepingDynamic, Sync::Explicit},
                      PoseCase{"CarriedPartAtTheStep", Mover::ChildOfABody, Sync::Step},
                      PoseCase{"CarriedPartAtASync", Mover::ChildOfABody, Sync::Explicit},
                      PoseCase{"StaticAtTheStep", Mover::Static, Sync::Step},
                      PoseCase{"StaticAtASync", Mover::Static, Sync::Explicit},
                      PoseCase{"StaticUnderAMovedParentAtTheStep", Mover::StaticUnderAParent, Sync::Step},
                      PoseCase{"StaticUnderAMovedParentAtASync", Mover::StaticUnderAParent, Sync::Explicit}),
    [](const ::testing::TestParamInfo<PoseCase>& i) { return std::string(i.param.name); });

// Two still colliders on one object both follow it when it moves, however they came to be
// registered (one re-enabled after the other, one added after the object moved with the other alone) and when one of them has left.
TEST(PoseSyncShared, StillCollidersOnOneObjectAllFollowIt) {
    enum class Before { Nothing, FirstReEnabled, SecondAddedAfterAMove, SecondLeft, FirstLeft };
    const std::pair<const char*, Before> cases[] = {{"the second added after a move", Before::SecondAddedAfterAMove},
                                                    {"both", Before::Nothing},
                                                    {"the first re-enabled", Before::FirstReEnabled},
                                                    {"the second left", Before::SecondLeft},
                                                    {"the first left", Before::FirstLeft}};
    for (const auto& [name, before] : cases) {
        PhysicsWorld pw;
        pw.Ground(4, 2);
        SceneObject* post = pw.Object("Post", {0, 1, 0});
        BoxCollider* parts[2] = {};
        auto add = [&](int i) {
            parts[i] = post->AddComponent<BoxCollider>();
            parts[i]->SetSize({1, 1, 1});
            parts[i]->SetCenter({i == 0 ? -1.0f : 1.0f, 0, 0});
        };
        add(0);
        if (before != Before::SecondAddedAfterAMove) add(1);
        pw.Step(2);
        bool on[2] = {true, true};
        switch (before) {
            case Before::Nothing: break;
            case Before::FirstReEnabled:
                parts[0]->SetEnabled(false);
                pw.Step(1);
                parts[0]->SetEnabled(true);
                break;
            case Before::SecondAddedAfterAMove:
                post->transform()->SetPosition({0, 1, 2});
                pw.Step(1);
                add(1);
                break;
            case Before::SecondLeft: parts[1]->SetEnabled(false), on[1] = false; break;
            case Before::FirstLeft: parts[0]->SetEnabled(false), on[0] = false; break;
        }
        pw.Step(1);
        auto below = [](float x, float z) -> Collider* {
            RaycastHit h;
            return Physics::Raycast(Ray({x, 10, z}, {0, -1, 0}), h, 20) ? h.collider : nullptr;
        };
        for (int round = 0; round < 2; ++round) {
            const float z = round == 0 ? 5.0f : 0.0f, away = round == 0 ? 0.0f : 5.0f;
            post->transform()->SetPosition({0, 1, z});
            if (round == 0) pw.Step(1);
            else Physics::SyncTransforms();
            for (int i = 0; i < 2; ++i) {
                const float x = i == 0 ? -1.0f : 1.0f;
                EXPECT_EQ(below(x, z) == parts[i], on[i]) << name << ", part " << i << " at z " << z;
                EXPECT_NE(below(x, away), parts[i]) << name << ", part " << i << " left behind";
            }
        }
    }
}

// An animated limb on a layer that meets nothing (kept out of the step's pair search, put in place
// when something looks at it) tells exactly what the same limb in the simulated world tells: the
// same pose, velocities, bounds, ray hits and joint angle, whatever came since it was last looked
// at (moves of its own and of what carries it, steps, explicit syncs, moves left for the next step,
// a move by target).
TEST(PoseSyncRayTarget, ALimbOutOfThePairSearchTellsWhatASimulatedLimbTells) {
    enum class Op { Step, Sync, MoveCarrier, TurnUpper, TurnLower, Target, Look };
    struct Case {
        const char* name;
        std::vector<Op> ops;
    };
    using O = Op;
    const Case cases[] = {
        {"looked at after every step", {O::MoveCarrier, O::Step, O::Look, O::TurnUpper, O::Step, O::Look, O::Step, O::Look}},
        {"steps of moves unlooked at", {O::MoveCarrier, O::Step, O::TurnLower, O::Step, O::MoveCarrier, O::TurnUpper, O::Step,
                                        O::Step, O::Look}},
        {"a move after the last step", {O::Step, O::MoveCarrier, O::TurnLower, O::Step, O::MoveCarrier, O::TurnUpper, O::Look,
                                        O::Step, O::Look}},
        {"an explicit sync over a step", {O::TurnUpper, O::Step, O::TurnUpper, O::MoveCarrier, O::Sync, O::Look, O::Step,
                                          O::Look}},
        {"explicit syncs between steps unlooked at", {O::TurnLower, O::Sync, O::Step, O::MoveCarrier, O::Sync, O::TurnUpper,
                                                      O::Sync, O::Step, O::TurnLower, O::Sync, O::Look}},
        {"a move by target", {O::MoveCarrier, O::Step, O::Target, O::Step, O::Look, O::MoveCarrier, O::Step, O::Look}},
        {"an explicit sync over a step after a move by target", {O::Target, O::Step, O::TurnUpper, O::Step, O::TurnUpper,
                                                                 O::Sync, O::Look}},
    };
    struct Limb {
        SceneObject* carrier = nullptr;
        Body* upper = nullptr;
        Body* lower = nullptr;
        HingeJoint* knee = nullptr;
        int layer = 0;
    };
    for (const Case& c : cases) {
        PhysicsWorld pw;
        pw.Ground(40, 2);
        auto limb = [&](const char* layer) {
            Limb l;
            l.layer = Layers::NameToLayer(layer);
            l.carrier = pw.Object("Car", {0.3f, 1.2f, -0.4f});
            auto bone = [&](const char* name, Transform* parent, Vec3 at) {
                SceneObject* o = pw.world().CreateObject(name, parent);
                o->SetLayer(l.layer);
                o->transform()->SetLocalPosition(at);
                o->transform()->SetLocalRotation(Quat::Euler({11, 23, 7}));
                Body* b = o->AddComponent<Body>();
                b->SetMass(3);
                b->SetKinematic(true);
                auto* box = o->AddComponent<BoxCollider>();
                box->SetSize({0.2f, 0.6f, 0.2f});
                box->SetCenter({0, -0.25f, 0.05f});
                return b;
            };
            l.upper = bone("Thigh", l.carrier->transform(), {0.1f, 0.4f, 0});
            l.lower = bone("Shin", l.upper->transform(), {0, -0.5f, 0.02f});
            l.knee = l.lower->object()->AddComponent<HingeJoint>();
            l.knee->SetConnectedBody(l.upper);
            return l;
        };
        Limb limbs[2] = {limb("Default"), limb("RayCast")};
        pw.Step(2);
        int look = 0;
        for (Op op : c.ops) {
            if (op == Op::Step) pw.Step(1);
            if (op == Op::Sync) Physics::SyncTransforms();
            for (Limb& l : limbs) {
                switch (op) {
                    case Op::MoveCarrier:
                        l.carrier->transform()->SetPositionAndRotation(l.carrier->transform()->position() + Vec3(1.37f, 0.01f, 0.53f),
                                                                      l.carrier->transform()->rotation() * Quat::Euler({0, 17, 3}));
                        break;
                    case Op::TurnUpper: l.upper->transform()->SetLocalRotation(l.upper->transform()->localRotation() * Quat::Euler({29, 0, 5})); break;
                    case Op::TurnLower: l.lower->transform()->SetLocalRotation(l.lower->transform()->localRotation() * Quat::Euler({0, 0, 41})); break;
                    case Op::Target: l.lower->MoveRotation(l.lower->rotation() * Quat::Euler({13, 31, 0})); break;
                    default: break;
                }
            }
            if (op != Op::Look) continue;
            ++look;
            const std::string at = std::string(c.name) + ", look " + std::to_string(look);
            // The knee first: nothing else has looked at its two bones yet.
            EXPECT_EQ(limbs[0].knee->angle(), limbs[1].knee->angle()) << at;
            EXPECT_NE(limbs[1].knee->angle(), 0.0f) << at;
            auto same = [](const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
            for (Body* Limb::*part : {&Limb::upper, &Limb::lower}) {
                const Body* sim = limbs[0].*part;
                const Body* out = limbs[1].*part;
                EXPECT_TRUE(same(sim->position(), out->position())) << at;
                const Quat r = sim->rotation(), q = out->rotation();
                EXPECT_TRUE(r.x == q.x && r.y == q.y && r.z == q.z && r.w == q.w) << at;
                EXPECT_TRUE(same(sim->velocity(), out->velocity())) << at;
                EXPECT_TRUE(same(sim->angularVelocity(), out->angularVelocity())) << at;
                const Bounds bs = sim->object()->GetComponent<BoxCollider>()->bounds();
                const Bounds bo = out->object()->GetComponent<BoxCollider>()->bounds();
                EXPECT_TRUE(same(bs.center, bo.center) && same(bs.extents, bo.extents)) << at;
            }
            // A ray down through the middle of each part's box meets that part, on its own layer.
            for (Limb& l : limbs)
                for (Body* b : {l.upper, l.lower}) {
                    const Vec3 mid = b->object()->GetComponent<BoxCollider>()->bounds().center;
                    RaycastHit hits[4];
                    const int n = Physics::RaycastAll(Ray(mid + Vec3(0, 2, 0), {0, -1, 0}), hits, 4, 1u << l.layer);
                    bool met = false;
                    for (int i = 0; i < n; ++i) met = met || (hits[i].collider && hits[i].collider->attachedBody() == b);
                    EXPECT_TRUE(met) << at << ", " << b->object()->name << " on layer " << l.layer;
                }
        }
        EXPECT_GT(look, 0);
    }
}

// A simulated body hung by a joint from an animated bone out of the pair search follows the bone
// wherever what carries the bone takes it, with nothing else looking at the bone.
TEST(PoseSyncRayTarget, ABodyHungFromABoneFollowsIt) {
    PhysicsWorld pw;
    SceneObject* carrier = pw.Object("Car", {0, 3, 0});
    SceneObject* hand = pw.world().CreateObject("Hand", carrier->transform());
    hand->SetLayer(Layers::NameToLayer("RayCast"));
    Body* bone = hand->AddComponent<Body>();
    bone->SetKinematic(true);
    hand->AddComponent<BoxCollider>()->SetSize({0.2f, 0.2f, 0.2f});
    SceneObject* bag = pw.Box("Bag", {0, 2.4f, 0}, {0.3f, 0.3f, 0.3f}, 2, "RayCast");
    auto* hinge = bag->AddComponent<HingeJoint>();
    hinge->SetConnectedBody(bone);
    hinge->SetAnchor({0, 0.6f, 0});
    pw.Step(2);
    for (int i = 0; i < 90; ++i) {
        carrier->transform()->SetPosition(carrier->transform()->position() + Vec3(0.05f, 0, 0));
        pw.Step(1);
    }
    const Vec3 held = hand->transform()->position() - bag->transform()->position();
    EXPECT_LT(held.Magnitude(), 1.0f) << "the bag hangs " << held.Magnitude() << " m from the hand";
    EXPECT_GT(bag->transform()->position().x, 3.5f);
}

// A part on its body's own transform, off the body's centre: moving or turning the body leaves
// it where it is in the body unless the scale of the body's frame changes its place there.
enum class Reshape { EvenParentScale, OwnEvenScale, TurnUnderUnevenParentScale };

struct PlaceCase {
    const char* name;
    Reshape reshape;
    const char* layer;
};

class OwnPartPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(OwnPartPlace, ARayMeetsThePartWhereTheScaleOfItsFramePutsIt) {
    const PlaceCase& c = GetParam();
    PhysicsWorld pw;
    pw.Ground(4, 2);
    SceneObject* rig = pw.Object("Rig", {0, 1, 0});
    if (c.reshape == Reshape::TurnUnderUnevenParentScale) rig->transform()->SetLocalScale({1, 1, 2});
    SceneObject* bone = pw.world().CreateObject("Bone", rig->transform());
    bone->SetLayer(Layers::NameToLayer(c.layer));
    Body* b = bone->AddComponent<Body>();
    b->SetMass(1);
    b->SetKinematic(true);
    auto* box = bone->AddComponent<BoxCollider>();
    box->SetSize({1, 1, 1});
    box->SetCenter({1, 0, 0});
    // Turned a quarter about y, the part's offset runs along the parent's stretched z: 2 m off.
    if (c.reshape == Reshape::TurnUnderUnevenParentScale) bone->transform()->SetLocalRotation(Quat::Euler({0, 90, 0}));
    pw.Step(2);
    auto below = [](float x, float z) {
        RaycastHit h;
        if (!Physics::Raycast(Ray({x, 10, z}, {0, -1, 0}), h, 20)) return static_cast<SceneObject*>(nullptr);
        return h.collider ? h.collider->object() : nullptr;
    };
    const float zBefore = c.reshape == Reshape::TurnUnderUnevenParentScale ? -2.0f : 0.0f;
    const float xBefore = c.reshape == Reshape::TurnUnderUnevenParentScale ? 0.0f : 1.0f;
    ASSERT_EQ(below(xBefore, zBefore), bone);
    switch (c.reshape) {
        case Reshape::EvenParentScale: rig->transform()->SetLocalScale({2, 2, 2}); break;
        case Reshape::OwnEvenScale: bone->transform()->SetLocalScale({2, 2, 2}); break;
        case Reshape::TurnUnderUnevenParentScale: bone->transform()->SetLocalRotation(Quat::Identity()); break;
    }
    pw.Step(1);
    // Scaled twice, the offset doubles (the box keeps the size it was built with); turned back, the
    // offset runs along the unstretched x again: 1 m off.
    const float xAfter = c.reshape == Reshape::TurnUnderUnevenParentScale ? 1.0f : 2.0f;
    EXPECT_EQ(below(xAfter, 0), bone);
    EXPECT_NE(below(c.reshape == Reshape::TurnUnderUnevenParentScale ? 2.0f : 1.0f, 0), bone);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, OwnPartPlace,
    ::testing::Values(PlaceCase{"EvenScaleOfTheParent", Reshape::EvenParentScale, "Default"},
                      PlaceCase{"EvenScaleOfTheParentRayTarget", Reshape::EvenParentScale, "RayCast"},
                      PlaceCase{"EvenScaleOfTheBodyItself", Reshape::OwnEvenScale, "Default"},
                      PlaceCase{"TurnUnderAnUnevenlyScaledParent", Reshape::TurnUnderUnevenParentScale, "Default"}),
    [](const ::testing::TestParamInfo<PlaceCase>& i) { return std::string(i.param.name); });

// A bone under another bone, a plain transform between them (a knee under the thigh, the shin
// under the knee): its part, off its centre, goes where the scale of its frame puts it, whichever
// transform of the chain is scaled.
TEST(OwnPartPlaceUnderABone, ThePartFollowsTheScaleOfEveryTransformAboveIt) {
    enum class Scaled { Rig, Thigh, Knee, Shin };
    const std::pair<const char*, Scaled> cases[] = {
        {"the rig", Scaled::Rig}, {"the thigh", Scaled::Thigh}, {"the knee", Scaled::Knee}, {"the shin", Scaled::Shin}};
    for (const char* layer : {"Default", "RayCast"})
        for (const auto& [name, scaled] : cases) {
            PhysicsWorld pw;
            pw.Ground(4, 2);
            SceneObject* rig = pw.Object("Rig", {0, 1, 0});
            auto bone = [&](const char* n, Transform* parent, float centreX) {
                SceneObject* o = pw.world().CreateObject(n, parent);
                o->SetLayer(Layers::NameToLayer(layer));
                Body* b = o->AddComponent<Body>();
                b->SetMass(1);
                b->SetKinematic(true);
                auto* box = o->AddComponent<BoxCollider>();
                box->SetSize({0.5f, 0.5f, 0.5f});
                box->SetCenter({centreX, 0, 0});
                return o;
            };
            SceneObject* thigh = bone("Thigh", rig->transform(), -1);
            SceneObject* knee = pw.world().CreateObject("Knee", thigh->transform());
            SceneObject* shin = bone("Shin", knee->transform(), 1);
            pw.Step(2);
            auto below = [](float x) {
                RaycastHit h;
                if (!Physics::Raycast(Ray({x, 10, 0}, {0, -1, 0}), h, 20)) return static_cast<SceneObject*>(nullptr);
                return h.collider ? h.collider->object() : nullptr;
            };
            ASSERT_EQ(below(1), shin) << layer << ", " << name;
            SceneObject* target = scaled == Scaled::Rig ? rig : scaled == Scaled::Thigh ? thigh : scaled == Scaled::Knee ? knee : shin;
            target->transform()->SetLocalScale({2, 2, 2});
            pw.Step(1);
            // Twice the scale, twice the offset (the box keeps the size it was built with).
            EXPECT_EQ(below(2), shin) << layer << ", " << name;
            EXPECT_NE(below(1), shin) << layer << ", " << name;
        }
}

}  // namespace
}  // namespace eng::test
