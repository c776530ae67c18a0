#include <gtest/gtest.h>

#include "platform/input/InputState.h"

using namespace eng;

TEST(InputState, KeyEdgesLastOneFrame) {
    InputState s;
    s.NewFrame();
    s.KeyEvent(KeyCode::Space, true);
    EXPECT_TRUE(s.GetKey(KeyCode::Space));
    EXPECT_TRUE(s.GetKeyDown(KeyCode::Space));
    EXPECT_FALSE(s.GetKeyUp(KeyCode::Space));
    EXPECT_TRUE(s.AnyKeyDown());
    s.KeyEvent(KeyCode::Space, true);  // a repeated down is no new press
    s.NewFrame();
    EXPECT_TRUE(s.GetKey(KeyCode::Space));
    EXPECT_FALSE(s.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(s.AnyKey());
    EXPECT_FALSE(s.AnyKeyDown());
    s.KeyEvent(KeyCode::Space, false);
    EXPECT_FALSE(s.GetKey(KeyCode::Space));
    EXPECT_TRUE(s.GetKeyUp(KeyCode::Space));
    s.NewFrame();
    EXPECT_FALSE(s.GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(s.AnyKey());
    // A press and release inside one frame shows both edges in that frame.
    s.KeyEvent(KeyCode::A, true);
    s.KeyEvent(KeyCode::A, false);
    EXPECT_TRUE(s.GetKeyDown(KeyCode::A));
    EXPECT_TRUE(s.GetKeyUp(KeyCode::A));
    EXPECT_FALSE(s.GetKey(KeyCode::A));
    // Out-of-range codes are ignored.
    s.KeyEvent(-3, true);
    s.KeyEvent(KeyCodes::kCount, true);
    EXPECT_FALSE(s.GetKey(-3));
    EXPECT_FALSE(s.GetKey(KeyCodes::kCount));
}

TEST(InputState, MouseAxesFollowThisFramesMotion) {
    InputState s;
    s.MouseMoveTo({100, 100});
    s.NewFrame();
    s.MouseMoveTo({110, 130});
    s.MouseMoveTo({120, 140});
    s.MouseScroll(2);
    EXPECT_EQ(s.MousePosition(), Vec2(120, 140));
    EXPECT_FLOAT_EQ(s.Axis("Mouse X"), 2.0f);  // 20 px x 0.1
    EXPECT_FLOAT_EQ(s.Axis("Mouse Y"), 4.0f);  // up is positive
    EXPECT_FLOAT_EQ(s.Axis("Mouse ScrollWheel"), 0.2f);
    s.NewFrame();
    EXPECT_EQ(s.Axis("Mouse X"), 0.0f);
    EXPECT_EQ(s.Axis("Mouse ScrollWheel"), 0.0f);
    EXPECT_EQ(s.MousePosition(), Vec2(120, 140));
    bool known = true;
    EXPECT_EQ(s.Axis("Horizontal", &known), 0.0f);
    EXPECT_FALSE(known);
}

TEST(InputState, TouchPhasesOrderAndRetirement) {
    InputState s;
    s.NewFrame();
    s.TouchEvent(0, TouchPhase::Began, {10, 10}, 0.0);
    s.TouchEvent(1, TouchPhase::Began, {200, 10}, 0.0);
    s.TouchEvent(2, TouchPhase::Began, {400, 10}, 0.0);
    ASSERT_EQ(s.TouchCount(), 3);
    EXPECT_EQ(s.GetTouch(0).phase, TouchPhase::Began);
    s.NewFrame();
    s.TouchEvent(0, TouchPhase::Moved, {15, 12}, 0.02);
    s.TouchEvent(1, TouchPhase::Ended, {200, 10}, 0.02);
    s.TouchEvent(2, TouchPhase::Cancelled, {400, 10}, 0.02);
    EXPECT_EQ(s.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(s.GetTouch(0).deltaPosition, Vec2(5, 2));
    EXPECT_EQ(s.GetTouch(1).phase, TouchPhase::Ended);
    EXPECT_EQ(s.GetTouch(2).phase, TouchPhase::Cancelled);
    s.TouchEvent(3, TouchPhase::Began, {600, 10}, 0.02);
    s.NewFrame();
    // Ended and cancelled touches are gone; the others keep their order and stand still.
    ASSERT_EQ(s.TouchCount(), 2);
    EXPECT_EQ(s.GetTouch(0).fingerId, 0);
    EXPECT_EQ(s.GetTouch(1).fingerId, 3);
    EXPECT_EQ(s.GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(s.GetTouch(0).deltaPosition, Vec2(0, 0));
    EXPECT_THROW(s.GetTouch(2), std::out_of_range);
    // Events of fingers never seen are dropped.
    s.TouchEvent(9, TouchPhase::Moved, {1, 1}, 0.05);
    EXPECT_EQ(s.TouchCount(), 2);
}

TEST(InputState, TouchThatBeginsAndEndsInOneFrameShowsBothPhases) {
    InputState s;
    s.NewFrame();
    s.TouchEvent(0, TouchPhase::Began, {10, 10}, 0.0);
    s.TouchEvent(0, TouchPhase::Ended, {12, 10}, 0.001);
    ASSERT_EQ(s.TouchCount(), 1);
    EXPECT_EQ(s.GetTouch(0).phase, TouchPhase::Began);
    s.NewFrame();
    ASSERT_EQ(s.TouchCount(), 1);
    EXPECT_EQ(s.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(s.GetTouch(0).position, Vec2(12, 10));
    s.NewFrame();
    EXPECT_EQ(s.TouchCount(), 0);
}

TEST(InputState, TapCountsNearInTimeAndPlace) {
    InputState s;
    auto tap = [&](Vec2 p, double t) {
        s.NewFrame();
        s.TouchEvent(0, TouchPhase::Began, p, t);
        int count = s.GetTouch(s.TouchCount() - 1).tapCount;
        s.NewFrame();
        s.TouchEvent(0, TouchPhase::Ended, p, t + 0.05);
        return count;
    };
    EXPECT_EQ(tap({100, 100}, 0.0), 1);
    EXPECT_EQ(tap({110, 110}, 0.30), 2);   // 250 ms after the last end, 14 px away
    EXPECT_EQ(tap({100, 145}, 0.60), 3);   // 250 ms, 36 px
    EXPECT_EQ(tap({100, 190}, 0.90), 1);   // 45 px away: a new series
    EXPECT_EQ(tap({100, 190}, 1.30), 1);   // 350 ms later: a new series
    EXPECT_EQ(tap({100, 190}, 1.64), 2);   // 290 ms: still counts
    // A cancelled touch ends no tap series of its own.
    s.NewFrame();
    s.TouchEvent(1, TouchPhase::Began, {100, 190}, 1.70);
    EXPECT_EQ(s.GetTouch(0).tapCount, 3);
    s.NewFrame();
    s.TouchEvent(1, TouchPhase::Cancelled, {100, 190}, 1.72);
    s.NewFrame();
    s.TouchEvent(1, TouchPhase::Began, {100, 190}, 1.80);
    EXPECT_EQ(s.GetTouch(0).tapCount, 3);  // still counted from the tap that ended at 1.69
}

TEST(InputState, PadsKeepTheirPositionsAndButtons) {
    InputState s;
    EXPECT_EQ(s.PadAttach("Pad"), 0);
    EXPECT_EQ(s.PadAttach("Pad"), 1);  // identical pads are listed twice
    EXPECT_EQ(s.PadNames(), (std::vector<std::string>{"Pad", "Pad"}));
    s.NewFrame();
    s.PadButton(1, 3, true);
    s.PadAxis(1, 2, 0.5f);
    s.PadAxis(1, 9, 3.0f);
    EXPECT_TRUE(s.GetKey(373));  // Joystick2Button3
    EXPECT_TRUE(s.GetKeyDown(373));
    EXPECT_TRUE(s.GetKey(333));  // JoystickButton3: any pad
    EXPECT_FALSE(s.GetKey(353));
    EXPECT_FLOAT_EQ(s.Axis("J2_Axis_3"), 0.5f);
    EXPECT_FLOAT_EQ(s.Axis("J2_Axis_10"), 1.0f);  // clamped
    EXPECT_EQ(s.Axis("J1_Axis_3"), 0.0f);
    bool known = false;
    EXPECT_EQ(s.Axis("J8_Axis_1", &known), 0.0f);
    EXPECT_TRUE(known);  // defined for every pad position, attached or not
    for (const char* bad : {"J0_Axis_1", "J9_Axis_1", "J1_Axis_11", "J1_Axis_0", "J_Axis_1", "J1_Axis_"}) {
        s.Axis(bad, &known);
        EXPECT_FALSE(known) << bad;
    }
    // Pad 0 also holds button 3: the any-pad code stays held until both let go.
    s.PadButton(0, 3, true);
    s.NewFrame();
    s.PadButton(1, 3, false);
    EXPECT_TRUE(s.GetKey(333));
    EXPECT_FALSE(s.GetKeyUp(333));
    s.NewFrame();
    // Detaching a pad releases what it held and frees its position; the other keeps its own.
    s.PadDetach(0);
    EXPECT_TRUE(s.GetKeyUp(353));
    EXPECT_TRUE(s.GetKeyUp(333));
    EXPECT_EQ(s.PadNames(), (std::vector<std::string>{"", "Pad"}));
    EXPECT_FLOAT_EQ(s.Axis("J2_Axis_3"), 0.5f);
    EXPECT_EQ(s.PadAttach("Other"), 0);
    EXPECT_EQ(s.PadNames(), (std::vector<std::string>{"Other", "Pad"}));
    EXPECT_FALSE(s.GetKey(353));
    s.PadDetach(1);
    EXPECT_EQ(s.PadNames(), (std::vector<std::string>{"Other"}));
    // Out-of-range pads and buttons are ignored.
    s.PadButton(5, 0, true);
    s.PadButton(0, 20, true);
    EXPECT_FALSE(s.AnyKey());
}

TEST(InputState, AllPadPositionsTakenRefusesMore) {
    InputState s;
    for (int i = 0; i < KeyCodes::kMaxPads; ++i) EXPECT_EQ(s.PadAttach("P" + std::to_string(i)), i);
    EXPECT_EQ(s.PadAttach("one too many"), -1);
    EXPECT_EQ(s.PadNames().size(), size_t(KeyCodes::kMaxPads));
}
