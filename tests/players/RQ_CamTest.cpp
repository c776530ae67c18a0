// The camera rig on a control that moves: vertical lag, auto-yaw, pitch limits, obstacle pull-in,
// blends, slot building and slot cycling.
#include <gtest/gtest.h>

#include <cmath>

#include "library/RQ_Zelqa_Time.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/mesh/MeshGen.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "players/RQ_Cam.h"
#include "players/RQ_CamFirstPerson.h"
#include "players/RQ_InputControl.h"
#include "support/CamTestControl.h"
#include "support/TestWorld.h"
#include "vehicles/RQ_CarControl.h"

using eng::Quat;
using eng::Vec3;
using Type = RQ_Cam::Type;

// Builds the object chain the rig expects: an input object, a holder below it that carries the
// rig, and a camera below the holder. Tests give the rig a target through Drive or FromObject,
// advance the world in steps, and read either the rig's own fields or the pose of the holder,
// which is the camera's parent.
class CamRig : public ::testing::Test {
protected:
    eng::test::TestWorld tw;
    std::unique_ptr<eng::PhysicsModule> physics;
    RQ_InputControl* input = nullptr;
    RQ_Cam* rig = nullptr;
    eng::Camera* cam = nullptr;
    eng::test::CamTestControl* control = nullptr;

    void SetUp() override {
        physics = std::make_unique<eng::PhysicsModule>(tw.engine().config());
        // The engine is handed a bare pointer while the fixture keeps ownership, so the module has
        // to be removed from the engine before it is destroyed.
        tw.engine().AddModule(physics.get());
        eng::World& w = tw.world();
        eng::SceneObject* inObj = w.CreateObject("UserInput [1]");
        input = inObj->AddComponent<RQ_InputControl>();
        eng::SceneObject* holder = w.CreateObject("Camera Tr", inObj->transform());
        eng::SceneObject* camObj = w.CreateObject("PlayerCamera", holder->transform());
        cam = camObj->AddComponent<eng::Camera>();
        input->viewCamera = cam;
        input->type = RQ_InputControl::Type::User;
        // The holder is already a child of the input object when the rig is added. The fixture
        // sets input->cam but never rig->input, which the rig has to find by itself.
        rig = holder->AddComponent<RQ_Cam>();
        input->cam = rig;
    }
    // The order matters: the module leaves the engine first, then the input object goes with the
    // holder and camera below it, and only then is the physics module freed.
    void TearDown() override {
        tw.engine().RemoveModule(physics.get());
        tw.world().DestroyImmediate(tw.world().Find("UserInput [1]"));
        physics.reset();
    }
    eng::test::CamTestControl* MakeControl(Vec3 pos, const char* name = "Body") {
        eng::SceneObject* o = tw.world().CreateObject(name);
        o->transform()->SetPosition(pos);
        return o->AddComponent<eng::test::CamTestControl>();
    }
    // Goes through the input's SetCurrent, the path by which a new control reaches the rig, so
    // hand-over blends and slot rebuilding are exercised as well.
    void Drive(eng::test::CamTestControl* c) {
        control = c;
        input->SetCurrent(c);
    }
    // Steps until the game clock has passed ms (auto-yaw waits 2000 ms after the last look input).
    void StepUntil(float ms) {
        while (RQ_Zelqa_Time::Game() < ms) tw.Step(1);
    }
    // Maps angles above 180 to negative ones, for example 350 to -10, so that a yaw swinging
    // around 0 can be compared with 0 directly.
    float Yaw() {
        float y = rig->root_node.GetRot().EulerAngles().y;
        return y > 180 ? y - 360 : y;
    }
};

TEST_F(CamRig, FindsItsInputAndAddsTheFirstPersonViewSwitchedOff) {
    EXPECT_EQ(rig->input.get(), input);
    ASSERT_NE(rig->FirstPerson.get(), nullptr);
    EXPECT_FALSE(rig->FirstPerson->enabled());
    EXPECT_EQ(rig->FirstPerson->object(), rig->object());
    EXPECT_FALSE(rig->isFirstPerson());
}

TEST_F(CamRig, VerticalLagFollowsAQuarterOfTheRemainingHeightPerStep) {
    Drive(MakeControl({0, 0, 0}));
    tw.Step(1);
    EXPECT_NEAR(rig->last_pos.y, 0, 1e-5f);
    control->transform()->SetPosition({3, 4, 5});
    tw.Step(1);
    // x and z follow at once, y a quarter of the way: 1, then 1.75, then 2.3125.
    EXPECT_NEAR(rig->last_pos.x, 3, 1e-5f);
    EXPECT_NEAR(rig->last_pos.z, 5, 1e-5f);
    EXPECT_NEAR(rig->last_pos.y, 1, 1e-4f);
    // The lagged height rose from 0 to 1 while speed_vec.y is -1: the vector's sign is opposite to
    // the movement.
    EXPECT_NEAR(rig->speed_vec.y, -1, 1e-4f);
    tw.Step(1);
    EXPECT_NEAR(rig->last_pos.y, 1.75f, 1e-4f);
    tw.Step(1);
    EXPECT_NEAR(rig->last_pos.y, 2.3125f, 1e-4f);
    // The holder follows the rig: the slot sits above and behind the lagged target.
    eng::Vec3 holder = cam->transform()->parent()->position();
    EXPECT_NEAR(holder.x, 3, 1e-3f);
    // The target is at z = 5 and faces +z, so a camera behind it has a smaller z.
    EXPECT_LT(holder.z, 5);
}

TEST_F(CamRig, StandingStillKeepsTheYawDrivingSwingsBehind) {
    Drive(MakeControl({0, 0, 0}));
    // Gets past the 2000 ms wait first; otherwise the unchanged yaw below could be due to that
    // wait and not to the missing movement.
    StepUntil(2100);
    rig->ResetRotation(Quat::Euler(0, 90, 0));
    tw.Step(30);
    EXPECT_NEAR(Yaw(), 90, 1e-3f) << "no auto-yaw below 0.01 m per step";
    // A step is 1/60 s, so 12 m/s gives the 0.2 m, well above the 0.01 m threshold. The 120 steps
    // below give the swing two seconds to finish.
    control->velocity = {0, 0, 12};  // 0.2 m per step along +z, the body faces +z
    tw.Step(120);
    EXPECT_NEAR(Yaw(), 0, 2) << "the camera swings behind the moving body";
}

TEST_F(CamRig, NoAutoYawWithinASecondOfAStrongLook) {
    Drive(MakeControl({0, 0, 0}));
    StepUntil(2100);
    rig->ResetRotation(Quat::Euler(0, 90, 0));
    control->velocity = {0, 0, 12};
    rig->turn(3, 0);  // 15 after the rig's gain: strong
    float touched = rig->last_time_touch;
    EXPECT_GT(touched, 2000);
    float yawAfterLook = 0;
    // Ends at 900 ms so that the last step, which may overshoot by one frame, still falls inside
    // the one-second pause.
    while (RQ_Zelqa_Time::Game() < touched + 900) {
        tw.Step(1);
        yawAfterLook = Yaw();
    }
    // Only the look speed turned it (0.075 deg per step decaying by 0.9): no swing toward 0.
    EXPECT_GT(yawAfterLook, 90);
    while (RQ_Zelqa_Time::Game() < touched + 2500) tw.Step(1);
    // Once the pause is over the swing resumes; by 2500 ms it must have covered at least 30 of the
    // 90 degrees.
    EXPECT_LT(Yaw(), 60);
}

TEST_F(CamRig, PitchStaysWithin38Degrees) {
    Drive(MakeControl({0, 0, 0}));
    // The second pass starts from the upper limit, so it also covers the full travel from 38 to
    // -38. The bound is checked after every step because an overshoot corrected later would not
    // show in the final value.
    for (float p : {1000.0f, -1000.0f}) {
        for (int i = 0; i < 10; ++i) {
            rig->turn(0, p);
            tw.Step(1);
            EXPECT_LE(std::fabs(rig->last_pitch), 38.0f + 1e-4f);
        }
        EXPECT_NEAR(rig->last_pitch, p > 0 ? 38 : -38, 1e-3f);
        EXPECT_NEAR(rig->pitch(), p > 0 ? 38 : -38, 0.01f);
    }
}

TEST_F(CamRig, AWallBetweenBodyAndCameraPullsInFastAndReleasesSlowly) {
    // Slot 6 m behind and 1 m up, no pitch; the chase shifts it 0.6 m back (field of view 60 with
    // no speed term): the camera sits at z = -6.6. A wall face at z = -2.9 is 3.7 m in front of it.
    Drive(MakeControl({0, 0, 0}));
    eng::SceneObject* wall = tw.world().CreateObject("Wall");
    wall->transform()->SetPosition({0, 1, -3});
    // The box is 0.2 thick and centred at z = -3, which puts the face towards the body at -2.9.
    wall->AddComponent<eng::BoxCollider>()->SetSize({10, 10, 0.2f});
    tw.Step(1);
    const float V = 3.7f;
    // Each step pulls in by 0.07 plus a fifth of the remaining distance: 0.07 + 0.74 = 0.81, then
    // 0.81 + 0.07 + 2.89 x 0.2 = 1.458. The fixed part would carry the offset past the wall
    // distance in the end, so it has to be held at V.
    float r1 = 0.07f + V * 0.2f;
    EXPECT_NEAR(rig->rayCastOffset, r1, 1e-3f);
    tw.Step(1);
    float r2 = r1 + 0.07f + (V - r1) * 0.2f;
    EXPECT_NEAR(rig->rayCastOffset, r2, 1e-3f);
    tw.Step(60);
    EXPECT_NEAR(rig->rayCastOffset, V, 1e-3f);
    EXPECT_NEAR(cam->transform()->parent()->position().z, -6.6f + V, 1e-2f);

    tw.world().DestroyImmediate(wall);
    tw.Step(1);
    // Release uses the same fixed part but only a twentieth of the offset: 3.7 - (0.07 + 0.185) =
    // 3.445. The fixed part is what lets the offset reach 0 in a finite number of steps.
    float back = V - (0.07f + V * 0.05f);
    EXPECT_NEAR(rig->rayCastOffset, back, 1e-3f);
    tw.Step(200);
    EXPECT_NEAR(rig->rayCastOffset, 0, 1e-5f);
}

// Dividing the elapsed time by a zero length would give NaN and spread into the holder's position.
// With no length the camera must sit at its normal chase distance after the next step.
TEST_F(CamRig, ABlendOfLengthZeroIsNoBlend) {
    Drive(MakeControl({0, 0, 0}));
    tw.Step(2);
    rig->ApplyBlend(0, true, true);
    tw.Step(1);
    Vec3 p = cam->transform()->parent()->position();
    EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z));
    EXPECT_FLOAT_EQ(rig->blend.time, 0);
    EXPECT_NEAR(p.z, -6.6f, 1e-3f);
}

TEST_F(CamRig, HandOverBlendsFromTheLastPose) {
    Drive(MakeControl({0, 0, 0}, "A"));
    // Lets the rig settle on A first, so there is a last pose for the blend to start from.
    tw.Step(3);
    Vec3 before = cam->transform()->parent()->position();
    Drive(MakeControl({50, 0, 0}, "B"));
    EXPECT_FLOAT_EQ(rig->blend_time, 1200);
    tw.Step(1);
    Vec3 during = cam->transform()->parent()->position();
    EXPECT_LT(during.x, 10) << "starts near the old pose";
    EXPECT_GT(during.x, before.x);
    // 80 steps are about 1333 ms, longer than the 1200 ms blend, so the holder must have arrived
    // at B.
    tw.Step(80);
    EXPECT_NEAR(cam->transform()->parent()->position().x, 50, 1e-2f);
}

TEST_F(CamRig, SlotsOfABodyWithAuthoredCamerasAndCycling) {
    eng::test::CamTestControl* c = MakeControl({0, 0, 0}, "Van");
    eng::SceneObject* hood = tw.world().CreateObject("Cam_Hood", c->transform());
    hood->transform()->SetLocalPosition({0, 1.2f, 0.5f});
    hood->AddComponent<eng::Camera>()->fieldOfView = 70;
    // The lower-case name still collides with Cam_BackLow, so slot names are matched without
    // regard to case. The body already supplies that slot, so this camera is logged and left out.
    eng::SceneObject* refused = tw.world().CreateObject("cam_backlow", c->transform());
    refused->AddComponent<eng::Camera>();
    // Capture has to start before Drive, since the message is written while the slots are being
    // built.
    eng::LogCapture log;
    Drive(c);
    EXPECT_TRUE(log.Contains("obj Van exists cam slot: Cam_BackLow"));
    EXPECT_FALSE(hood->GetComponent<eng::Camera>()->enabled()) << "authored cameras never render";
    ASSERT_EQ(rig->slots.size(), 3u);  // the body's chase slot, the hood, first person
    EXPECT_EQ(rig->cur_slot->type, Type::Cam_BackLow);
    auto hoodSlot = rig->slots[1];
    EXPECT_EQ(hoodSlot->type, Type::Cam_Hood);
    EXPECT_TRUE(hoodSlot->is_statik);
    EXPECT_FLOAT_EQ(hoodSlot->fovy, 70);
    EXPECT_NEAR(hoodSlot->pos.y, 1.2f, 1e-5f);

    // Cycling follows the order of the slot list and wraps from the last slot to the first.
    const Type cycle[] = {Type::Cam_Hood, Type::Cam_FirstPerson, Type::Cam_BackLow, Type::Cam_Hood};
    for (Type t : cycle) {
        rig->NextSlot();
        EXPECT_EQ(rig->cur_slot->type, t);
        EXPECT_EQ(rig->isFirstPerson(), t == Type::Cam_FirstPerson);
    }
    // A fixed slot rides on the body.
    tw.Step(1);
    Vec3 p = cam->transform()->parent()->position();
    EXPECT_NEAR(p.y, 1.2f, 1e-3f);
    EXPECT_NEAR(p.z, 0.5f, 1e-3f);
    EXPECT_TRUE(rig->IsStatikCurSlot());

    // First person holds the holder where it was and survives a hand-over.
    rig->NextSlot();
    ASSERT_TRUE(rig->isFirstPerson());
    tw.Step(5);
    EXPECT_NEAR(cam->transform()->parent()->position().z, 0.5f, 1e-3f);
    // The new body has its own slots, yet the current type is carried over, so first person stays
    // selected and the view does not fall back to the chase slot.
    Drive(MakeControl({10, 0, 0}, "Other"));
    EXPECT_TRUE(rig->isFirstPerson());
    EXPECT_EQ(rig->cur_slot->type, Type::Cam_FirstPerson);
}

TEST_F(CamRig, CarChaseSlotsFromItsColliderBoundsAndTheFullCycle) {
    eng::SceneObject* o = tw.world().CreateObject("Car");
    eng::SceneObject* body = tw.world().CreateObject("Body", o->transform());
    // With no offset between body and car, the collider's local bounds can be read as positions in
    // the car's own frame.
    body->transform()->SetLocalPosition({0, 0, 0});
    eng::MeshCollider* mc = body->AddComponent<eng::MeshCollider>();
    auto mesh = eng::MeshGen::Box({2, 1, 4});
    mc->SetMesh(mesh);
    eng::SceneObject* hood = tw.world().CreateObject("Cam_Hood", o->transform());
    hood->AddComponent<eng::Camera>();
    RQ_CarControl* car = o->AddComponent<RQ_CarControl>();
    // The slots are derived from the child cameras and collider, so this call comes after all of
    // them exist.
    rig->FromObject(car);

    eng::Bounds b = mc->localBounds();
    float top = b.center.y + b.extents.y;
    // Height is 0.7 above the roof; depth is the rear edge times 1.6, moved back by the roof
    // height. With bounds centred on 0 and extents (1, 0.5, 2) that gives top = 0.5 and low = (0,
    // 1.2, -3.7). The high slot scales both by 1.2, to 1.44 and -4.44.
    Vec3 low(0, top + 0.7f, (b.center.z - b.extents.z) * 1.6f - top);
    std::shared_ptr<RQ_Cam::Slot> lowSlot, hiSlot;
    for (auto& s : rig->slots) {
        if (s->type == Type::Cam_BackLow) lowSlot = s;
        if (s->type == Type::Cam_BackHi) hiSlot = s;
    }
    ASSERT_TRUE(lowSlot && hiSlot);
    EXPECT_NEAR(lowSlot->pos.y, low.y, 1e-4f);
    EXPECT_NEAR(lowSlot->pos.z, low.z, 1e-4f);
    EXPECT_NEAR(hiSlot->pos.z, low.z * 1.2f, 1e-4f);
    EXPECT_NEAR(hiSlot->pos.y, low.y * 1.2f, 1e-4f);
    EXPECT_FLOAT_EQ(lowSlot->fovy, 45);
    EXPECT_FLOAT_EQ(hiSlot->fovy, 50);
    EXPECT_FALSE(lowSlot->is_statik);
    EXPECT_EQ(rig->cur_slot, lowSlot);

    // BackLow -> Hood -> FirstPerson -> BackHi -> BackLow.
    const Type cycle[] = {Type::Cam_Hood, Type::Cam_FirstPerson, Type::Cam_BackHi, Type::Cam_BackLow};
    for (Type t : cycle) {
        rig->NextSlot();
        EXPECT_EQ(rig->cur_slot->type, t);
    }
}

TEST_F(CamRig, JoltGrowsWithDiminishingStepsAndDecays) {
    Drive(MakeControl({0, 0, 0}));
    rig->SetJolt(10);
    EXPECT_NEAR(rig->jolt, 0.5f, 1e-6f);
    rig->SetJolt(10);
    // The second jolt adds slightly less than the first: 0.5 x 0.995 = 0.4975, for a total of
    // 0.9975. One step then keeps nine tenths, 0.89775, and the random shake stays within that
    // amount.
    EXPECT_NEAR(rig->jolt, 0.5f + 0.5f * (1 - 0.005f), 1e-6f);
    float j = rig->jolt;
    tw.Step(1);
    EXPECT_NEAR(rig->jolt, j * 0.9f, 1e-6f);
    EXPECT_LE(std::fabs(rig->jolt_random.x), rig->jolt);
}

TEST_F(CamRig, CarSpeedWidensTheFieldOfViewQuicklyAndNarrowsItSlowly) {
    eng::SceneObject* o = tw.world().CreateObject("Car");
    eng::MeshCollider* mc = o->AddComponent<eng::MeshCollider>();
    mc->SetMesh(eng::MeshGen::Box({2, 1, 4}));
    RQ_CarControl* car = o->AddComponent<RQ_CarControl>();
    rig->FromObject(car);
    ASSERT_EQ(rig->cur_slot->type, Type::Cam_BackLow);
    EXPECT_FLOAT_EQ(rig->cam_fov_y, 60);
    // Speed term 0.8 x 50 = 40 below 60: falls by 0.9 x 20 x 0.03 + 0.1 per step.
    car->body_linear = {0, 0, 50};
    // Apply is called directly rather than by stepping the world, so each check sees exactly one
    // update for the speed set just before. Here the change is 20 x 0.9 x 0.03 + 0.1 = 0.64, which
    // leaves 59.36.
    rig->Apply({0, 0, 0}, Quat::Identity(), car, false);
    EXPECT_NEAR(rig->cam_fov_y, 60 - (20 * 0.9f * 0.03f + 0.1f), 1e-4f);
    // The slot's own 45 degrees is added to the speed-driven part, about 104.36 here, and the last
    // check shows that this sum is what the camera receives.
    EXPECT_NEAR(rig->use_fovy, 45 + rig->cam_fov_y, 1e-4f);
    // 0.8 x 100 = 80 above: rises by 0.9 of the gap.
    float f = rig->cam_fov_y;
    car->body_linear = {0, 0, 100};
    rig->Apply({0, 0, 0}, Quat::Identity(), car, false);
    // The gap is 80 - 59.36 = 20.64, so one update climbs to about 77.94, against 0.64 for a
    // similar gap on the way down.
    EXPECT_NEAR(rig->cam_fov_y, f + (80 - f) * 0.9f, 1e-3f);
    EXPECT_NEAR(cam->fieldOfView, rig->use_fovy, 1e-3f);
}
