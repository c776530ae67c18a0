// The physics layer on real Bullet worlds.
#include <array>
#include "support/ExpectMath.h"
#include <cmath>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/physics/Joint.h"
#include "platform/physics/RaycastFiltered.h"
#include "tests/platform/physics/PhysicsTestSupport.h"

using namespace eng;
using eng::test::PhysicsRecorder;
using eng::test::PhysicsWorld;

namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float tol) { test::ExpectVec(a, b, tol); }

}  // namespace

// Follows one 5 kg box through falling, resting and sleeping. Position and velocity are checked
// before sleep, because a sleeping body would hide residual jitter. Waking is checked without a
// step, so WakeUp has to show in IsSleeping at once.
TEST(PhysicsBody, BoxComesToRestOnMeshGroundAndSleeps) {
    PhysicsWorld pw;
    pw.Ground();
    SceneObject* box = pw.Box("Box", {0.3f, 2, -0.2f}, {1, 1, 1}, 5);
    Body* body = box->GetComponent<Body>();
    pw.Step(120);
    // The ground's surface is at y = 0, so a 1 m cube at rest has its centre half its height above
    // it, at 0.5.
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(box->transform()->position().x, 0.3f, 0.01f);
    EXPECT_LT(body->velocity().Magnitude(), 0.05f);
    EXPECT_NEAR(Quat::Angle(box->transform()->rotation(), Quat::Identity()), 0.0f, 1.0f);
    // With the 120 steps above this makes 360, or 6 s at 60 steps per second.
    // NeverSleepKeepsBodyAwakeAndSleepIsRefused runs the same 360, so staying awake there means
    // something only while a plain box is asleep by now.
    pw.Step(240);
    EXPECT_TRUE(body->IsSleeping());
    body->WakeUp();
    EXPECT_FALSE(body->IsSleeping());
}

TEST(PhysicsBody, NeverSleepKeepsBodyAwakeAndSleepIsRefused) {
    PhysicsWorld pw;
    pw.Ground();
    Body* body = pw.Box("Box", {0, 0.5f, 0}, {1, 1, 1}, 5)->GetComponent<Body>();
    body->SetNeverSleep(true);
    pw.Step(360);
    EXPECT_FALSE(body->IsSleeping());
    // The flag has to beat an explicit request as well as the solver's own idle timer. The same
    // call is repeated after the flag is cleared, to show that the flag alone caused the refusal.
    body->Sleep();
    EXPECT_FALSE(body->IsSleeping());
    body->SetNeverSleep(false);
    body->Sleep();
    EXPECT_TRUE(body->IsSleeping());
}

TEST(PhysicsBody, ForceModesChangeVelocityByTheExpectedAmountInOneStep) {
    struct Case {
        ForceMode mode;
        float expected;  // dv along x for 10 units on a 2 kg body
    };
    const float dt = 1.0f / 60.0f;
    // Force and Impulse are divided by the 2 kg mass, the other two are not; Force and
    // Acceleration are spread over the step, the other two act whole. For 10 units that gives
    // 0.0833, 0.1667, 5 and 10 m/s.
    const Case cases[] = {{ForceMode::Force, 10 / 2.0f * dt},
                          {ForceMode::Acceleration, 10 * dt},
                          {ForceMode::Impulse, 10 / 2.0f},
                          {ForceMode::VelocityChange, 10}};
    for (const Case& c : cases) {
        // A new world for each mode, so that the velocity read below starts from zero and holds
        // nothing of the previous case.
        PhysicsWorld pw;
        Body* body = pw.Box("Box", {0, 5, 0}, {1, 1, 1}, 2)->GetComponent<Body>();
        body->SetUseGravity(false);
        body->SetAngularDrag(0);
        pw.Step();
        body->AddForce({10, 0, 0}, c.mode);
        pw.Step();
        EXPECT_NEAR(body->velocity().x, c.expected, 1e-4f) << EnumName(c.mode);
        pw.Step();  // forces last one step only
        EXPECT_NEAR(body->velocity().x, c.expected, 1e-4f) << EnumName(c.mode);
    }
}

// Checks the off-centre impulse and the torque calls without stepping in between, so these modes
// must change the velocities the moment they are called. Spin is cleared between the parts because
// each one reads an absolute value.
TEST(PhysicsBody, ForceAtPointTurnsTheBodyAndTorqueModesSpinIt) {
    PhysicsWorld pw;
    Body* body = pw.Box("Box", {0, 5, 0}, {1, 1, 1}, 2)->GetComponent<Body>();
    body->SetUseGravity(false);
    body->SetAngularDrag(0);
    pw.Step();
    // An impulse at the top edge pushing +x: the same linear change, and a turn about -z.
    body->AddForceAtPosition({4, 0, 0}, {0, 5.5f, 0}, ForceMode::Impulse);
    // 4 N s on 2 kg is 2 m/s, the same as for a push through the centre. The 0.5 m lever arm adds
    // an angular impulse of 0.5 * 4 = 2 about -z, which the next line sees as a negative z spin.
    EXPECT_NEAR(body->velocity().x, 2.0f, 1e-4f);
    EXPECT_LT(body->angularVelocity().z, -0.1f);
    body->SetAngularVelocity({});
    body->AddTorque({0, 3, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(body->angularVelocity().y, 3.0f, 1e-4f);
    // A frozen axis takes no turn.
    body->SetAngularVelocity({});
    // The torque is the one that gave 3 rad/s just above, so the zero below can come only from the
    // constraint.
    body->SetConstraints(Body::kFreezeRotationY);
    body->AddTorque({0, 3, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(body->angularVelocity().y, 0.0f, 1e-5f);
    // The point velocity of a spinning body.
    body->SetConstraints(0);
    body->SetVelocity({});
    body->SetAngularVelocity({0, 2, 0});
    // The velocity of a point is the spin crossed with its offset from the centre of mass: (0, 2,
    // 0) x (0, 0, 1) = (2, 0, 0). The linear velocity was cleared above so that it adds nothing.
    ExpectNear(body->GetPointVelocity(body->worldCenterOfMass() + Vec3(0, 0, 1)), {2, 0, 0}, 1e-4f);
}

// Sets each velocity in local axes and reads it back in both frames. The world value proves the
// rotation is applied in the right direction; the local value proves the getter undoes it. A round
// trip alone would pass even with no rotation at all.
TEST(PhysicsBody, LocalVelocitiesUseTheBodyAxes) {
    PhysicsWorld pw;
    SceneObject* o = pw.Box("Box", {0, 5, 0}, {1, 1, 1}, 2);
    o->transform()->SetRotation(Quat::Euler(0, 90, 0));  // +z turns to +x
    Body* body = o->GetComponent<Body>();
    body->SetUseGravity(false);
    pw.Step();
    body->SetLocalVelocity({0, 0, 3});
    ExpectNear(body->velocity(), {3, 0, 0}, 1e-4f);
    ExpectNear(body->LocalVelocity(), {0, 0, 3}, 1e-4f);
    body->SetLocalAngularVelocity({1, 0, 0});
    // The quarter turn that takes +z to +x takes local +x to world -z, so a local spin about x
    // shows up as a world spin about -z.
    ExpectNear(body->angularVelocity(), {0, 0, -1}, 1e-4f);
    ExpectNear(body->LocalAngularVelocity(), {1, 0, 0}, 1e-4f);
}

// With radius 4 the share of the force is 1 - distance / 4, measured to the ball's centre: 0.75 at
// 1 m, 0.25 at 3 m and nothing at 5 m. Measured to the surface of the 0.25 m ball, the first share
// would be 0.8125.
TEST(PhysicsBody, ExplosionPushFallsOffLinearlyWithDistance) {
    PhysicsWorld pw;
    const float dt = 1.0f / 60.0f;
    const float distances[] = {1, 3, 5};
    std::vector<Body*> bodies;
    for (float d : distances) {
        // The balls sit 40 m apart along z, each with its own explosion at x = 0 in its own row.
        // No explosion reaches another row's ball, and the distance under test is simply x.
        Body* b = pw.Ball("Ball", {d, 10, 20 * d}, 0.25f, 2)->GetComponent<Body>();
        b->SetUseGravity(false);
        bodies.push_back(b);
    }
    pw.Step();
    for (size_t i = 0; i < bodies.size(); ++i)
        bodies[i]->AddExplosionForce(120, {0, 10, 20 * distances[i]}, 4, 0);
    pw.Step();
    // The default mode is a continuous force, so the push shows only after a step and carries a
    // factor of dt: 120 * 0.75 / 2 / 60 = 0.75 m/s. The second ball gets 0.25 m/s.
    EXPECT_NEAR(bodies[0]->velocity().x, 120 * 0.75f / 2 * dt, 1e-4f);
    EXPECT_NEAR(bodies[1]->velocity().x, 120 * 0.25f / 2 * dt, 1e-4f);
    EXPECT_NEAR(bodies[2]->velocity().Magnitude(), 0.0f, 1e-6f);  // beyond the radius
    EXPECT_NEAR(bodies[0]->velocity().y, 0.0f, 1e-5f);
}

TEST(PhysicsBody, ExplosionUpwardsModifierLiftsAndZeroRadiusGivesFullForce) {
    PhysicsWorld pw;
    Body* b = pw.Ball("Ball", {2, 10, 0}, 0.25f, 1)->GetComponent<Body>();
    b->SetUseGravity(false);
    pw.Step();
    // The upwards modifier of 2 lowers the source from y = 10 to y = 8 for the direction only. As
    // an impulse on 1 kg, the 60 becomes 60 m/s at once, about 42.4 along both x and y.
    b->AddExplosionForce(60, {0, 10, 0}, 0, 2, ForceMode::Impulse);
    // Full force (radius 0) from a point 2 m below the centre: direction (2, 2, 0) / |..|.
    ExpectNear(b->velocity(), Vec3(1, 1, 0).Normalized() * 60, 1e-3f);
}

TEST(PhysicsBody, SettableCentreOfMassAndKinematicBodiesIgnoreForces) {
    PhysicsWorld pw;
    SceneObject* o = pw.Box("Box", {0, 5, 0}, {2, 1, 1}, 2);
    Body* b = o->GetComponent<Body>();
    b->SetUseGravity(false);
    pw.Step();
    ExpectNear(b->worldCenterOfMass(), {0, 5, 0}, 1e-5f);
    // The offset is in the object's own axes. Moving the centre of mass moves the simulated body's
    // origin, so the object's pose must be corrected for it; without that the object would jump by
    // the same 0.5 m.
    b->SetCenterOfMass({0.5f, 0, 0});
    pw.Step();
    ExpectNear(b->centerOfMass(), {0.5f, 0, 0}, 1e-6f);
    ExpectNear(b->worldCenterOfMass(), {0.5f, 5, 0}, 1e-4f);
    ExpectNear(o->transform()->position(), {0, 5, 0}, 1e-4f);  // the object stays put
    b->SetKinematic(true);
    // On a dynamic 2 kg body this impulse would give 50 m/s, more than 8 m over the ten steps
    // below, so an ignored force is easy to tell from a weak one.
    b->AddForce({0, 100, 0}, ForceMode::Impulse);
    pw.Step(10);
    ExpectNear(o->transform()->position(), {0, 5, 0}, 1e-4f);
    // A kinematic body is moved by target instead of by force, and must have arrived by the end of
    // the next step.
    b->MovePosition({1, 5, 0});
    pw.Step();
    ExpectNear(o->transform()->position(), {1, 5, 0}, 1e-4f);
}

// A kinematic body has the velocity of its last move however it came (back) into the simulated
// world, and keeps it while other bodies come and go.
TEST(PhysicsBody, KinematicVelocityIsTheMovesAfterTheBodyLeftAndCameBack) {
    using Before = std::function<void(PhysicsWorld&, SceneObject* mover, SceneObject* other)>;
    // Each entry disturbs the mover, or the kinematic body added before it, between the setup
    // steps and the measured moves. All of them must then give the same velocities as the
    // undisturbed "as built" entry.
    const std::pair<const char*, Before> cases[] = {
        {"as built", [](PhysicsWorld&, SceneObject*, SceneObject*) {}},
        {"its layer changed", [](PhysicsWorld&, SceneObject* m, SceneObject*) { m->SetLayer(Layers::NameToLayer("Car")); }},
        {"made dynamic and kinematic again",
         [](PhysicsWorld& pw, SceneObject* m, SceneObject*) {
             m->GetComponent<Body>()->SetKinematic(false);
             // The step lets the world simulate the body as dynamic before it is switched back.
             // Gravity is off, so it stays at (0, 5, 0) and the distances measured later still
             // hold.
             pw.Step(1);
             m->GetComponent<Body>()->SetKinematic(true);
         }},
        {"deactivated and back",
         [](PhysicsWorld& pw, SceneObject* m, SceneObject*) {
             m->SetActive(false);
             // The step runs while the mover is out of the world, so reactivating it is a real
             // return and not two changes that cancel out.
             pw.Step(1);
             m->SetActive(true);
         }},
        {"a kinematic body added before it deactivated", [](PhysicsWorld&, SceneObject*, SceneObject* o) { o->SetActive(false); }},
        {"a kinematic body added before it destroyed", [](PhysicsWorld& pw, SceneObject*, SceneObject* o) { pw.world().Destroy(o); }},
    };
    for (const auto& [name, before] : cases) {
        PhysicsWorld pw;
        // Created before the mover on purpose: the last two cases take away a kinematic body that
        // was added earlier, which must not disturb the state kept for the mover.
        SceneObject* other = pw.Box("Other", {5, 5, 0}, {1, 1, 1}, 2);
        SceneObject* mover = pw.Box("Mover", {0, 5, 0}, {1, 1, 1}, 2);
        for (SceneObject* o : {other, mover}) {
            o->GetComponent<Body>()->SetKinematic(true);
            o->GetComponent<Body>()->SetUseGravity(false);
        }
        pw.Step(2);
        before(pw, mover, other);
        pw.Step(1);
        Body* b = mover->GetComponent<Body>();
        b->MovePosition({0.1f, 5, 0});
        pw.Step(1);
        // 0.1 m in a sixtieth of a second.
        EXPECT_NEAR(b->velocity().x, 6.0f, 0.05f) << name;
        // The target is absolute but the velocity comes from the last step alone: 0.3 - 0.1 = 0.2
        // m in 1/60 s is 12 m/s, not 18.
        b->MovePosition({0.3f, 5, 0});
        pw.Step(1);
        EXPECT_NEAR(b->velocity().x, 12.0f, 0.05f) << name;
        // A step without a new target means the body stood still, so the velocity has to fall to
        // zero instead of keeping the last move's value.
        pw.Step(1);
        EXPECT_NEAR(b->velocity().x, 0.0f, 1e-3f) << name;
    }
}

// The centre of mass weighs the colliders by their volume at their object's scale, and reads the
// same before the world has taken in a change as after; a child with a body of its own is not part
// of it.
TEST(PhysicsBody, CentreOfMassWeighsScaledCollidersAlikeBeforeAndAfterTheWorldSyncs) {
    PhysicsWorld pw;
    SceneObject* cart = pw.Object("Cart", {0, 5, 0});
    Body* b = cart->AddComponent<Body>();
    b->SetUseGravity(false);
    // Takes the body into the world while it has no colliders. Those added below are then changes
    // the world has not seen yet when the centre of mass is first read.
    pw.Step();
    cart->AddComponent<BoxCollider>()->SetSize({2, 1, 1});
    cart->GetComponent<BoxCollider>()->SetCenter({-1, 0, 0});
    SceneObject* wheel = pw.world().CreateObject("Wheel", cart->transform());
    wheel->transform()->SetLocalPosition({2, 0, 0});
    wheel->transform()->SetLocalScale({2, 2, 2});
    // The wheel's scale of 2 makes this a sphere of radius 1. Weighing it at its unscaled radius
    // of 0.5 would count an eighth of the volume and pull the result toward the box.
    wheel->AddComponent<SphereCollider>()->SetRadius(0.5f);
    SceneObject* door = pw.world().CreateObject("Door", cart->transform());
    door->transform()->SetLocalPosition({0, 0, 5});
    door->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
    // Having its own body takes the door out of the cart's mass. It stands at z = 5, so counting
    // it by mistake would show as a z other than 0 in the expected value.
    door->AddComponent<Body>();
    // Box: 2 m3 at x = -1; sphere of radius 1: 4.18879 m3 at x = 2.
    const Vec3 expected{(2 * -1.0f + 4.18879f * 2) / (2 + 4.18879f), 0, 0};
    // Read before the sync and again after it, against the same value: (-2 + 8.37758) / 6.18879,
    // about 1.03. A difference between the two reads would make the result depend on when the
    // caller asks.
    ExpectNear(b->centerOfMass(), expected, 1e-4f);
    Physics::SyncTransforms();
    ExpectNear(b->centerOfMass(), expected, 1e-4f);
    ExpectNear(b->worldCenterOfMass(), expected + Vec3(0, 5, 0), 1e-4f);
}

// One ray straight down through a trigger (top at 3.5), a car box (top at 1.5) and the mesh ground
// (at 0). From y = 10 the distances are 6.5, 8.5 and 10, so each distance tells which of the three
// was met.
TEST(PhysicsQueries, RaycastsHonourLayerMasksAndTriggers) {
    PhysicsWorld pw;
    pw.Ground();
    // Mass 0 makes a collider without a body, which is why the hit on it reports a null body
    // further down.
    SceneObject* car = pw.Box("Car", {0, 1, 0}, {1, 1, 1}, 0, "Car");
    SceneObject* trig = pw.Box("Trigger", {0, 3, 0}, {1, 1, 1}, 0);
    trig->GetComponent<BoxCollider>()->SetTrigger(true);
    auto mat = std::make_shared<PhysicMaterial>("Metal", 0.4f, 0.1f);
    car->GetComponent<BoxCollider>()->SetMaterial(mat);
    Ray down({0.1f, 10, 0.1f}, {0, -1, 0});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(down, hit));
    EXPECT_EQ(hit.collider->object(), trig);
    EXPECT_TRUE(hit.isTrigger);
    EXPECT_NEAR(hit.distance, 6.5f, 0.01f);
    ASSERT_TRUE(Physics::Raycast(down, hit, kInfinity, Physics::kAllLayers, QueryTriggers::Ignore));
    EXPECT_EQ(hit.collider->object(), car);
    EXPECT_FALSE(hit.isTrigger);
    EXPECT_EQ(hit.layer, Layers::NameToLayer("Car"));
    EXPECT_EQ(hit.material, mat.get());
    EXPECT_EQ(hit.body, nullptr);
    ExpectNear(hit.point, {0.1f, 1.5f, 0.1f}, 0.01f);
    ExpectNear(hit.normal, {0, 1, 0}, 1e-3f);
    EXPECT_NEAR(hit.distance, 8.5f, 0.01f);
    // The complement of the car's bit keeps every other layer, so with triggers ignored the ray
    // goes on to the ground.
    uint32_t noCar = ~Layers::GetMask({"Car"});
    ASSERT_TRUE(Physics::Raycast(down, hit, kInfinity, noCar, QueryTriggers::Ignore));
    EXPECT_EQ(hit.collider->object()->name, "Ground");
    // The ground is a mesh, so the hit names a triangle, and its index has to be valid, not
    // negative.
    EXPECT_GE(hit.triangleIndex, 0);
    EXPECT_NEAR(hit.distance, 10.0f, 0.01f);
    // Too short a ray, and the global trigger switch.
    RaycastHit untouched;
    // A marker value no query would return. The 6 m ray ends short of the trigger at 6.5 m, and a
    // miss must leave the caller's hit as it was.
    untouched.distance = -7;
    EXPECT_FALSE(Physics::Raycast(down, untouched, 6.0f));
    EXPECT_EQ(untouched.distance, -7);
    // This switch decides for calls that pass no QueryTriggers value. It is shared by the queries
    // and not tied to a world, so it goes back to true before the counts below, the first of which
    // includes the trigger.
    Physics::queriesHitTriggers = false;
    ASSERT_TRUE(Physics::Raycast(down, hit));
    Physics::queriesHitTriggers = true;
    EXPECT_EQ(hit.collider->object(), car);

    std::array<RaycastHit, 256> buf;
    // Trigger, car and ground make three; ignoring triggers leaves two; the car's mask leaves one.
    EXPECT_EQ(Physics::RaycastAll(down, buf), 3);
    EXPECT_EQ(Physics::RaycastAll(down, buf, kInfinity, Physics::kAllLayers, QueryTriggers::Ignore), 2);
    EXPECT_EQ(Physics::RaycastAll(down, buf, kInfinity, Layers::GetMask({"Car"})), 1);
}

// Every ray query on one ray: nearest, filtered nearest and all hits must agree on the face.
struct AcceptAll : RayHitFilter {
    // Rejects nothing, so the filtered query has to give the same nearest hit as the plain one.
    bool Accept(const RaycastHit&) const override { return true; }
};

// Casts the ray with each query and checks each answer: the first collider met is `expect`, at
// `distance` (to 0.5 mm) with the normal `normal`. Returns false on the first miss.
bool RaysAgree(const Ray& ray, float maxDistance, float distance, const Vec3& normal, const Collider* expect,
               const std::string& where) {
    static const AcceptAll all;
    RaycastHit nearest, filtered;
    // Eight entries are enough for the callers here: at most four tiles meet under one ray, and a
    // collider is reported once.
    std::array<RaycastHit, 8> buf;
    bool ok = true;
    // Records a failure without leaving the function, so the remaining queries still run on the
    // same ray and the log shows whether one of them or all of them disagree.
    auto check = [&](const char* query, bool found, const RaycastHit& h) {
        if (!found) {
            ADD_FAILURE() << query << " missed at " << where;
            ok = false;
            return;
        }
        // The limits are 0.5 mm and 0.05 degrees. A null `expect` skips the collider test, which
        // the tile test needs: on a joint either neighbour is a right answer.
        if (std::fabs(h.distance - distance) > 5e-4f || Vec3::Angle(h.normal, normal) > 0.05f ||
            (expect && h.collider != expect)) {
            ADD_FAILURE() << query << " at " << where << ": distance " << h.distance << " (want " << distance
                          << ") normal " << h.normal.x << " " << h.normal.y << " " << h.normal.z;
            ok = false;
        }
    };
    check("Raycast", Physics::Raycast(ray, nearest, maxDistance), nearest);
    check("RaycastNearestFiltered", RaycastNearestFiltered(ray, filtered, maxDistance, nullptr, all), filtered);
    int n = Physics::RaycastAll(ray, buf, maxDistance);
    // Searches for the nearest entry by hand, so the check does not depend on the order in which
    // RaycastAll fills the buffer.
    const RaycastHit* first = nullptr;
    for (int i = 0; i < n; ++i)
        if (!first || buf[size_t(i)].distance < first->distance) first = &buf[size_t(i)];
    // When nothing was found, `nearest` only fills the argument; check returns on the false flag
    // before it reads the hit.
    check("RaycastAll", first != nullptr, first ? *first : nearest);
    return ok;
}

// `size` holds full edge lengths, not half extents, and the rotation turns the slab about its
// centre.
struct SlabCase {
    const char* name;
    Vec3 size;    // metres
    Vec3 centre;
    Vec3 euler;   // degrees
};

// GoogleTest finds this overload through the parameter's namespace and prints the case name in its
// messages; without it the struct would be dumped as raw bytes.
void PrintTo(const SlabCase& c, std::ostream* os) { *os << c.name; }

class LargeBoxRays : public ::testing::TestWithParam<SlabCase> {};

// Road-sized to five-kilometre slabs, level or tilted: every query finds the top face to well
// under a millimetre, with its true normal, wherever on it the ray comes down (wheels read their
// spring length from it), including a centimetre from the edges and at the corners.
TEST_P(LargeBoxRays, MeetTheTopFaceEverywhere) {
    const SlabCase c = GetParam();
    PhysicsWorld pw;
    SceneObject* slab = pw.Box("Slab", c.centre, c.size, 0);
    slab->transform()->SetRotation(Quat::Euler(c.euler));
    const Collider* col = slab->GetComponent<BoxCollider>();
    const Quat rot = slab->transform()->rotation();
    // The slab's own axes in world space. Points, rays and the expected normal are all built from
    // them, so a tilted slab is tested exactly like a level one.
    const Vec3 up = rot * Vec3::Up(), right = rot * Vec3::Right(), fwd = rot * Vec3::Forward();
    const float hx = c.size.x * 0.5f, hz = c.size.z * 0.5f;
    // Points on the top face in its own axes: a spread over the face at least 1 m inside...
    std::vector<std::pair<float, float>> points;
    // A fixed seed and a small generator of its own give the same points on every run and
    // platform, so a failing point can be found again.
    uint32_t seed = 7;
    auto rnd = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Drops the low 8 bits, the least random ones in a generator of this kind. The 24 bits
        // left fit a float exactly, so the result is at least 0 and strictly below 1.
        return float(seed >> 8) / float(1u << 24);
    };
    // For a 200 m wide slab hx is 100, so u lies between -99 and 99. The braces fix the evaluation
    // order from left to right; as plain call arguments the two rnd() calls could swap between
    // compilers and change the points.
    for (int i = 0; i < 600; ++i) points.push_back({(rnd() * 2 - 1) * (hx - 1), (rnd() * 2 - 1) * (hz - 1)});
    // ... and near every edge and corner.
    for (float inset : {0.005f, 0.02f, 0.1f, 0.5f})
        for (float sign : {-1.0f, 1.0f}) {
            points.push_back({sign * (hx - inset), (rnd() * 2 - 1) * (hz - 1)});
            points.push_back({(rnd() * 2 - 1) * (hx - 1), sign * (hz - inset)});
            // Opposite signs here and equal signs on the next line: over both values of `sign` the
            // two lines reach all four corners at each inset.
            points.push_back({sign * (hx - inset), -sign * (hz - inset)});
            points.push_back({sign * (hx - inset), sign * (hz - inset)});
        }
    int misses = 0;
    for (auto [u, v] : points) {
        const Vec3 face = c.centre + up * (c.size.y * 0.5f) + right * u + fwd * v;
        // The ray starts 0.7 m off the face along the slab's normal and points straight back, so
        // the expected distance is 0.7 whatever the tilt. The 1 m limit leaves 0.3 m to spare.
        const Ray ray(face + up * 0.7f, up * -1.0f);
        if (!RaysAgree(ray, 1.0f, 0.7f, up, col, std::to_string(u) + " " + std::to_string(v))) ++misses;
        // Stops at the sixth bad ray. One bad slab could otherwise write hundreds of failures, and
        // the count already fails the test below.
        if (misses > 5) break;
    }
    EXPECT_EQ(misses, 0);
}

// A 1 m slab centred at y = -0.5 has its top at y = 0. The later cases add a thin slab far from
// the origin, a turn that stays level, and a real slope. The names become part of the test names,
// so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Slabs, LargeBoxRays,
    ::testing::Values(SlabCase{"Road200x500", {200, 1, 500}, {0, -0.5f, 150}, {0, 0, 0}},
                      SlabCase{"Road200x1000", {200, 1, 1000}, {0, -0.5f, 0}, {0, 0, 0}},
                      SlabCase{"Field600x2000", {600, 1, 2000}, {0, -0.5f, 0}, {0, 0, 0}},
                      SlabCase{"Field2000", {2000, 1, 2000}, {0, -0.5f, 0}, {0, 0, 0}},
                      SlabCase{"Ground5000", {5000, 1, 5000}, {0, -0.5f, 0}, {0, 0, 0}},
                      SlabCase{"Thin5000", {5000, 0.2f, 5000}, {300, 12, -400}, {0, 0, 0}},
                      SlabCase{"Turned2000", {2000, 2, 2000}, {0, -1, 0}, {0, 33, 0}},
                      SlabCase{"Sloped1000", {1000, 2, 1000}, {0, -1, 0}, {7, 20, -4}}),
    [](const ::testing::TestParamInfo<SlabCase>& i) { return std::string(i.param.name); });

// A flat road made of boxes is flat to the wheels: at the joint of two, and where four meet, no
// dip, no slope and no gap, for static boxes and for boxes of one compound body alike.
TEST(PhysicsQueries, CoplanarBoxesAreFlatAcrossTheirJoints) {
    // The same four tiles, first as separate static colliders and then as children of one body,
    // since the world holds the two forms differently and both must look flat.
    for (bool compound : {false, true}) {
        SCOPED_TRACE(compound ? "compound" : "static");
        PhysicsWorld pw;
        SceneObject* deck = nullptr;
        if (compound) {
            deck = pw.Object("Deck", {0, 0, 0});
            Body* b = deck->AddComponent<Body>();
            // Kinematic, so the deck does not fall away during the step before the rays are cast.
            b->SetKinematic(true);
        }
        for (int ix = 0; ix < 2; ++ix)
            for (int iz = 0; iz < 2; ++iz) {
                // Centres at 5 and -5 with 10 m edges: the tiles cover -10 to 10 and meet exactly
                // at x = 0 and z = 0, with their tops at y = 0.
                Vec3 centre(ix ? 5.0f : -5.0f, -0.5f, iz ? 5.0f : -5.0f);
                SceneObject* tile = compound ? pw.world().CreateObject("Tile", deck->transform()) : pw.Object("Tile", centre);
                if (compound) tile->transform()->SetLocalPosition(centre);
                tile->AddComponent<BoxCollider>()->SetSize({10, 1, 10});
            }
        pw.Step();
        int misses = 0;
        // Sweeps 6 cm to either side of the joint in 2.5 mm steps. The limit sits slightly above
        // 0.06 so that rounding in the repeated addition cannot drop the last value.
        for (float x = -0.06f; x <= 0.0601f; x += 0.0025f)
            for (float z : {-3.0f, -0.01f, 0.0f, 0.004f, 2.0f}) {
                // Swapping the coordinates sends the sweep across the other joint as well; with z
                // = 0 the ray runs along a joint and through the point where all four tiles meet.
                for (Vec3 p : {Vec3(x, 0.7f, z), Vec3(z, 0.7f, x)}) {
                    if (!RaysAgree(Ray(p, {0, -1, 0}), 1.0f, 0.7f, Vec3::Up(), nullptr,
                                   std::to_string(p.x) + " " + std::to_string(p.z)))
                        ++misses;
                }
                if (misses > 5) break;
            }
        EXPECT_EQ(misses, 0);
        // The part that was hit is the one under the ray.
        RaycastHit hit;
        // (4, -4) lies over the tile centred at (5, -5). In the compound case this also shows that
        // the hit names the child tile and not the deck, whose position is the origin.
        ASSERT_TRUE(Physics::Raycast(Ray({4, 1, -4}, {0, -1, 0}), hit));
        EXPECT_NEAR(hit.collider->transform()->position().x, 5, 1e-4f);
        EXPECT_NEAR(hit.collider->transform()->position().z, -5, 1e-4f);
        // A ray from inside a box does not meet it; one from its surface meets it at once.
        EXPECT_FALSE(Physics::Raycast(Ray({3, -0.5f, 3}, {0, -1, 0}), hit, 5));
        // y = 0 is exactly the top face. Starting there counts as a hit at distance 0, unlike the
        // start at y = -0.5 inside the tile just above.
        ASSERT_TRUE(Physics::Raycast(Ray({3, 0, 3}, {0, -1, 0}), hit, 5));
        EXPECT_NEAR(hit.distance, 0, 1e-5f);
        // From the side, the side face.
        ASSERT_TRUE(Physics::Raycast(Ray({20, -0.5f, 3}, {-1, 0, 0}), hit, 30));
        // The tiles end at x = 10, so a ray from x = 20 has 10 m to go.
        EXPECT_NEAR(hit.distance, 10, 5e-4f);
        ExpectNear(hit.normal, {1, 0, 0}, 1e-4f);
    }
}

// 300 boxes in a row are more than the 256-entry buffer holds and fewer than the 512-entry one, so
// both the complete answer and the cut-off answer are covered.
TEST(PhysicsQueries, RaycastAllReportsEachColliderOnceUpToTheBufferSize) {
    PhysicsWorld pw;
    const int n = 300;
    // The index goes into the name and is parsed back below, so each hit can be checked against
    // its own box without assuming any order in the results.
    for (int i = 0; i < n; ++i) pw.Box("B" + std::to_string(i), {0, 0, 1.0f + i * 0.5f}, {0.2f, 0.2f, 0.2f}, 0);
    Ray ray({0, 0, 0}, {0, 0, 1});
    std::vector<RaycastHit> big(512);
    int all = Physics::RaycastAll(ray, std::span(big));
    ASSERT_EQ(all, n);
    std::set<Collider*> seen;
    float nearest = kInfinity;
    for (int i = 0; i < all; ++i) {
        const RaycastHit& h = big[size_t(i)];
        seen.insert(h.collider);
        int index = std::stoi(h.collider->object()->name.substr(1));
        // The near face lies half of the 0.2 m edge before the centre: B0 at 0.9 m, B10 at 1 + 5 -
        // 0.1 = 5.9 m.
        EXPECT_NEAR(h.distance, 1.0f + index * 0.5f - 0.1f, 0.01f);
        nearest = std::min(nearest, h.distance);
    }
    // The set drops repeats, so 300 distinct colliders among 300 entries means none was reported
    // twice.
    EXPECT_EQ(int(seen.size()), n);
    std::array<RaycastHit, 256> buf;
    // A full buffer caps the returned count, so the count is always a valid number of entries to
    // read. Which 256 boxes are kept is not checked.
    EXPECT_EQ(Physics::RaycastAll(ray, buf), 256);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_NEAR(hit.distance, nearest, 1e-5f);
    EXPECT_EQ(hit.collider->object()->name, "B0");
    // A mesh crossed twice (in and out) is still one entry, at its nearer point.
    PhysicsWorld pw2;
    SceneObject* m = pw2.Object("Sphere", {0, 0, 5});
    m->AddComponent<MeshCollider>()->SetMesh(MeshGen::Sphere(1, 16, 8));
    // The first world, with its 300 boxes on this same ray, is still alive. A count of 1 therefore
    // also needs the queries to go to the world created last.
    ASSERT_EQ(Physics::RaycastAll(ray, buf), 1);
    // Radius 1 around z = 5 puts the front at 4 m. The tolerance allows for the flat facets of a
    // coarse sphere mesh.
    EXPECT_NEAR(buf[0].distance, 4.0f, 0.02f);
}

// Touching is judged by the nearest point of the box, not its centre: CarBox is centred 1.2 m away
// but begins at 0.7 m, inside the 1 m sphere. Far begins at 4.5 m.
TEST(PhysicsQueries, OverlapSphereFindsTouchingCollidersWithMaskAndTriggers) {
    PhysicsWorld pw;
    pw.Box("Near", {1, 0, 0}, {1, 1, 1}, 0);
    pw.Box("Far", {5, 0, 0}, {1, 1, 1}, 0);
    pw.Box("CarBox", {0, 1.2f, 0}, {1, 1, 1}, 2, "Car");
    pw.Box("Trig", {-1, 0, 0}, {1, 1, 1}, 0)->GetComponent<BoxCollider>()->SetTrigger(true);
    std::array<Collider*, 256> out;
    std::set<std::string> names;
    int n = Physics::OverlapSphere({0, 0, 0}, 1.0f, out);
    for (int i = 0; i < n; ++i) names.insert(out[size_t(i)]->object()->name);
    EXPECT_EQ(names, (std::set<std::string>{"Near", "CarBox", "Trig"}));
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.0f, out, Physics::kAllLayers, QueryTriggers::Ignore), 2);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.0f, out, Layers::GetMask({"Car"})), 1);
    // The origin lies in the open space between the boxes, so a sphere of radius zero there finds
    // nothing.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.0f, out), 0);
    // Three colliders touch, but a span of one limits both what is written and the count returned.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.0f, std::span(out).first(1)), 1);
}

TEST(PhysicsContacts, DropAtTenMetresASecondEntersStaysAndExits) {
    PhysicsWorld pw;
    // Without gravity the box arrives at exactly the 10 m/s it was given, so the relative velocity
    // can be checked to a millimetre per second.
    Physics::SetGravity({0, 0, 0});
    SceneObject* ground = pw.Ground();
    auto* groundRec = ground->AddComponent<PhysicsRecorder>();
    SceneObject* box = pw.Box("Box", {0, 1.5f, 0}, {1, 1, 1}, 10);
    auto* rec = box->AddComponent<PhysicsRecorder>();
    Body* body = box->GetComponent<Body>();
    body->SetVelocity({0, -10, 0});
    // The underside starts 1 m up and moves 1/6 m per step, so contact comes after about six steps
    // and leaves some fourteen, enough for the ten stays asked for below.
    pw.Step(20);
    ASSERT_EQ(rec->Count("enter"), 1);
    const auto* e = rec->First("enter");
    EXPECT_EQ(e->other, "Ground");
    EXPECT_EQ(e->otherBody, nullptr);
    ExpectNear(e->relativeVelocity, {0, 10, 0}, 1e-3f);  // the ground's velocity minus the box's
    ExpectNear(e->normal, {0, 1, 0}, 1e-3f);              // from the ground toward the box
    EXPECT_GE(e->contacts, 1);
    EXPECT_LT(e->separation, 0.03f);
    EXPECT_EQ(rec->events.front().kind, "enter");
    EXPECT_GE(rec->Count("stay"), 10);
    EXPECT_EQ(rec->Count("exit"), 0);
    // Summed over all the events, because the solver may spread the stop over several steps
    // instead of doing it all in the enter event.
    float impulse = 0;
    for (auto& ev : rec->events) impulse += ev.impulse.y;
    EXPECT_NEAR(impulse, 10 * 10.0f, 15.0f);  // the solver stopped 10 kg at 10 m/s
    // The ground's side sees the mirror image.
    ASSERT_EQ(groundRec->Count("enter"), 1);
    ExpectNear(groundRec->First("enter")->relativeVelocity, {0, -10, 0}, 1e-3f);
    ExpectNear(groundRec->First("enter")->normal, {0, -1, 0}, 1e-3f);
    EXPECT_EQ(groundRec->First("enter")->otherBody, body);
    // Lift it away: one exit on each side.
    box->transform()->SetPosition({0, 5, 0});
    pw.Step(2);
    EXPECT_EQ(rec->Count("exit"), 1);
    EXPECT_EQ(groundRec->Count("exit"), 1);
    EXPECT_EQ(rec->events.back().kind, "exit");
    EXPECT_EQ(rec->events.back().contacts, 0);
}

TEST(PhysicsContacts, DisabledOrDestroyedCollidersSendExit) {
    PhysicsWorld pw;
    SceneObject* ground = pw.Ground();
    auto* groundRec = ground->AddComponent<PhysicsRecorder>();
    // Both boxes start with their undersides on the ground, so five steps are enough for the two
    // enter events.
    SceneObject* a = pw.Box("A", {0, 0.5f, 0}, {1, 1, 1}, 1);
    SceneObject* b = pw.Box("B", {3, 0.5f, 0}, {1, 1, 1}, 1);
    pw.Step(5);
    ASSERT_EQ(groundRec->Count("enter"), 2);
    a->GetComponent<BoxCollider>()->SetEnabled(false);
    // Checked without a step in between: disabling a collider has to send its exit at once. The
    // destroyed object below is given one step before its exit is counted.
    ASSERT_EQ(groundRec->Count("exit"), 1);
    EXPECT_EQ(groundRec->events.back().other, "A");
    pw.world().Destroy(b);
    pw.Step(1);
    EXPECT_EQ(groundRec->Count("exit"), 2);
    EXPECT_EQ(groundRec->events.back().other, "B");
    // Both pairs have ended by now, so any event after this point would be a repeat or come from a
    // pair that no longer exists.
    size_t before = groundRec->events.size();
    pw.Step(30);
    // A's body, now without collider, falls through and nothing else is reported.
    EXPECT_EQ(groundRec->events.size(), before);
    EXPECT_LT(a->transform()->position().y, 0.0f);
}

TEST(PhysicsContacts, TriggerReportsEnterStayExitToBothSides) {
    PhysicsWorld pw;
    Physics::SetGravity({0, 0, 0});
    SceneObject* zone = pw.Box("Zone", {0, 0, 0}, {2, 2, 2}, 0);
    zone->GetComponent<BoxCollider>()->SetTrigger(true);
    auto* zoneRec = zone->AddComponent<PhysicsRecorder>();
    SceneObject* ball = pw.Ball("Ball", {-4, 0, 0}, 0.25f, 1);
    auto* ballRec = ball->AddComponent<PhysicsRecorder>();
    ball->GetComponent<Body>()->SetVelocity({10, 0, 0});
    // 60 steps at 1/6 m each carry the ball 10 m, from x = -4 to 6. It enters the zone and leaves
    // it well within the run.
    pw.Step(60);
    EXPECT_GT(ball->transform()->position().x, 4);  // passed through untouched
    EXPECT_NEAR(ball->GetComponent<Body>()->velocity().x, 10, 1e-3f);
    // The step that starts the overlap reports enter instead of stay, which is why about 15 steps
    // inside give about 14 stays.
    EXPECT_EQ(zoneRec->Count("tenter"), 1);
    EXPECT_EQ(zoneRec->Count("texit"), 1);
    // 2.5 m of overlap at 1/6 m per step: about 15 steps inside.
    EXPECT_NEAR(zoneRec->Count("tstay"), 14, 2);
    EXPECT_EQ(zoneRec->Count("enter"), 0);
    EXPECT_EQ(zoneRec->First("tenter")->other, "Ball");
    EXPECT_EQ(zoneRec->First("tenter")->otherBody, ball->GetComponent<Body>());
    EXPECT_EQ(ballRec->Count("tenter"), 1);
    EXPECT_EQ(ballRec->Count("texit"), 1);
    EXPECT_EQ(ballRec->First("tenter")->other, "Zone");
    EXPECT_EQ(ballRec->First("tenter")->otherBody, nullptr);
}

// Game code that throws from its contact or trigger callbacks: logged, and every other
// listener, this step's remaining notifications and later steps go on.
struct ThrowsOnTouch : Component {
    void OnContactEnter(const Collision&) override { throw std::runtime_error("contact went wrong"); }
    // Throws a plain int, so a handler that catches only std::exception would let it through and
    // stop the step.
    void OnContactStay(const Collision&) override { throw 3; }
    void OnTriggerEnter(Collider*) override { throw std::runtime_error("trigger went wrong"); }
    void OnTriggerStay(Collider*) override { throw 4; }
};
QV_COMPONENT(ThrowsOnTouch);

TEST(PhysicsContacts, ThrowingCallbacksLeaveTheOtherListenersAndTheStep) {
    PhysicsWorld pw;
    LogCapture cap;
    Physics::SetGravity({0, 0, 0});
    SceneObject* ground = pw.Ground();
    // The throwing component goes on before the recorder, here and on the other objects, so the
    // recorder misses its event if the exception ends the round of listeners.
    ground->AddComponent<ThrowsOnTouch>();
    auto* groundRec = ground->AddComponent<PhysicsRecorder>();
    SceneObject* box = pw.Box("Box", {0, 1.5f, 0}, {1, 1, 1}, 10);
    box->AddComponent<ThrowsOnTouch>();
    auto* boxRec = box->AddComponent<PhysicsRecorder>();
    box->GetComponent<Body>()->SetVelocity({0, -10, 0});
    SceneObject* zone = pw.Box("Zone", {10, 5, 0}, {2, 2, 2}, 0);
    zone->GetComponent<BoxCollider>()->SetTrigger(true);
    zone->AddComponent<ThrowsOnTouch>();
    auto* zoneRec = zone->AddComponent<PhysicsRecorder>();
    SceneObject* ball = pw.Ball("Ball", {7.5f, 5, 0}, 0.25f, 1);
    // The ball touches the zone after 1.25 m, about eight steps, and would need 3.75 m to leave
    // it. After 20 steps it is still inside, with around a dozen stays behind it.
    ball->GetComponent<Body>()->SetVelocity({10, 0, 0});
    ASSERT_NO_THROW(pw.Step(20));
    EXPECT_EQ(groundRec->Count("enter"), 1);
    EXPECT_EQ(boxRec->Count("enter"), 1);
    EXPECT_GE(boxRec->Count("stay"), 5);
    EXPECT_EQ(zoneRec->Count("tenter"), 1);
    EXPECT_GE(zoneRec->Count("tstay"), 5);
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "contact went wrong"));
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "trigger went wrong"));
    // The log entry has to name the component type and the object, so the callback at fault can be
    // found.
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "ThrowsOnTouch on Zone"));
    // A later contact is reported in full.
    box->transform()->SetPosition({0, 5, 0});
    ASSERT_NO_THROW(pw.Step(2));
    EXPECT_EQ(boxRec->Count("exit"), 1);
    EXPECT_EQ(groundRec->Count("exit"), 1);
}

// One body with two child colliders: events go to the body's object for both children, and to a
// child's own object only for its own collider.
TEST(PhysicsContacts, CompoundBodyReportsItsChildCollidersToTheBodyObject) {
    PhysicsWorld pw;
    pw.Ground();
    SceneObject* root = pw.Object("Cart", {0, 2, 0});
    root->AddComponent<Body>()->SetMass(4);
    auto* rootRec = root->AddComponent<PhysicsRecorder>();
    for (float x : {-1.0f, 1.0f}) {
        SceneObject* part = pw.world().CreateObject(x < 0 ? "Left" : "Right", root->transform());
        part->transform()->SetLocalPosition({x, 0, 0});
        part->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
        // Read before any step, so a child collider has to find the body on its parent as soon as
        // it is added.
        EXPECT_EQ(part->GetComponent<BoxCollider>()->attachedBody(), root->GetComponent<Body>());
    }
    // Placed on one child only: it must count a single enter, while the recorder on the root
    // counts two.
    auto* leftRec = root->transform()->Find("Left")->object()->AddComponent<PhysicsRecorder>();
    ExpectNear(root->GetComponent<Body>()->worldCenterOfMass(), {0, 2, 0}, 1e-4f);
    pw.Step(90);
    EXPECT_NEAR(root->transform()->position().y, 0.25f, 0.03f);
    EXPECT_NEAR(root->transform()->Find("Right")->position().x, 1.0f, 0.01f);
    EXPECT_EQ(rootRec->Count("enter"), 2);  // one per child collider pair
    EXPECT_EQ(leftRec->Count("enter"), 1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({1, 5, 0}, {0, -1, 0}), hit));
    EXPECT_EQ(hit.collider->object()->name, "Right");
    EXPECT_EQ(hit.body, root->GetComponent<Body>());
    // The hit keeps the two levels apart: the collider is the child that was struck, while
    // transform() gives the body's object.
    EXPECT_EQ(hit.transform(), root->transform());
}

TEST(PhysicsLayers, ChangingALayerReFiltersItsColliders) {
    PhysicsWorld pw;
    SceneObject* ground = pw.Ground();
    auto* rec = ground->AddComponent<PhysicsRecorder>();
    SceneObject* box = pw.Box("Box", {0, 0.5f, 0}, {1, 1, 1}, 1);
    pw.Step(10);
    ASSERT_EQ(rec->Count("enter"), 1);
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.03f);
    box->SetLayer(Layers::NameToLayer("UI"));  // the interface never touches the world
    pw.Step(30);
    // The box did not move away; the layer change alone has to end the existing contact and send
    // its exit.
    EXPECT_EQ(rec->Count("exit"), 1);
    EXPECT_LT(box->transform()->position().y, -0.5f);
    RaycastHit hit;
    // The layer stops collisions, not queries: a mask that names it still finds the box, which by
    // now is below the ground.
    EXPECT_TRUE(Physics::Raycast(Ray({0, 10, 0}, {0, -1, 0}), hit, kInfinity, Layers::GetMask({"UI"})));
    // And back: a static collider moved to the layer starts colliding again.
    box->SetLayer(0);
    // The box fell through the ground, so it is put back above it with its falling speed cleared;
    // otherwise it could not land again.
    box->transform()->SetPosition({0, 2, 0});
    box->GetComponent<Body>()->SetVelocity({});
    pw.Step(60);
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.03f);
    EXPECT_EQ(rec->Count("enter"), 2);
}

// Queries follow SetActive at once, since no step runs between the calls here, and the same
// collider must come back when its object does.
TEST(PhysicsLayers, DeactivatedObjectsLeaveTheWorld) {
    PhysicsWorld pw;
    pw.Ground();
    SceneObject* wall = pw.Box("Wall", {0, 1, 0}, {1, 2, 1}, 0);
    Ray ray({-5, 1, 0}, {1, 0, 0});
    EXPECT_TRUE(Physics::Raycast(ray));
    wall->SetActive(false);
    EXPECT_FALSE(Physics::Raycast(ray));
    wall->SetActive(true);
    EXPECT_TRUE(Physics::Raycast(ray));
}

TEST(PhysicsColliders, CapsuleReshapedAtRunTimeStandsTaller) {
    PhysicsWorld pw;
    pw.Ground();
    SceneObject* o = pw.Object("Capsule", {0, 1, 0});
    Body* b = o->AddComponent<Body>();
    b->SetMass(70);
    // Rotation is frozen so the capsule stays upright; the resting height then depends on its
    // shape alone.
    b->SetConstraints(Body::kFreezeRotation);
    auto* cap = o->AddComponent<CapsuleCollider>();
    cap->SetRadius(0.3f);
    cap->SetHeight(2);
    pw.Step(60);
    EXPECT_NEAR(o->transform()->position().y, 1.0f, 0.03f);
    // The height counts the round ends, so the centre rests at half of it: 1.0 before and 0.5 now.
    // Reaching 0.5 also shows that the resting body woke up and dropped to its new size.
    cap->SetHeight(1);
    pw.Step(60);
    EXPECT_NEAR(o->transform()->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(cap->bounds().Size().y, 1.0f, 0.01f);
    // On its side the capsule rests on its radius, 0.3.
    cap->SetDirection(0);  // lying along x
    pw.Step(60);
    EXPECT_NEAR(o->transform()->position().y, 0.3f, 0.03f);
}

// Bullet's triangle-mesh shape is meant for static geometry, so a moving body needs a convex hull
// made from the mesh. For this 2 m tall box the hull is exact, and it comes to rest with its
// centre at 1.
TEST(PhysicsColliders, MeshColliderIsConvexOnADynamicBody) {
    PhysicsWorld pw;
    pw.Ground();
    SceneObject* o = pw.Object("Rock", {0, 3, 0});
    o->AddComponent<Body>()->SetMass(3);
    auto* mc = o->AddComponent<MeshCollider>();
    mc->SetMesh(MeshGen::Box({1, 2, 1}));
    EXPECT_NEAR(mc->localBounds().Size().y, 2.0f, 1e-5f);
    pw.Step(120);
    EXPECT_NEAR(o->transform()->position().y, 1.0f, 0.05f);
}

// Runs the same door with an unbreakable hinge and with one that gives way at 5 N, far less than a
// 2 kg door weighs. No connected body is set, so the hinge holds the door to a fixed point in the
// world.
TEST(PhysicsJoints, HingeHoldsUntilItsBreakForceIsExceeded) {
    for (float breakForce : {kInfinity, 5.0f}) {
        PhysicsWorld pw;
        SceneObject* door = pw.Box("Door", {0.5f, 5, 0}, {1, 0.1f, 0.1f}, 2);
        auto* hinge = door->AddComponent<HingeJoint>();
        hinge->SetAnchor({-0.5f, 0, 0});
        hinge->SetAxis({0, 0, 1});
        hinge->SetBreakForce(breakForce);
        pw.Step(25);  // about a quarter of a swing
        if (std::isinf(breakForce)) {
            // It swings about the anchor at (0, 5, 0): the far end stays 1 m from it.
            Vec3 tip = door->transform()->TransformPoint({0.5f, 0, 0});
            EXPECT_NEAR(Vec3::Distance(tip, {0, 5, 0}), 1.0f, 0.02f);
            EXPECT_LT(door->transform()->position().y, 4.7f);
            EXPECT_NEAR(door->transform()->position().z, 0.0f, 1e-3f);
            EXPECT_FALSE(hinge->IsBroken());
            EXPECT_NE(hinge->angle(), 0.0f);
        } else {
            // A broken joint removes itself from its object. Here it is looked up again because
            // the `hinge` pointer may no longer be used on this path.
            EXPECT_EQ(door->GetComponent<HingeJoint>(), nullptr);  // broken and destroyed
            // The centre is 0.5 m from the pivot at y = 5, so while the hinge holds it cannot drop
            // below 4.5.
            EXPECT_LT(door->transform()->position().y, 4.45f);  // below any point the hinge allows
        }
    }
}

TEST(PhysicsJoints, ConeTwistLinksTwoBodiesWithinItsSwingLimit) {
    PhysicsWorld pw;
    SceneObject* anchor = pw.Box("Anchor", {0, 5, 0}, {0.2f, 0.2f, 0.2f}, 1);
    anchor->GetComponent<Body>()->SetKinematic(true);
    SceneObject* limb = pw.Box("Limb", {0, 4.5f, 0}, {0.1f, 1, 0.1f}, 1);
    auto* joint = limb->AddComponent<ConeTwistJoint>();
    joint->SetConnectedBody(anchor->GetComponent<Body>());
    // The limb is 1 m long and centred at 4.5, so its upper end sits at y = 5, the kinematic
    // anchor's centre. The joint therefore starts without any error to correct.
    joint->SetAnchor({0, 0.5f, 0});
    joint->SetAxis({0, -1, 0});
    joint->SetSwingAxis({1, 0, 0});
    joint->SetLimits(30, 30, 10);
    // 20 rad/s would carry the limb past 30 degrees in a few steps, so the swing limit is really
    // put to work.
    limb->GetComponent<Body>()->SetAngularVelocity({0, 0, 20});
    pw.Step(120);
    Vec3 top = limb->transform()->TransformPoint({0, 0.5f, 0});
    EXPECT_NEAR(Vec3::Distance(top, {0, 5, 0}), 0.0f, 0.03f);
    float swing = Vec3::Angle(limb->transform()->up(), Vec3::Up());
    // The solver enforces the limit softly, so 6 degrees of slack are allowed above the 30 set.
    EXPECT_LT(swing, 36.0f);
}

// Builds and runs the same scene twice in one process and compares everything logged, so state
// left over from the first world, or an order that follows memory addresses, would show as a
// difference.
TEST(PhysicsStep, ContactOrderIsReproducible) {
    auto run = [] {
        PhysicsWorld pw;
        pw.Ground();
        std::vector<std::string> log;
        struct Logger : Component {
            std::vector<std::string>* log = nullptr;
            void OnContactEnter(const Collision& c) override {
                // Each box logs from its own side, so two boxes touching give two entries, and the
                // order of those entries is part of what is compared.
                log->push_back(object()->name + ">" + c.collider->object()->name);
            }
        };
        for (int i = 0; i < 6; ++i) {
            SceneObject* b = pw.Box("B" + std::to_string(i), {i * 0.6f, 1.0f + i * 0.7f, 0}, {0.5f, 0.5f, 0.5f}, 1);
            b->AddComponent<Logger>()->log = &log;
        }
        pw.Step(120);
        std::string poses;
        for (int i = 0; i < 6; ++i) {
            Vec3 p = pw.world().Find("B" + std::to_string(i))->transform()->position();
            poses += std::to_string(p.x) + "," + std::to_string(p.y) + ";";
        }
        // The final positions go in as one last entry, so runs whose contacts match but whose
        // motion drifted apart still differ.
        log.push_back(poses);
        return log;
    };
    auto a = run();
    auto b = run();
    // Six landings and the positions make at least seven entries. Without this check, two runs
    // that logged no contacts could still pass as equal.
    EXPECT_GT(a.size(), 6u);
    EXPECT_EQ(a, b);
}
