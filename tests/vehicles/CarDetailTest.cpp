// Hinged car parts: hinge wear by kind and distance, dangling about the surviving hinge, the swing
// axes and their limits, falling off into a physics copy that leaves when far from the camera,
// the bonnet of a player's car, repair, and the pivot rotator the doors turn with.
#include <gtest/gtest.h>

#include "ai/RQ_Race.h"
#include "frame/RQ_Game_Camera.h"
#include "frame/RQ_Game_Physics.h"
#include "frame/RQ_RotateOverPivot.h"
#include "players/RQ_Cam.h"
#include "players/RQ_InputControl.h"
#include "support/ExpectMath.h"
#include "tests/vehicles/DamageTestSupport.h"
#include "vehicles/RQ_CarDetail.h"

using eng::Quat;
using eng::Vec3;
using eng::test::DamageCar;
using Type = RQ_CarDamage::CarDamageType;

namespace {

// A bonnet-like part: hinges 1 m apart across the car, its mesh around them in car space.
RQ_CarDetail* MakePart(DamageCar& c, const char* name = "Hood") {
    eng::SceneObject* o = c.Drawn(name, eng::test::PanelMesh({0, 0.8f, 1.5f}, 1.4f, 1.0f), "Car/DamageTint");
    auto* part = o->AddComponent<RQ_CarDetail>();
    part->first.pos = {0.5f, 0.8f, 1};
    part->second.pos = {-0.5f, 0.8f, 1};
    return part;
}

}  // namespace

TEST(CarDetail, HingesWearByKindAndDistance) {
    struct Case {
        const char* what;
        Type type;
        float value;
        Vec3 offset;         // from the first hinge
        bool secondBroken;
        float wear;          // added to the first hinge
    };
    const Case cases[] = {
        {"rocket at 0.5 m", Type::cdt_Roket, 3000, {0, 0.5f, 0}, false, 200},
        {"rocket at 0.5 m, one hinge left", Type::cdt_Roket, 3000, {0, 0.5f, 0}, true, 100},
        {"collision of 2000 at 1 m", Type::cdt_Collision, 1750, {0, 1, 0}, false, 875},
        {"explosion at the hinge", Type::cdt_Mine, 3000, {0, 0, 0}, false, 3000},
        {"1.5 m away", Type::cdt_Collision, 9000, {0, 1.5f, 0}, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        DamageCar c;
        RQ_CarDetail* part = MakePart(c);
        part->second.is_destroy = k.secondBroken;
        const Vec3 p = part->first.pos + k.offset;
        part->Damage({}, p, {}, k.value, k.type);
        EXPECT_NEAR(part->first.destroy_val, k.wear, 0.01f);
        EXPECT_FALSE(part->first.is_destroy);  // 3000 does not exceed the power of 3000
    }
}

TEST(CarDetail, ASecondExplosionBreaksAHingeAndThePartDanglesFromTheOther) {
    DamageCar c;
    RQ_CarDetail* part = MakePart(c);
    c.Step(1);
    const Vec3 at = part->first.pos;
    c.hub->CallPoints({}, at, {0, 1, 0}, 3000, Type::cdt_Mine);
    EXPECT_EQ(part->CountFixed(), 2);
    // The second hinge, 1 m away, got 1500 each time: it holds.
    c.hub->CallPoints({}, at, {0, 1, 0}, 3000, Type::cdt_Mine);
    EXPECT_TRUE(part->first.is_destroy);
    EXPECT_FALSE(part->second.is_destroy);
    EXPECT_TRUE(part->is_need_rotate);
    EXPECT_TRUE(part->isOnCar);

    // Swinging: a follow-mode yaw driven by the hinge's forward speed turns the part about the
    // surviving hinge, which stays where it is.
    RQ_CarDetail::Axis& yaw = part->second.AxisY;
    yaw.use = true;
    yaw.vel_of = {0, 0, 1};
    yaw.speed_mul = 4;
    yaw.ang_min_max = {-60, 60};
    c.car->UpBodyInfo();
    c.car->body_linearW = {0, 0, 5};
    part->Swing();
    EXPECT_FLOAT_EQ(yaw.ang, 20);
    eng::Transform* t = part->transform();
    const Vec3 hinge = t->localPosition() + t->localRotation() * part->second.pos;
    eng::test::ExpectVec(hinge, part->second.pos, 1e-5f);
    eng::test::ExpectQuat(t->localRotation(), Quat::Euler(0, 20, 0), 1e-5f);
    // Past the limit it stops at the limit.
    c.car->body_linearW = {0, 0, 30};
    part->Swing();
    EXPECT_FLOAT_EQ(yaw.ang, 60);

    // Repair: back in place, both hinges intact.
    c.car->FixIt();
    EXPECT_EQ(part->CountFixed(), 2);
    EXPECT_FALSE(part->is_need_rotate);
    eng::test::ExpectVec(t->localPosition(), {}, 0);
    eng::test::ExpectQuat(t->localRotation(), Quat(), 1e-6f);
    EXPECT_FLOAT_EQ(part->first.destroy_val, 0);
}

TEST(CarDetail, APendulumAxisStaysInItsLimitsAndWithoutWeightsOnlyRunsOut) {
    RQ_CarDetail::Axis a;
    a.use = true;
    a.Inertion = true;
    a.ang_min_max = {-60, 0};
    a.ang_speed = -0.5f;  // left over from earlier swinging
    float speed = a.ang_speed;
    for (int i = 0; i < 8; ++i) {
        // Whatever the hinge does, zero weights give no excitation.
        a.GetAng(Vec3(3, -2, float(i)), {0, 0, 1});
        speed *= 0.93f;
        const bool atLimit = a.ang == -60;
        if (atLimit) speed *= 0.1f;
        EXPECT_NEAR(a.ang_speed, speed, 1e-6f) << i;
        EXPECT_GE(a.ang, -60);
        EXPECT_LE(a.ang, 0);
    }
    EXPECT_EQ(a.ang, -60);

    // With weights a change of the hinge's velocity swings it, and the result carries ang_add.
    RQ_CarDetail::Axis b;
    b.Inertion = true;
    b.vel_of = {1, 0, 1};  // x and z
    b.ang_min_max = {-90, 90};
    b.ang_add = 10;
    EXPECT_FLOAT_EQ(b.GetAng({0, 0, 0}, {0, 0, 1}), 10);
    b.GetAng({1.5f, 0, 0}, {0, 0, 1});  // a sudden sideways push
    EXPECT_NE(b.ang_speed, 0);
}

TEST(CarDetail, BothHingesBrokenDropAPhysicsCopyThatLeavesWhenFarFromTheCamera) {
    for (bool racing : {false, true}) {
        SCOPED_TRACE(racing);
        DamageCar c;
        RQ_CarDetail* part = MakePart(c, "Boot");
        c.Step(1);
        RQ_Game_Camera::firstCamPos = c.root->transform()->position();
        part->ForceDetachFirst();
        part->ForceDetachSecond();
        EXPECT_FALSE(part->isOnCar);
        EXPECT_FALSE(part->object()->GetComponent<eng::MeshRenderer>()->enabled());
        eng::SceneObject* copy = c.world().Find("Dettached Boot");
        ASSERT_NE(copy, nullptr);
        auto* body = copy->GetComponent<eng::Body>();
        auto* box = copy->GetComponent<eng::BoxCollider>();
        ASSERT_TRUE(body && box);
        EXPECT_FLOAT_EQ(body->mass(), 10);
        RQ_Game_Physics::InitLayers();
        EXPECT_EQ(copy->layer(), RQ_Game_Physics::Wheels_Ignore);
        // The box sits on the car-space mesh, not on the copy's origin.
        eng::test::ExpectVec(box->center(), {0, 0.8f, 1.5f}, 1e-5f);
        eng::test::ExpectVec(box->size(), Vec3(1.4f, 1.0f, 0.04f) * 0.85f, 1e-5f);
        // A fallen part takes no more hits.
        part->Damage({}, part->first.pos, {}, 9000, Type::cdt_Mine);
        EXPECT_EQ(part->first.destroy_val, 0);

        // The distance check runs on its first frame, then every 301st.
        RQ_Race* race = racing ? c.world().CreateObject("Race")->AddComponent<RQ_Race>() : nullptr;
        RQ_Race::me = race;
        c.Step(1);
        RQ_Game_Camera::firstCamPos = copy->transform()->position() + Vec3(60, 0, 0);
        c.Step(299);
        ASSERT_NE(c.world().Find("Dettached Boot"), nullptr);
        c.Step(3);
        EXPECT_EQ(c.world().Find("Dettached Boot") == nullptr, !racing);
        RQ_Race::me = nullptr;

        // Repair brings the part back; the copy in the world is not touched.
        c.car->FixIt();
        EXPECT_TRUE(part->isOnCar);
        EXPECT_TRUE(part->object()->GetComponent<eng::MeshRenderer>()->enabled());
        RQ_Game_Camera::firstCamPos = {};
    }
}

TEST(CarDetail, ThePlayersBonnetFallsOffAsSoonAsOneHingeBreaks) {
    for (bool player : {false, true}) {
        SCOPED_TRACE(player);
        DamageCar c;
        RQ_CarDetail* part = MakePart(c);
        part->type = RQ_CarDetail::Type::Hood;
        if (player) {
            RQ_InputControl* in = RQ_InputControl::Create("UserInput [1]", RQ_InputControl::Type::User, c.car);
            in->cam = c.world().CreateObject("Camera Tr", in->transform())->AddComponent<RQ_Cam>();
        }
        c.Step(1);
        part->ForceDetachFirst();
        EXPECT_TRUE(part->isOnCar);
        c.Step(1);
        EXPECT_EQ(part->isOnCar, !player);
        EXPECT_EQ(c.world().Find("Dettached Hood") != nullptr, player);
    }
}

TEST(RQ_RotateOverPivot, TurnsATransformAboutAPointOfItsParentOnTopOfItsBoundPose) {
    eng::test::TestWorld tw;
    eng::SceneObject* car = tw.world().CreateObject("Car");
    car->transform()->SetPositionAndRotation({5, 0, 5}, Quat::Euler(0, 30, 0));
    eng::SceneObject* door = tw.world().CreateObject("Door", car->transform());
    door->transform()->SetLocalPosition({0, 0.1f, 0});
    RQ_RotateOverPivot rot;
    const Vec3 hinge(0.9f, 0.6f, 1.0f);
    rot.Init(door->transform(), car->transform(), hinge);
    rot.SetLocalRotation(Quat::Euler(0, -70, 0));
    eng::Transform* t = door->transform();
    // The point of the door that sat at the hinge is still there; the door turned by -70 degrees.
    eng::test::ExpectVec(t->localPosition() + t->localRotation() * (hinge - Vec3(0, 0.1f, 0)), hinge, 1e-5f);
    eng::test::ExpectQuat(t->localRotation(), Quat::Euler(0, -70, 0), 1e-5f);
    eng::test::ExpectQuat(rot.localRotation(), Quat::Euler(0, -70, 0), 1e-6f);
    // Turning back to none gives the bound pose.
    rot.SetLocalRotation(Quat());
    eng::test::ExpectVec(t->localPosition(), {0, 0.1f, 0}, 1e-6f);
    rot.Reset();
    rot.SetLocalRotation(Quat::Euler(0, 40, 0));  // bound to nothing: no effect
    eng::test::ExpectVec(t->localPosition(), {0, 0.1f, 0}, 1e-6f);
}
