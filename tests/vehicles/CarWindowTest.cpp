// Car window panes: the crack and smash thresholds by strength, collisions through the hub, the
// glass burst by pane size, the windscreen rule, turned panes, the first-person transparency and
// repair.
#include <gtest/gtest.h>

#include "frame/Quorvane.h"
#include "frame/RQ_CachParticles.h"
#include "players/RQ_Cam.h"
#include "players/RQ_CamFirstPerson.h"
#include "players/RQ_InputControl.h"
#include "tests/vehicles/DamageTestSupport.h"
#include "vehicles/RQ_CarWindow.h"

using eng::Quat;
using eng::Vec3;
using eng::test::DamageCar;
using State = RQ_CarWindow::State;

namespace {

// The pane's place is baked into its mesh through centre, so the object itself is given only a
// rotation here, and rot turns the pane about the object's origin rather than about its own
// middle.
RQ_CarWindow* MakePane(DamageCar& c, const char* name, Vec3 centre, float w, float h, Quat rot = {}) {
    eng::SceneObject* o = c.Drawn(name, eng::test::PanelMesh(centre, w, h), "Car/Window");
    // The rotation has to be in place before the component is added: callers read aabb and isFront
    // right after this function returns, with no step in between.
    o->transform()->SetLocalRotation(rot);
    return o->AddComponent<RQ_CarWindow>();
}

eng::Color Colour(const RQ_CarWindow* p) { return p->mat->color(); }

}  // namespace

TEST(CarWindow, CracksAboveFiftyAndSmashesAboveOneHundredTwentyTimesItsStrength) {
    struct Case {
        float strength, value;
        State from, to;
    };
    // Both limits are strict and scale with strength. At strength 2 a value of 100 leaves the pane
    // whole, 100.1 cracks it and 240.1 smashes it straight from Normal. At strength 1 a cracked
    // pane hit with 100 stays cracked, since smashing takes more than 120, and a smashed pane
    // stays smashed whatever the value.
    const Case cases[] = {{2, 100, State::Normal, State::Normal},     {2, 100.1f, State::Normal, State::Damaget},
                          {2, 240.1f, State::Normal, State::Destroed}, {1, 100, State::Damaget, State::Damaget},
                          {1, 121, State::Damaget, State::Destroed},   {1, 9000, State::Destroed, State::Destroed}};
    DamageCar c;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        RQ_CarWindow* p = MakePane(c, "Side", {0.9f, 1.0f, 0}, 0.6f, 0.4f);
        p->strength = k.strength;
        p->SetState(k.from);
        p->Damage(k.value);
        EXPECT_EQ(p->state, k.to);
    }
}

TEST(CarWindow, CollisionsThroughTheHubCrackAbove300AndSmashAbove370) {
    struct Case {
        float strength;
        State to;
    };
    for (Case k : {Case{300, State::Normal}, Case{301, State::Damaget}, Case{371, State::Destroed}}) {
        SCOPED_TRACE(k.strength);
        // Each case gets a new car, so no damage carries over from the hit before.
        DamageCar c;
        RQ_CarWindow* p = MakePane(c, "Front", {0, 1.0f, 0.9f}, 1.2f, 0.5f);
        c.Step(1);
        // The 1 m sphere around the contact just touches the pane's box.
        const Vec3 at = c.root->transform()->position() + Vec3(0, 1.0f, 0.92f + 0.995f);
        // The sphere reaches back to z = 1.915 - 1 = 0.915, still ahead of the pane's middle plane
        // at 0.9, so the hit counts only because the box has depth. The strength is handed over
        // divided by 200: 300 goes in as 1.5 and 371 as 1.855.
        c.hub->NewCollision(c.Hit(at, {0, 0, -1}, k.strength / 200));
        EXPECT_EQ(p->state, k.to);
        // The material's colour carries the state: red 1 for cracked, green 1 for smashed, both 0
        // for whole. Alpha is separate and stays at 0.4 in all three.
        const eng::Color col = Colour(p);
        EXPECT_FLOAT_EQ(col.r, k.to == State::Damaget ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(col.g, k.to == State::Destroed ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(col.a, 0.4f);
    }
}

TEST(CarWindow, ASmashedPaneBurstsByItsSizeAndOnlyWindscreensBreakOnAThrowOut) {
    DamageCar c;
    eng::SceneObject* rootObj = c.world().CreateObject("Quorvane");
    auto* q = rootObj->AddComponent<Quorvane>();
    eng::SceneObject* medium = c.world().CreateTemplate("GlassMedium");
    eng::SceneObject* big = c.world().CreateTemplate("GlassBig");
    // The templates are set before any pane is smashed, because SetState adds the burst to the
    // cache within the call.
    q->destruction.CrashCarWindows.medium = medium->AddComponent<eng::ParticleSystem>();
    q->destruction.CrashCarWindows.big = big->AddComponent<eng::ParticleSystem>();
    struct Case {
        float w, h;
        const eng::SceneObject* burst;
    };
    // Radii (half the box diagonal) of about 0.27, 0.49 and 0.7.
    for (Case k : {Case{0.5f, 0.2f, nullptr}, Case{0.9f, 0.4f, medium}, Case{1.3f, 0.5f, big}}) {
        SCOPED_TRACE(k.w);
        RQ_CarWindow* p = MakePane(c, "Pane", {0, 1, -1}, k.w, k.h);
        // The cache is shared by all cases of the loop, so the check is on growth from this count,
        // not on a fixed size.
        const size_t before = RQ_CachParticles::me()->items.size();
        p->SetState(State::Destroed);
        auto& items = RQ_CachParticles::me()->items;
        ASSERT_EQ(items.size(), before + (k.burst ? 1 : 0));
        if (k.burst) {
            // A new burst goes to the end of the list, and fromObject tells which template it was
            // made from, which separates medium from big.
            EXPECT_EQ(items.back()->fromObject.get(), k.burst);
            // At the pane's centre, in the car's frame.
            const Vec3 at = c.root->transform()->position() + Vec3(0, 1, -1);
            EXPECT_NEAR((items.back()->obj->transform()->position() - at).Magnitude(), 0, 1e-4f);
        }
    }
    struct Front {
        Vec3 centre;
        float w, h;
        bool front;
    };
    // A side pane at z 0.5 with radius 0.4 is no windscreen; one at z 0.8 with radius 0.6 is.
    for (Front f : {Front{{0.9f, 1, 0.5f}, 0.7f, 0.35f, false}, Front{{0, 1, 0.8f}, 1.1f, 0.5f, true}}) {
        RQ_CarWindow* p = MakePane(c, "Pane", f.centre, f.w, f.h);
        EXPECT_EQ(p->isFront, f.front);
        // The same call goes to both panes; the side pane has to come through it unbroken.
        p->DestroyIfFront();
        EXPECT_EQ(p->state == State::Destroed, f.front);
    }
}

TEST(CarWindow, ATurnedPaneKeepsAProperBoxAndBreaks) {
    DamageCar c;
    // A side pane modelled across the car, turned a quarter to stand along it.
    RQ_CarWindow* p = MakePane(c, "Side", {0, 1, 0}, 1.0f, 0.5f, Quat::Euler(0, 90, 0));
    // A quarter turn about y carries the x extent onto z and can swap the order of the corners, so
    // the turned box has to be sorted again into minimum and maximum. The width of 1.0 must then
    // show up along z.
    const Vec3 mn = p->aabb.GetMin(), mx = p->aabb.GetMax();
    EXPECT_LE(mn.x, mx.x);
    EXPECT_LE(mn.z, mx.z);
    EXPECT_NEAR(mx.z - mn.z, 1.0f, 1e-5f);
    c.Step(1);
    // The rocket flies along -x towards the pane's plane at x = 0, and its z of 0.4 lies within
    // the turned pane's half length of 0.5.
    c.hub->Roket(c.root->transform()->position() + Vec3(0.8f, 1, 0.4f), {-1, 0, 0});
    EXPECT_EQ(p->state, State::Destroed);
}

TEST(CarWindow, FirstPersonMakesEveryPaneClearerKeepingItsStateAndRepairMendsIt) {
    DamageCar c;
    RQ_CarWindow* a = MakePane(c, "Front", {0, 1, 0.9f}, 1.2f, 0.5f);
    RQ_CarWindow* b = MakePane(c, "Back", {0, 1, -1.2f}, 1.2f, 0.5f);
    // Nothing here adds the panes to the car's list; they enter it when their component is added.
    EXPECT_EQ(c.car->windows.size(), 2u);
    a->SetState(State::Damaget);
    // The links are made by hand: the input control belongs to this car and holds the rig, and the
    // rig holds the first-person component.
    RQ_InputControl* in = RQ_InputControl::Create("UserInput [1]", RQ_InputControl::Type::User, c.car);
    eng::SceneObject* rigObj = c.world().CreateObject("Camera Tr", in->transform());
    RQ_Cam* rig = rigObj->AddComponent<RQ_Cam>();
    in->cam = rig;
    auto* fp = c.world().CreateObject("First Person", rigObj->transform())->AddComponent<RQ_CamFirstPerson>();
    rig->FirstPerson = fp;
    for (const auto& w : c.car->windows) w->CheckCameraInside();
    EXPECT_FLOAT_EQ(Colour(a).a, 0.1f);
    EXPECT_FLOAT_EQ(Colour(a).r, 1);
    EXPECT_FLOAT_EQ(Colour(b).a, 0.1f);
    // First person goes off before the repair, and CheckCameraInside is not called again, so alpha
    // must be back at 0.4 by the time FixIt returns.
    fp->SetEnabled(false);
    c.car->FixIt();
    EXPECT_EQ(a->state, State::Normal);
    EXPECT_FLOAT_EQ(Colour(a).r, 0);
    EXPECT_FLOAT_EQ(Colour(a).a, 0.4f);
}

TEST(CarWindow, APaneOutsideACarSaysSoAndTakesNoHits) {
    DamageCar c;
    // The capture has to exist before the pane is added, since the error is logged at that moment.
    eng::LogCapture log;
    eng::SceneObject* o = c.world().CreateObject("Loose Pane");
    // Mesh and renderer are supplied so that the car is the one thing this pane lacks.
    o->AddComponent<eng::MeshFilter>()->SetMesh(eng::test::PanelMesh({}, 1, 1));
    o->AddComponent<eng::MeshRenderer>();
    RQ_CarWindow* p = o->AddComponent<RQ_CarWindow>();
    EXPECT_TRUE(log.Contains(eng::LogLevel::Error, "Car error[] the window is not part of a car"));
    p->Damage({}, {}, {}, 9000, RQ_CarDamage::CarDamageType::cdt_Roket);
    EXPECT_EQ(p->state, State::Normal);
}
