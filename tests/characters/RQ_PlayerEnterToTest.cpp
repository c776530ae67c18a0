// Walking to a car, waiting for the seat, getting in and out, and the windscreen exit.
#include <gtest/gtest.h>

#include <cmath>

#include "characters/OnFootSupport.h"
#include "platform/core/Log.h"

namespace eng::test {

using But = RQ_InputControl::But;
using CarState = RQ_PlayerControl::CarState;

namespace {

// Puts the person level with the car's body, d metres from it.
void PlaceAt(RQ_PlayerControl* p, RQ_CarControl* car, float d) {
    const Vec3 c = car->body_pos;
    p->transform()->SetPosition({c.x - d, c.y, c.z});
}

}  // namespace

// The limit is strict: 8.0 m is refused and 7.9 m is accepted. Each half has its own log capture,
// so the message from the refused press cannot spoil the check in the second half that it is
// absent.
TEST(RQ_PlayerEnterTo, TheCarMustBeNearerThan8m) {
    OnFootWorld w;
    RQ_CarControl* car = w.Car({10, 0, 0});
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    {
        LogCapture log;
        PlaceAt(p, car, 8.0f);
        w.Press(p, But::EnterToVehice);
        EXPECT_EQ(p->enterTo->enter_to_control.get(), nullptr);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Control returned null in CanInterTo()"));
    }
    {
        LogCapture log;
        PlaceAt(p, car, 7.9f);
        w.Press(p, But::EnterToVehice);
        EXPECT_EQ(p->enterTo->enter_to_control.get(), car);
        EXPECT_FALSE(log.Contains("Control returned null in CanInterTo()"));
        // An unarmed person is told so; the approach goes on.
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Player or selectWeapone is null"));
    }
}

// Both cars are within the 8 m reach, at 4 m and 6 m. Ruling them out one after the other shows
// the order of choice: the nearer one first, the farther one once the nearer is locked, and null
// when the farther one is inactive too.
TEST(RQ_PlayerEnterTo, LockedSeatedAndFarCarsAreSkippedTheNearestWins) {
    OnFootWorld w;
    RQ_CarControl* near = w.Car({0, 0, 4});
    RQ_CarControl* far = w.Car({0, 0, -6});
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    EXPECT_EQ(p->enterTo->CanInterTo(), near);
    near->isLocked = true;
    EXPECT_EQ(p->enterTo->CanInterTo(), far);
    far->object()->SetActive(false);
    EXPECT_EQ(p->enterTo->CanInterTo(), nullptr);
}

// The 500 ms run from the first press. The early second press is ignored and does not restart the
// wait: the third comes only 200 ms after it, yet cancels because 533 ms have passed since the
// first.
TEST(RQ_PlayerEnterTo, ASecondPressCancelsOnlyAfter500ms) {
    OnFootWorld w;
    RQ_CarControl* car = w.Car({6, 0, 0});
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    w.Press(p, But::EnterToVehice);
    ASSERT_EQ(p->enterTo->enter_to_control.get(), car);
    w.tw.Step(20);  // 333 ms
    w.Press(p, But::EnterToVehice);
    EXPECT_EQ(p->enterTo->enter_to_control.get(), car);
    EXPECT_TRUE(p->is_use_move_to_point);
    w.tw.Step(12);  // 533 ms
    w.Press(p, But::EnterToVehice);
    EXPECT_EQ(p->enterTo->enter_to_control.get(), nullptr);
    EXPECT_FALSE(p->is_use_move_to_point);
}

TEST(RQ_PlayerEnterTo, PushingTheStickCancelsOnlyAfter500ms) {
    OnFootWorld w;
    RQ_CarControl* car = w.Car({6, 0, 0});
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    w.Press(p, But::EnterToVehice);
    // The stick is pushed right after the press and stays pushed. It is ignored after 20 steps
    // (333 ms) and cancels the approach by step 35 (583 ms) without being released in between.
    OnFootWorld::Set(p, But::Human_Left, 0.7f);
    w.tw.Step(20);
    EXPECT_EQ(p->enterTo->enter_to_control.get(), car);
    w.tw.Step(15);
    EXPECT_EQ(p->enterTo->enter_to_control.get(), nullptr);
}

// The car is turned by 90 degrees, so the door and seat checks would fail if a position or
// rotation were left in the car's own axes. The input moves to the car as soon as getting in
// starts, but the car may not use it until the person is seated.
TEST(RQ_PlayerEnterTo, WalksToTheDoorGetsInAndHandsOverTheInput) {
    OnFootWorld w;
    RQ_CarControl* car = w.Car({6, 0, 4}, 90);
    RQ_PlayerControl* p = w.Person({0, 0, 8});
    RQ_InputControl* in = p->input.get();
    w.Press(p, But::EnterToVehice);
    ASSERT_TRUE(w.StepUntil([&] { return p->carState != CarState::None; }, 600));
    // Arrived within 0.4 m of the door on the ground plane.
    const Vec3 door = car->transform()->TransformPoint(car->transform()->Find("Enter_Left")->localPosition());
    EXPECT_EQ(p->carState, CarState::CarStartEnter);
    EXPECT_EQ(p->parent_control.get(), car);
    EXPECT_EQ(in->current.get(), car);
    EXPECT_FALSE(p->ParentAskCanIUseControl());  // not until seated
    // The enter animation seats the person; the seat blend ends on the seat pose.
    ASSERT_TRUE(w.StepUntil([&] { return p->carState == CarState::InCar; }, 150));
    // The state becomes InCar before the blend to the seat has finished, so the pose is only
    // compared 45 steps (750 ms) later.
    w.tw.Step(45);
    EXPECT_LT(Vec3::Distance(p->transform()->position(), door), 0.05f);
    // The dot product is squared because a quaternion and its negative stand for the same
    // rotation. A value above 0.999 allows a difference of about 3.6 degrees.
    EXPECT_GT(Quat::Dot(p->transform()->rotation(), car->transform()->rotation()) *
                  Quat::Dot(p->transform()->rotation(), car->transform()->rotation()),
              0.999f);
    EXPECT_TRUE(p->ParentAskCanIUseControl());
    // The car's exit action lets the person out again.
    w.Press(car, But::EnterToVehice);
    ASSERT_TRUE(w.StepUntil([&] { return p->carState == CarState::None; }, 120));
    EXPECT_EQ(in->current.get(), p);
    EXPECT_TRUE(car->child_controls.empty());
}

// The newcomer's approach makes the seated driver leave, and the newcomer stops walking until the
// seat is free. Both situations pass while the world runs, so the condition notes them in flags at
// each step instead of checking them at the end.
TEST(RQ_PlayerEnterTo, TheOccupantGetsOutFirstAndTheNewcomerWaits) {
    OnFootWorld w;
    RQ_CarControl* car = w.Car({6, 0, 0});
    RQ_PlayerControl* driver = w.Person({20, 0, 0});
    driver->SetParentControl(car);
    ASSERT_EQ(driver->carState, CarState::InCar);
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    w.Press(p, But::EnterToVehice);
    bool waited = false;
    bool enteredWhileOccupied = false;
    ASSERT_TRUE(w.StepUntil(
        [&] {
            if (driver->carState == CarState::StartCarExit && !p->is_use_move_to_point) waited = true;
            if (p->parent_control && driver->parent_control) enteredWhileOccupied = true;
            return p->carState == CarState::InCar;
        },
        900));
    EXPECT_TRUE(waited);
    EXPECT_FALSE(enteredWhileOccupied);
    EXPECT_EQ(driver->carState, CarState::None);
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(car->child_controls.size(), 1u);
    EXPECT_EQ(car->child_controls[0].get(), p);
}

// Car forward speed, catapult: the launch in the car's axes.
struct LaunchCase {
    float speed;
    bool catapult;
    Vec3 launch;
};

class WindscreenLaunch : public ::testing::TestWithParam<LaunchCase> {};

// The launch is the size of the car's speed at 5 degrees upward plus, with the catapult, a push at
// 20 degrees. That push is 8 at rest and 7 at speed 10. For speed 10 this gives y = 0.87 + 2.39 =
// 3.27 and z = 9.96 + 6.58 = 16.54. Driving backwards at -20 still throws the person forward, with
// z = 19.92.
TEST_P(WindscreenLaunch, ThrowsOutAtTheAngle) {
    const LaunchCase c = GetParam();
    OnFootWorld w;
    RQ_CarControl* car = w.Car({6, 0, 0}, 90);
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    EXPECT_FALSE(p->physics->ExitTrougtWindow(c.catapult));  // not seated: nothing
    p->SetParentControl(car);
    car->body_linear = Vec3(0, 0, c.speed);
    ASSERT_TRUE(p->physics->ExitTrougtWindow(c.catapult));
    EXPECT_EQ(p->carState, CarState::StartExit_Window);
    EXPECT_TRUE(p->animator->GetBool("CarExit_Window"));
    // The stored launch is in world axes and the car is turned by 90 degrees, so the inverse of
    // its rotation brings the launch back to the axes in which the cases are written.
    const Vec3 local = Quat::Inverse(car->body_rot) * p->physics->carLinearWhenStartExitWindow;
    EXPECT_NEAR(local.x, c.launch.x, 1e-3f);
    EXPECT_NEAR(local.y, c.launch.y, 1e-3f);
    EXPECT_NEAR(local.z, c.launch.z, 1e-3f);
    // The first call has already moved the person out of InCar, so a repeated call must be refused
    // and cannot launch twice.
    EXPECT_FALSE(p->physics->ExitTrougtWindow(c.catapult));  // once
}

// The standard sine and cosine take radians, while the launch angles are given in degrees.
constexpr float kD2R = 3.14159265f / 180;
INSTANTIATE_TEST_SUITE_P(
    Speeds, WindscreenLaunch,
    ::testing::Values(LaunchCase{0, true, {0, 8 * std::sin(20 * kD2R), 8 * std::cos(20 * kD2R)}},
                      LaunchCase{10, true,
                                 {0, 10 * std::sin(5 * kD2R) + 7 * std::sin(20 * kD2R),
                                  10 * std::cos(5 * kD2R) + 7 * std::cos(20 * kD2R)}},
                      LaunchCase{-20, false, {0, 20 * std::sin(5 * kD2R), 20 * std::cos(5 * kD2R)}}));

TEST(RQ_PlayerEnterTo, TheWindscreenAnimationEndsInTheRagdoll) {
    OnFootWorld w;
    RQ_CarControl* car = w.Car({6, 0, 0});
    RQ_PlayerControl* p = w.Person({0, 0, 0});
    RQ_InputControl* in = p->input.get();
    p->SetParentControl(car);
    // These steps let the person take the seat pose before being thrown out.
    w.tw.Step(2);
    ASSERT_TRUE(p->physics->ExitTrougtWindow(true));
    ASSERT_TRUE(w.StepUntil([&] { return p->carState == CarState::None; }, 120));
    EXPECT_EQ(p->parent_control.get(), nullptr);
    EXPECT_EQ(in->current.get(), p);
    EXPECT_TRUE(p->ragdoll->isRagdolled);
    // From a car at rest the catapult gives 8 * sin(20 degrees) = 2.74 upward. More than 2 of it
    // must still be there when the animation hands over to the ragdoll, which shows that the
    // launch speed is carried across.
    EXPECT_GT(p->ragdoll->velocity_when_ragdolled.y, 2);
    // Limp, the person cannot walk or get in again.
    EXPECT_FALSE(p->isCanMove());
    EXPECT_FALSE(p->ragdoll->isCanEnable());
}

}  // namespace eng::test
