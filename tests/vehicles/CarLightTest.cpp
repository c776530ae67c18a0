// Car lamps: fades in physics steps, the break rule, broken lamps leaving the list and coming
// back on repair, brake lights from the driver's commands, the head-lamp blink, and the list's
// tear-down.
#include <gtest/gtest.h>

#include "players/RQ_InputControl.h"
#include "tests/vehicles/DamageTestSupport.h"
#include "vehicles/RQ_CarLight.h"
#include "vehicles/RQ_CarPh.h"

using eng::Vec3;
using eng::test::DamageCar;
using State = RQ_CarLight::State;
using Type = RQ_CarDamage::CarDamageType;

namespace {

// A lamp under the car root: its lens, a glow child "Oreol" and a light of range 8.
RQ_CarLight* MakeLamp(DamageCar& c, const char* name, Vec3 local, bool back) {
    eng::SceneObject* lamp = c.Drawn(name, eng::test::PanelMesh({}, 0.2f, 0.1f), "Standard");
    lamp->transform()->SetLocalPosition(local);
    eng::SceneObject* glow = c.Drawn("Lamp Oreol", eng::test::PanelMesh({}, 0.3f, 0.3f), "Standard", lamp->transform());
    auto* light = glow->AddComponent<eng::Light>();
    light->range = 8;
    auto* l = lamp->AddComponent<RQ_CarLight>();
    l->IsBack = back;
    return l;
}

float LensRed(RQ_CarLight* l) { return l->mesh->material()->color().r; }
float GlowAlpha(RQ_CarLight* l) { return l->oreol->material()->color().a; }

std::vector<RQ_CarLight*> List(const RQ_CarLights* ls) {
    std::vector<RQ_CarLight*> v;
    for (const auto& r : ls->lights) v.push_back(r.get());
    return v;
}

}  // namespace

TEST(CarLight, SwitchingOnTakesFourStepsAndOffSevenThenTheLampRests) {
    DamageCar c;
    RQ_CarLight* l = MakeLamp(c, "Head", {0.6f, 0.5f, 2.1f}, false);
    EXPECT_EQ(l->curState, State::Unknown);
    EXPECT_FALSE(l->enabled());
    EXPECT_FALSE(l->oreol->object()->activeSelf());
    l->SetState(State::On);
    // One step at once, three more in the physics steps.
    const float up[] = {0.25f, 0.5f, 0.75f, 1, 1};
    for (float a : up) {
        EXPECT_FLOAT_EQ(l->curAlpha, a);
        EXPECT_FLOAT_EQ(GlowAlpha(l), a);
        EXPECT_FLOAT_EQ(LensRed(l), a);
        EXPECT_FLOAT_EQ(l->useLight->range, 8 * a);
        c.Step(1);
    }
    EXPECT_TRUE(l->enabled());
    EXPECT_TRUE(l->oreol->object()->activeSelf());
    l->SetState(State::On);  // the same state again changes nothing
    EXPECT_FLOAT_EQ(l->curAlpha, 1);

    l->SetState(State::Def);
    const float down[] = {0.85f, 0.7f, 0.55f, 0.4f, 0.25f, 0.1f, 0};
    for (float a : down) {
        EXPECT_NEAR(l->curAlpha, a, 1e-5f);
        c.Step(1);
    }
    // Faded out: the next step switches the lamp and its glow off.
    EXPECT_FALSE(l->enabled());
    EXPECT_FALSE(l->oreol->object()->activeSelf());
    EXPECT_FLOAT_EQ(l->useLight->range, 0);
}

TEST(CarLight, AHitBreaksALampWhenCloseToTheGlowAndStrongForItsDistance) {
    struct Case {
        float d, value;
        bool breaks;
    };
    const Case cases[] = {{0, 0.01f, true},   {0.74f, 1500, true}, {0.76f, 1500, false},
                          {0.5f, 1000, false}, {1.0f, 1e6f, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.d);
        DamageCar c;
        RQ_CarLight* l = MakeLamp(c, "Head", {0.6f, 0.5f, 2.1f}, false);
        const Vec3 glow = l->oreol->transform()->position();
        l->Damage(glow + Vec3(k.d, 0, 0), {}, {}, k.value, Type::cdt_Collision);
        EXPECT_EQ(l->isDead(), k.breaks);
        if (k.breaks) {
            const eng::Color lens = l->mesh->material()->color();
            EXPECT_FLOAT_EQ(lens.g, 1);
            EXPECT_FLOAT_EQ(lens.r, 0);
        }
    }
}

TEST(CarLight, BrokenLampsLeaveTheListsUntilRepairedAndOneRocketBreaksEveryNearLamp) {
    DamageCar c;
    RQ_CarLight* left = MakeLamp(c, "Tail L", {-0.6f, 0.5f, -2.1f}, true);
    RQ_CarLight* right = MakeLamp(c, "Tail R", {0.6f, 0.5f, -2.1f}, true);
    RQ_CarLight* head = MakeLamp(c, "Head", {0.6f, 0.5f, 2.1f}, false);
    ASSERT_EQ(List(c.lights), (std::vector<RQ_CarLight*>{left, right, head}));
    c.Step(1);
    // Both tail glows lie within 1 m of the hit: the first one leaving the hub's listeners while
    // the hit is told must not cost the second its turn.
    const Vec3 rear = c.root->transform()->position() + Vec3(0, 0.5f, -2.1f);
    c.hub->Roket(rear, {0, 0, 1});
    EXPECT_TRUE(left->isDead());
    EXPECT_TRUE(right->isDead());
    EXPECT_FALSE(head->isDead());
    EXPECT_EQ(List(c.lights), (std::vector<RQ_CarLight*>{head}));
    EXPECT_EQ(c.hub->points.size(), 1u);
    // A broken lamp takes no brake light.
    RQ_InputControl* in = RQ_InputControl::Create("Input AI. Car", RQ_InputControl::Type::Ai, c.car);
    in->SetValExternal(RQ_InputControl::But::Car_Tormoz, 1);
    c.Step(10);
    EXPECT_TRUE(left->isDead());
    // Repair: off, and back at the end of the list.
    c.car->FixIt();
    EXPECT_EQ(left->curState, State::Def);
    EXPECT_EQ(List(c.lights), (std::vector<RQ_CarLight*>{head, left, right}));
    EXPECT_EQ(c.hub->points.size(), 3u);
}

TEST(CarLight, TailLampsShowTheBrakeOfAnyDriverAndStayOffOnAParkedCar) {
    DamageCar c;
    RQ_CarLight* tail = MakeLamp(c, "Tail", {0.6f, 0.5f, -2.1f}, true);
    RQ_CarLight* head = MakeLamp(c, "Head", {0.6f, 0.5f, 2.1f}, false);
    c.car->ph_car->user_input.v_break = 1;  // no driver: the command record alone does nothing
    c.Step(5);
    EXPECT_EQ(tail->curState, State::Def);
    RQ_InputControl* in = RQ_InputControl::Create("Input AI. Car", RQ_InputControl::Type::Ai, c.car);
    for (auto [but, v] : {std::pair{RQ_InputControl::But::Car_Tormoz, 1.0f}, {RQ_InputControl::But::Car_HandBreak, 1.0f}}) {
        in->SetValExternal(RQ_InputControl::But::Car_Tormoz, 0);
        in->SetValExternal(RQ_InputControl::But::Car_HandBreak, 0);
        c.Step(2);
        EXPECT_EQ(tail->curState, State::Def);
        in->SetValExternal(but, v);
        c.Step(2);
        EXPECT_EQ(tail->curState, State::On);
    }
    EXPECT_EQ(head->curState, State::Unknown);  // head lamps follow only the blink
}

TEST(CarLight, TheBlinkAlternatesTheHeadLampsEveryTwoHundredMilliseconds) {
    DamageCar c;
    RQ_CarLight* head = MakeLamp(c, "Head", {0.6f, 0.5f, 2.1f}, false);
    c.lights->use_blink = true;
    std::vector<State> seen;
    for (int frame = 0; frame < 60; ++frame) {
        c.Step(1);
        if (head->curState != State::Unknown && (seen.empty() || seen.back() != head->curState))
            seen.push_back(head->curState);
    }
    // One second: five toggles, On first.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], State::On);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], i % 2 ? State::OnLow : State::On);
    EXPECT_FLOAT_EQ(head->needAlpha, 1);  // both blink states are full brightness
    c.lights->SetEnableBlink(false);
    EXPECT_EQ(head->curState, State::On);
}

TEST(CarLights, TheTearDownEndsEvenWithALampThatStays) {
    DamageCar c;
    MakeLamp(c, "Head", {0.6f, 0.5f, 2.1f}, false);
    MakeLamp(c, "Tail", {0.6f, 0.5f, -2.1f}, true);
    // A lamp outside any car, put in this list: it cannot take itself out of it.
    eng::SceneObject* loose = c.world().CreateObject("Loose");
    loose->AddComponent<eng::MeshRenderer>();
    RQ_CarLight* foreign = loose->AddComponent<RQ_CarLight>();
    c.lights->lights.insert(c.lights->lights.begin() + 1, foreign);
    c.lights->lights.push_back(nullptr);
    c.lights->DestroySelf();
    EXPECT_TRUE(c.lights->lights.empty());
    EXPECT_TRUE(c.hub->points.empty());
}
