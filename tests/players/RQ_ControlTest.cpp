// The controllable base: health, seating, weapon selection and the fire, wheel and nitro buttons,
// the body cache helpers, the name cut and the trigger volume's nearest control ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "characters/RQ_PlayerControl.h"
#include "characters/RQ_Weapone.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/Content.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "players/RQ_Control.h"
#include "players/RQ_ControlTriggers.h"
#include "support/TestControl.h"
#include "support/TestWorld.h"
#include "vehicles/RQ_CarControl.h"

using But = RQ_InputControl::But;
using eng::Vec3;
using eng::test::TestControl;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Stands in for a real weapon and counts the calls it gets instead of acting on them. A test can
// then tell that a weapon was told something from the mere fact that a pointer changed.
class FakeWeapone : public RQ_Weapone {
public:
    bool isDefault = false;
    int fired = 0;
    int selected = 0;
    int deselected = 0;
    void Fire() override { ++fired; }
    void YouSelect(bool on) override { ++(on ? selected : deselected); }
    // The answer is a plain field, so a test decides which weapon the control may fall back to.
    bool isDefWeapone() override { return isDefault; }
};

class ControlWorld : public ::testing::Test {
protected:
    eng::test::TestWorld tw;

    template <class T>
    T* Make(const char* name) {
        return tw.world().CreateObject(name)->AddComponent<T>();
    }
    // Puts the weapon on the control's own object and enters it in the weapon list by hand. It
    // does not select the weapon, so a test that needs a selected one must call SetSelectWeapone
    // afterwards.
    FakeWeapone* Arm(RQ_Control* c, RQ_Weapone::Type type, bool isDefault = false) {
        FakeWeapone* w = c->object()->AddComponent<FakeWeapone>();
        w->type = type;
        w->isDefault = isDefault;
        w->control = c;
        c->weapones.push_back(w);
        return w;
    }
};

}  // namespace

TEST_F(ControlWorld, HealthHealsUpTo100AndLossTruncates) {
    TestControl* c = Make<TestControl>("C");
    EXPECT_EQ(c->live(), 85);

    c->SetLive(80);
    // AddLive returns whether health rose. 80 + 50 would be 130 and is held to 100; the second
    // call finds 100 already there and returns false.
    EXPECT_TRUE(c->AddLive(50));
    EXPECT_EQ(c->live(), 100);
    EXPECT_FALSE(c->AddLive(50));
    EXPECT_EQ(c->live(), 100);
    // SetLive may go above 100. Healing then has to leave 120 alone and not pull it down to the
    // limit of 100.
    c->SetLive(120);
    EXPECT_FALSE(c->AddLive(5));
    EXPECT_EQ(c->live(), 120);

    c->SetLive(85);
    // The loss is cut to a whole number before it is subtracted: 0.9 becomes 0 and health stays
    // 85, 10.7 becomes 10 and leaves 75. Rounding would give 84 and then 73.
    EXPECT_FALSE(c->MinusLive({}, 0.9f, nullptr));
    EXPECT_EQ(c->live(), 85);
    EXPECT_FALSE(c->MinusLive({}, 10.7f, nullptr));
    EXPECT_EQ(c->live(), 75);
    // The result is true when the hit kills. 200 taken from 75 stops at 0 and does not go
    // negative.
    EXPECT_TRUE(c->MinusLive({}, 200, nullptr));
    EXPECT_EQ(c->live(), 0);
    EXPECT_FALSE(c->GetCanKill());

    // Amounts that are no finite number change nothing; huge ones are held to the integer range
    // (a huge negative amount heals, it never wraps round to a kill).
    struct Case {
        float amount;
        int32_t live;
        bool dead;
    };
    // The sum is held to the integer range as well as the amount: 85 plus a huge heal ends at
    // 2147483647, far above the limit of 100 that AddLive keeps.
    for (Case k : {Case{std::nanf(""), 85, false}, Case{kInf, 85, false}, Case{-kInf, 85, false},
                   Case{3e9f, 0, true}, Case{1e38f, 0, true}, Case{-1e38f, 2147483647, false},
                   Case{-3e9f, 2147483647, false}}) {
        // Health is put back before each case, since the previous one may have left it at 0 or at
        // the integer maximum.
        c->SetLive(85);
        EXPECT_EQ(c->MinusLive({}, k.amount, nullptr), k.dead) << k.amount;
        EXPECT_EQ(c->live(), k.live) << k.amount;
    }
}

TEST_F(ControlWorld, TimeOfDeathIsStampedOnceAndClearedByHealing) {
    // Moves the game clock off zero. A zero stamp means "not dead", so a death at time zero could
    // not be told from no death.
    tw.Step(30);
    TestControl* c = Make<TestControl>("C");
    c->SetLive(10);
    c->SetLive(0);
    const float stamp = c->timeLiveZero;
    EXPECT_GT(stamp, 0);
    EXPECT_FLOAT_EQ(stamp, RQ_Zelqa_Time::Game());
    // Lets time pass so that a second stamp would differ from the first. Going from 0 to -5 is not
    // a new death and must keep the old time.
    tw.Step(10);
    c->SetLive(-5);
    EXPECT_FLOAT_EQ(c->timeLiveZero, stamp);
    c->SetLive(20);
    EXPECT_FLOAT_EQ(c->timeLiveZero, 0);
}

TEST_F(ControlWorld, KillsAreCounted) {
    TestControl* c = Make<TestControl>("C");
    TestControl* victim = Make<TestControl>("V");
    // Set beforehand so that the null check at the end shows AddKill clearing it. The same victim
    // passed twice counts as two kills.
    c->from_killed = victim;
    c->AddKill(victim);
    c->AddKill(victim);
    EXPECT_EQ(c->kill_count, 2);
    EXPECT_EQ(c->who_kill.get(), victim);
    EXPECT_EQ(c->from_killed.get(), nullptr);
}

TEST_F(ControlWorld, RegistryAndNameCut) {
    // The registry is static and outlives a single test, and its entries can read as null once
    // their control is gone. Counting the live entries against a starting figure keeps the result
    // independent of what earlier tests left behind.
    const size_t before = std::count_if(RQ_Control::controls.begin(), RQ_Control::controls.end(),
                                        [](const auto& r) { return r.get() != nullptr; });
    // The cut is applied to the object's own name as well as to GetName. It removes just the
    // "(Clone)" text, so the space before it stays; the second name shows that a repeated suffix
    // goes completely.
    TestControl* a = Make<TestControl>("Taxi (Clone)");
    EXPECT_EQ(a->object()->name, "Taxi ");
    EXPECT_EQ(a->GetName(), "Taxi ");
    TestControl* b = Make<TestControl>("Van(Clone)(Clone)");
    EXPECT_EQ(b->GetName(), "Van");
    EXPECT_EQ(RQ_Control::controls.back().get(), b);
    tw.world().Destroy(a->object());
    tw.Step();
    const size_t after = std::count_if(RQ_Control::controls.begin(), RQ_Control::controls.end(),
                                       [](const auto& r) { return r.get() != nullptr; });
    // Two controls were made and one destroyed, which leaves one more live entry than at the
    // start.
    EXPECT_EQ(after, before + 1);
}

TEST_F(ControlWorld, SeatingRelinksParentAndChildren) {
    RQ_CarControl* car1 = Make<RQ_CarControl>("Car1");
    RQ_CarControl* car2 = Make<RQ_CarControl>("Car2");
    RQ_PlayerControl* p = Make<RQ_PlayerControl>("P");
    p->SetParentControl(car1);
    EXPECT_EQ(p->parent_control.get(), car1);
    ASSERT_EQ(car1->child_controls.size(), 1u);
    p->SetParentControl(car1);  // same parent: nothing
    EXPECT_EQ(car1->child_controls.size(), 1u);
    p->SetParentControl(p);  // itself: nothing
    EXPECT_EQ(p->parent_control.get(), car1);
    // Moving straight from one car to another must unlink the old parent too, or the person would
    // be listed as a child of both cars.
    p->SetParentControl(car2);
    EXPECT_TRUE(car1->child_controls.empty());
    EXPECT_EQ(car2->child_controls.size(), 1u);
    p->SetParentControl(nullptr);
    EXPECT_TRUE(car2->child_controls.empty());
    EXPECT_EQ(p->parent_control.get(), nullptr);
}

TEST_F(ControlWorld, SelectingWeaponsTellsThemAndFallsBackToTheDefault) {
    RQ_PlayerControl* p = Make<RQ_PlayerControl>("P");
    FakeWeapone* gun = Arm(p, RQ_Weapone::Type::Unknown);
    FakeWeapone* fists = Arm(p, RQ_Weapone::Type::Unknown, true);
    p->SetSelectWeapone(gun);
    EXPECT_EQ(p->selectWeapone.get(), gun);
    EXPECT_EQ(gun->selected, 1);
    // Choosing the weapon that is already selected does nothing, so the count stays at 1 and the
    // weapon is not told twice.
    p->SetSelectWeapone(gun);
    EXPECT_EQ(gun->selected, 1);
    // Pretends the trigger is held. Deselecting has to release it, or the weapon would still count
    // as firing after it was put away.
    gun->firePressed = true;
    p->SetSelectWeapone(nullptr);
    EXPECT_EQ(gun->deselected, 1);
    EXPECT_FALSE(gun->firePressed);
    EXPECT_EQ(p->selectWeapone.get(), fists);
    EXPECT_EQ(fists->selected, 0);  // selected silently

    // With no default weapon in the list there is nothing to fall back to, and the selection
    // really becomes null.
    RQ_PlayerControl* q = Make<RQ_PlayerControl>("Q");
    FakeWeapone* only = Arm(q, RQ_Weapone::Type::Unknown);
    q->SetSelectWeapone(only);
    q->SetSelectWeapone(nullptr);
    EXPECT_EQ(q->selectWeapone.get(), nullptr);
}

TEST_F(ControlWorld, FireWheelAndNitroButtons) {
    RQ_CarControl* car = Make<RQ_CarControl>("Car");
    car->CheckWeapone(But::Car_Fire, true);  // nothing selected: nothing happens
    FakeWeapone* gun = Arm(car, RQ_Weapone::Type::CarBullet);
    car->SetSelectWeapone(gun);
    car->CheckWeapone(But::Human_Fire, true);  // a person's fire on a car
    EXPECT_EQ(gun->fired, 0);
    // The button event takes the same path as CheckWeapone: the start fires once and marks the
    // trigger as held, the end clears the mark without firing again.
    car->EventButStart(But::Car_Fire, nullptr);
    EXPECT_EQ(gun->fired, 1);
    EXPECT_TRUE(gun->firePressed);
    car->EventButEnd(But::Car_Fire, nullptr);
    EXPECT_EQ(gun->fired, 1);
    EXPECT_FALSE(gun->firePressed);

    car->CheckWeapone(But::Car_Nitro, true);  // no nitro carried: nothing
    // Nitro is found by its type in the weapon list and not through the selection. The gun stays
    // selected throughout, and its count of 1 at the end shows that the nitro button did not fire
    // it.
    FakeWeapone* azot = Arm(car, RQ_Weapone::Type::CarAzot);
    car->CheckWeapone(But::Car_Nitro, false);
    EXPECT_EQ(azot->fired, 0);
    car->CheckWeapone(But::Car_Nitro, true);
    EXPECT_EQ(azot->fired, 1);
    EXPECT_EQ(gun->fired, 1);

    // The person carries a weapon of the nitro type, so it is the kind of control that blocks the
    // button here and not a missing weapon.
    RQ_PlayerControl* p = Make<RQ_PlayerControl>("P");
    FakeWeapone* pAzot = Arm(p, RQ_Weapone::Type::CarAzot);
    p->CheckWeapone(But::Car_Nitro, true);  // a person has no nitro button
    EXPECT_EQ(pAzot->fired, 0);
    EXPECT_EQ(p->ToCar(), nullptr);
    EXPECT_EQ(car->ToCar(), car);
}

TEST_F(ControlWorld, BodyVelocityAtAPointFromTheCache) {
    TestControl* c = Make<TestControl>("C");
    // The cache fields are written directly and no step follows, because a step would copy the
    // object's real pose over them.
    c->body_pos = {1, 0, 0};
    c->body_rot = eng::Quat::AngleAxis(90, Vec3::Up());
    c->body_linearW = {0, 0, 2};
    c->body_angularW = {0, 1, 0};  // 1 rad/s about y
    // Velocity at a point is the linear part plus angular velocity cross offset. The offset is
    // (1,0,1) - (1,0,0) = (0,0,1), and (0,1,0) x (0,0,1) = (1,0,0), so with (0,0,2) added the
    // result is (1,0,2).
    const Vec3 w = c->GetBodyVelocityAtPointW({1, 0, 1});  // 1 m ahead along +z
    EXPECT_NEAR(w.x, 1, 1e-5f);
    EXPECT_NEAR(w.z, 2, 1e-5f);
    // The same point in body axes: the body is turned 90 degrees, so local -x is world +z.
    const Vec3 l = c->GetBodyVelocityAtPoint({-1, 0, 0});
    // Just the point is given in body axes. The velocity comes back in world axes in both calls,
    // so the two results can be compared directly.
    EXPECT_NEAR(l.x, w.x, 1e-5f);
    EXPECT_NEAR(l.z, w.z, 1e-5f);
}

TEST_F(ControlWorld, UnimplementedSteerToPointThrows) {
    TestControl* c = Make<TestControl>("C");
    // Caught by hand so that the message can be compared as well as the type. FAIL leaves the test
    // if the call returns normally.
    try {
        c->SetMoveToPoint(true, {}, 5);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Imp it");
    }
}

// The nearest control ahead, with the trigger events sent by hand.
class TriggersWorld : public ControlWorld {
protected:
    TestControl* self = nullptr;
    RQ_ControlTriggers* trig = nullptr;

    // Overrides without needing anything from the base, which has no setup of its own. The step
    // must come before the assert, as the link from control to trigger is made during it.
    void SetUp() override {
        self = Make<TestControl>("Self");  // at the origin, facing +z
        trig = AddTriggers(self);
        tw.Step();  // triggers find their control before their first frame
        ASSERT_EQ(self->triggers.get(), trig);
    }
    RQ_ControlTriggers* AddTriggers(RQ_Control* c) {
        eng::SceneObject* o = tw.world().CreateObject("Triggers", c->transform());
        o->AddComponent<eng::BoxCollider>();
        return o->AddComponent<RQ_ControlTriggers>();
    }
    // Returns the collider on the new control's trigger child, which is what the events are given.
    // GetChild(0) relies on that trigger object being the first child.
    eng::Collider* Other(Vec3 at, TestControl** out = nullptr) {
        TestControl* c = Make<TestControl>("Other");
        c->transform()->SetPosition(at);  // its step copies the pose into the body cache
        AddTriggers(c);
        tw.Step();
        if (out) *out = c;
        return c->transform()->GetChild(0)->object()->GetComponent<eng::Collider>();
    }
};

TEST_F(TriggersWorld, NearestControlInsideTheNarrowingCone) {
    TestControl *far = nullptr, *near = nullptr, *side = nullptr;
    eng::Collider* cf = Other({0, 0, 20}, &far);
    eng::Collider* cn = Other({0.5f, 0, 5}, &near);
    eng::Collider* cs = Other({3, 0, 3}, &side);  // 45 degrees off: outside the cone
    // The near control exists but has not entered, so it does not count although it is 5 m ahead.
    // The side one is closer than the far one (4.2 m against 20 m), so getting the far one shows
    // the cone is applied before distances are compared.
    trig->OnTriggerEnter(cf);
    trig->OnTriggerEnter(cs);
    float dist = 0;
    EXPECT_EQ(trig->GetForwardNear(dist), far);
    EXPECT_FLOAT_EQ(dist, 20);
    trig->OnTriggerEnter(cn);
    EXPECT_EQ(trig->GetForwardNear(dist), near);
    EXPECT_NEAR(dist, std::sqrt(25.25f), 1e-4f);
    // (3, 3) is outside the wider aiming cone too (0.707 against 0.734 at 4.2 m).
    EXPECT_EQ(trig->GetForwardNearPlayer(dist), near);
    // A seated control is skipped.
    near->SetParentControl(far);
    EXPECT_EQ(trig->GetForwardNear(dist), far);
    near->SetParentControl(nullptr);
    // Nothing ahead.
    trig->OnTriggerExit(cn);
    trig->OnTriggerExit(cf);
    // The side control is still inside the trigger but outside the cone. The result is then null
    // and the distance is set to 9999.
    EXPECT_EQ(trig->GetForwardNear(dist), nullptr);
    EXPECT_FLOAT_EQ(dist, 9999);
}

TEST_F(TriggersWorld, RepeatedEntriesLeaveOneAtATimeAndDeadOnesAreDropped) {
    TestControl* a = nullptr;
    eng::Collider* ca = Other({0, 0, 5}, &a);
    trig->OnTriggerEnter(ca);
    trig->OnTriggerEnter(ca);
    // Entries are kept once per event, and an exit removes one of them. After two entries and one
    // exit the control still counts as inside.
    trig->OnTriggerExit(ca);
    ASSERT_EQ(trig->inside.size(), 1u);
    float dist = 0;
    EXPECT_EQ(trig->GetForwardNear(dist), a);

    // No exit event is sent for the switched-off object; the query itself has to drop the entry.
    a->object()->SetActive(false);
    EXPECT_EQ(trig->GetForwardNear(dist), nullptr);
    EXPECT_TRUE(trig->inside.empty());

    TestControl* b = nullptr;
    eng::Collider* cb = Other({0, 0, 6}, &b);
    trig->OnTriggerEnter(cb);
    // No step follows, so the query has to recognise the destroyed control within the same frame.
    tw.world().Destroy(b->object());
    EXPECT_EQ(trig->GetForwardNear(dist), nullptr);
    EXPECT_TRUE(trig->inside.empty());
}
