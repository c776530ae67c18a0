// The city's parked "Player Car" as player 1 finds it: it stands where the city put it, along its
// street, and with player 1 seated and only the throttle key held it runs straight down the street.
#include <gtest/gtest.h>

#include <cmath>

#include "scenarios/OnFootSceneSupport.h"

namespace eng::test {
namespace {

using But = RQ_InputControl::But;
using CarState = RQ_PlayerControl::CarState;

TEST(CityPlayerCar, StandsAsParkedAndRunsStraightOnTheThrottleKeyAlone) {
    OnFootScene s("City");
    s.StopTraffic();
    RQ_CarControl* car = s.Car("Player Car");
    ASSERT_NE(car, nullptr);
    // Parked facing north (+z) along its street.
    const Vec3 parked = car->transform()->position();
    const Vec3 door = car->transform()->TransformPoint(car->transform()->Find("Enter_Left")->localPosition());
    RQ_PlayerControl* p = s.Player(door + Vec3(0, 0, -20) - Vec3(0, door.y, 0));
    ASSERT_NE(p, nullptr);
    s.Key(But::Human_Up, true);
    ASSERT_TRUE(s.StepUntil([&] { return FlatDistance(p->transform()->position(), car->body_pos) < 7; }, 60 * 20));
    s.Key(But::Human_Up, false);
    s.Tap(But::EnterToVehice);
    ASSERT_TRUE(s.StepUntil([&] { return p->carState == CarState::InCar; }, 60 * 10));
    s.tw.Step(30);

    // Settled on its springs and sat in, it is still where it was parked and points up the street.
    const Vec3 start = car->body_pos;
    EXPECT_LT(FlatDistance(start, parked), 0.05f);
    const Vec3 f = car->transform()->forward();
    EXPECT_LT(std::fabs(std::atan2(f.x, f.z)) * 57.29578f, 0.1f) << "degrees off the street";

    s.Key(But::Car_Gaz, true);
    ASSERT_TRUE(s.StepUntil([&] { return car->body_pos.z - start.z > 200; }, 60 * 30));
    s.Key(But::Car_Gaz, false);
    EXPECT_LT(std::fabs(car->body_pos.x - start.x), 0.5f) << "metres sideways over 200 m";
}

}  // namespace
}  // namespace eng::test
