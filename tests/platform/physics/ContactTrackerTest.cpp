// Contact and trigger bookkeeping on its own: touching pairs fed by hand, no simulation.
#include "platform/physics/ContactTracker.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "support/ExpectMath.h"
#include "support/TestWorld.h"
#include "tests/platform/physics/PhysicsTestSupport.h"

namespace eng::test {
namespace {

// Bodies and velocities as each test sets them.
struct HandWorld : ContactWorld {
    std::map<const Collider*, Body*> bodies;
    std::map<const Collider*, Vec3> velocities;
    Body* BodyOf(const Collider& c) const override {
        auto it = bodies.find(&c);
        return it == bodies.end() ? nullptr : it->second;
    }
    Vec3 VelocityBeforeStep(const Collider& c) const override {
        auto it = velocities.find(&c);
        return it == velocities.end() ? Vec3() : it->second;
    }
};

// Every notification of every listener, in the order they went out.
std::vector<std::string>* g_order = nullptr;

struct OrderLog : Component {
    void Note(const char* kind, const Collider* other) {
        if (g_order) g_order->push_back(object()->name + " " + kind + " " + other->object()->name);
    }
    void OnContactEnter(const Collision& c) override { Note("enter", c.collider); }
    void OnContactStay(const Collision& c) override { Note("stay", c.collider); }
    void OnContactExit(const Collision& c) override { Note("exit", c.collider); }
    void OnTriggerEnter(Collider* o) override { Note("tenter", o); }
    void OnTriggerStay(Collider* o) override { Note("tstay", o); }
    void OnTriggerExit(Collider* o) override { Note("texit", o); }
};

// On its first contact, takes colliders out of the simulation (as disabling them would).
struct DropsOnEnter : Component {
    ContactTracker* tracker = nullptr;
    const ContactWorld* world = nullptr;
    std::vector<Collider*> drop;
    void OnContactEnter(const Collision&) override {
        for (Collider* c : drop) {
            tracker->Forget(c, *world);
            c->object()->SetActive(false);
        }
        drop.clear();
    }
};

struct Bench {
    TestWorld tw;
    HandWorld hw;
    ContactTracker tracker;
    std::vector<std::string> order;
    Bench() { g_order = &order; }
    ~Bench() { g_order = nullptr; }

    Collider* Add(const std::string& name, Transform* parent = nullptr) {
        SceneObject* o = tw.world().CreateObject(name, parent);
        Collider* c = o->AddComponent<BoxCollider>();
        o->AddComponent<OrderLog>();
        return c;
    }
    PhysicsRecorder* Recorder(Collider* c) { return c->object()->AddComponent<PhysicsRecorder>(); }
    void Deliver(std::vector<TouchingPair> now) {
        order.clear();
        tracker.Deliver(now, hw);
    }
};

// A contact of a (lower id) and b: one point pushing a along normalToA.
TouchingPair Contact(uint32_t idA, Collider* a, uint32_t idB, Collider* b, Vec3 normalToA = {0, 1, 0},
                     float impulse = 0) {
    TouchingPair p;
    p.key = TouchingPair::Key(idA, idB);
    p.a = a;
    p.b = b;
    ContactPoint cp;
    cp.point = {0, 0.5f, 0};
    cp.normal = normalToA;
    cp.separation = -0.01f;
    cp.impulse = impulse;
    cp.thisCollider = a;
    cp.otherCollider = b;
    p.pointsA.push_back(cp);
    p.impulseA = normalToA * impulse;
    return p;
}

TouchingPair Overlap(uint32_t idA, Collider* a, uint32_t idB, Collider* b) {
    TouchingPair p;
    p.key = TouchingPair::Key(idA, idB);
    p.a = a;
    p.b = b;
    p.trigger = true;
    return p;
}

}  // namespace

// A falling box lands on the ground, rests and is lifted off: each side hears enter, stay, exit
// once per step, seen from its own side (velocity, impulse and normal mirrored).
TEST(ContactTracker, EnterStayExitReachBothSidesEachFromItsOwnSide) {
    Bench b;
    Collider* box = b.Add("Box");
    Collider* ground = b.Add("Ground");
    Body* boxBody = box->object()->AddComponent<Body>();
    b.hw.bodies[box] = boxBody;
    b.hw.velocities[box] = {0, -10, 0};
    PhysicsRecorder* boxRec = b.Recorder(box);
    PhysicsRecorder* groundRec = b.Recorder(ground);

    TouchingPair landing = Contact(1, box, 2, ground, {0, 1, 0}, 5);
    b.Deliver({landing});
    b.Deliver({landing});
    b.Deliver({});
    b.Deliver({});
    std::vector<std::string> kinds;
    for (auto& e : boxRec->events) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"enter", "stay", "exit"}));
    ASSERT_EQ(groundRec->events.size(), 3u);
    EXPECT_EQ(b.tracker.ActivePairs(), 0u);

    const auto& fromBox = boxRec->events[0];
    const auto& fromGround = groundRec->events[0];
    EXPECT_EQ(fromBox.other, "Ground");
    EXPECT_EQ(fromGround.other, "Box");
    ExpectVec(fromBox.relativeVelocity, {0, 10, 0}, 1e-6f);   // the ground rises toward the box
    ExpectVec(fromGround.relativeVelocity, {0, -10, 0}, 1e-6f);
    ExpectVec(fromBox.impulse, {0, 5, 0}, 1e-6f);
    ExpectVec(fromGround.impulse, {0, -5, 0}, 1e-6f);
    ExpectVec(fromBox.normal, {0, 1, 0}, 1e-6f);
    ExpectVec(fromGround.normal, {0, -1, 0}, 1e-6f);
    EXPECT_EQ(fromBox.otherBody, nullptr);
    EXPECT_EQ(fromGround.otherBody, boxBody);
    EXPECT_EQ(fromBox.contacts, 1);
    EXPECT_EQ(boxRec->events[2].contacts, 0) << "an exit has no points";
}

// Exits of pairs that ended go first, then every touching pair in key order, whatever order the
// pairs began in; triggers hear only trigger notifications.
TEST(ContactTracker, ExitsGoFirstThenPairsInKeyOrderAndTriggersHearTriggers) {
    Bench b;
    Collider* x = b.Add("X");
    Collider* y = b.Add("Y");
    Collider* z = b.Add("Z");
    Collider* zone = b.Add("Zone");
    zone->SetTrigger(true);
    b.Deliver({Contact(1, x, 2, y), Contact(1, x, 3, z)});
    b.Deliver({Contact(1, x, 3, z), Contact(2, y, 3, z), Overlap(3, z, 4, zone)});
    EXPECT_EQ(b.order, (std::vector<std::string>{"X exit Y", "Y exit X", "X stay Z", "Z stay X", "Y enter Z",
                                                 "Z enter Y", "Z tenter Zone", "Zone tenter Z"}));
    b.Deliver({Overlap(3, z, 4, zone)});
    EXPECT_EQ(b.order, (std::vector<std::string>{"X exit Z", "Z exit X", "Y exit Z", "Z exit Y", "Z tstay Zone",
                                                 "Zone tstay Z"}));
    b.Deliver({});
    EXPECT_EQ(b.order, (std::vector<std::string>{"Z texit Zone", "Zone texit Z"}));
}

// A collider on a child of a body's object: the body's object hears its contacts too, and the other
// side sees the body.
TEST(ContactTracker, TheBodysObjectHearsItsChildColliders) {
    Bench b;
    SceneObject* cart = b.tw.world().CreateObject("Cart");
    Body* body = cart->AddComponent<Body>();
    cart->AddComponent<OrderLog>();
    Collider* left = b.Add("Left", cart->transform());
    Collider* ground = b.Add("Ground");
    b.hw.bodies[left] = body;
    PhysicsRecorder* groundRec = b.Recorder(ground);
    b.Deliver({Contact(1, left, 2, ground)});
    EXPECT_EQ(b.order, (std::vector<std::string>{"Left enter Ground", "Cart enter Ground", "Ground enter Left"}));
    ASSERT_EQ(groundRec->events.size(), 1u);
    EXPECT_EQ(groundRec->events[0].otherBody, body);
}

// Colliders leaving the simulation: their pairs end at once with an exit on both sides, and a pair
// whose enter had not gone out yet when its collider left is never heard of (no exit without enter).
TEST(ContactTracker, CollidersThatLeaveEndTheirPairsAtOnce) {
    Bench b;
    Collider* x = b.Add("X");
    Collider* y = b.Add("Y");
    Collider* z = b.Add("Z");
    Collider* w = b.Add("W");
    b.Deliver({Contact(1, x, 2, y), Contact(3, z, 4, w)});
    b.order.clear();
    b.tracker.Forget(y, b.hw);
    EXPECT_EQ(b.order, (std::vector<std::string>{"X exit Y", "Y exit X"}));
    EXPECT_EQ(b.tracker.ActivePairs(), 1u);

    // Z's first contact with X, this step, takes out W (touching since the last step) and V (whose
    // first touch is this step and has not been heard yet).
    Collider* v = b.Add("V");
    auto* dropper = z->object()->AddComponent<DropsOnEnter>();
    dropper->tracker = &b.tracker;
    dropper->world = &b.hw;
    dropper->drop = {w, v};
    b.Deliver({Contact(1, x, 3, z), Contact(3, z, 4, w), Contact(3, z, 5, v)});
    EXPECT_EQ(b.order, (std::vector<std::string>{"X enter Z", "Z enter X", "Z exit W", "W exit Z"}));
    EXPECT_EQ(b.tracker.ActivePairs(), 1u);
    b.Deliver({Contact(1, x, 3, z)});
    EXPECT_EQ(b.order, (std::vector<std::string>{"X stay Z", "Z stay X"}));
}

}  // namespace eng::test
