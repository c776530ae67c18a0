// The action slots, their default keys and pad buttons, and the logical pad buttons.
#include <gtest/gtest.h>

#include "frame/RQ_Game_Enum.h"
#include "platform/input/KeyCodes.h"
#include "players/RQ_InputControl.h"

namespace {

using But = RQ_InputControl::But;
using J = RQ_JoyStick::But;

// Compares each slot's default key by printed name, so a failure shows which slot and key
// disagree. The marker slots VehicleBegin, HumanBegin and Count must give None and Unknown like
// the Unknown slot. Vehicle and on-foot slots may share an input: W serves both Car_Gaz and
// Human_Up, and the right trigger both Car_Gaz and Human_Fire.
TEST(InputTablesTest, ActionsHaveTheirDefaultKeysAndPadButtons) {
    struct Row {
        But but;
        const char* key;
        J pad;
    };
    const Row rows[] = {
        {But::Unknown, "None", J::Unknown},          {But::Camera, "C", J::R_Stick},
        {But::LookBack, "B", J::L_Stick},            {But::EnterToVehice, "E", J::Y},
        {But::VehicleBegin, "None", J::Unknown},     {But::Car_Gaz, "W", J::R_Trigger},
        {But::Car_Tormoz, "S", J::L_Trigger},        {But::Car_Left, "A", J::L_Stick_X_m},
        {But::Car_Right, "D", J::L_Stick_X_p},       {But::Car_Fire, "Mouse0", J::X},
        {But::Car_Weapone, "Mouse1", J::L_Button},   {But::Car_HandBreak, "Space", J::B},
        {But::Car_Nitro, "LeftShift", J::A},         {But::HumanBegin, "None", J::Unknown},
        {But::Human_Up, "W", J::L_Stick_Y_p},        {But::Human_Down, "S", J::L_Stick_Y_m},
        {But::Human_Left, "A", J::L_Stick_X_m},      {But::Human_Right, "D", J::L_Stick_X_p},
        {But::Human_Fire, "Mouse0", J::R_Trigger},   {But::Human_Weapone, "Mouse1", J::L_Button},
        {But::Human_Jump, "Space", J::B},            {But::Human_Run, "LeftShift", J::A},
        {But::Count, "None", J::Unknown},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(eng::KeyCodes::Name(RQ_InputControl::DefKey(r.but)), r.key) << eng::EnumName(r.but);
        EXPECT_EQ(RQ_InputControl::DefJoy(r.but), r.pad) << eng::EnumName(r.but);
    }
    // The loop checks names only. These lines pin the numeric codes too, so renumbering a key
    // while keeping its name still fails.
    EXPECT_EQ(RQ_InputControl::DefKey(But::Car_HandBreak), 32);
    EXPECT_EQ(RQ_InputControl::DefKey(But::Car_Nitro), 304);
    EXPECT_EQ(RQ_InputControl::DefKey(But::Car_Weapone), 324);
}

// Positions matter here, not just the set of names: index 5 is the first slot after VehicleBegin,
// and 21 the last before Count.
TEST(InputTablesTest, NamesFollowTheDeclarationOrder) {
    auto actions = RQ_Game_Enum::GetStringValues<But>();
    ASSERT_EQ(actions.size(), 23u);
    EXPECT_EQ(actions[5], "Car_Gaz");
    EXPECT_EQ(actions[13], "HumanBegin");
    EXPECT_EQ(actions[21], "Human_Run");
    auto pads = RQ_Game_Enum::GetStringValues<J>();
    ASSERT_EQ(pads.size(), 26u);  // the 25 buttons and Count
    const char* expected[] = {"Unknown", "L_Trigger", "R_Trigger", "L_Button", "R_Button", "L_Stick", "L_Stick_X_m",
                              "L_Stick_X_p", "L_Stick_Y_m", "L_Stick_Y_p", "R_Stick", "R_Stick_X_m", "R_Stick_X_p",
                              "R_Stick_Y_m", "R_Stick_Y_p", "Back", "Start", "A", "B", "Y", "X", "Left", "Right", "Up",
                              "Down"};
    // Stops at 25 because the list above leaves out the closing Count entry at index 25.
    for (int i = 0; i < 25; ++i) EXPECT_EQ(pads[i], expected[i]);
    // Ties the value list to the name list: index 24 must be Down in both.
    EXPECT_EQ(RQ_Game_Enum::GetValues<J>()[24], J::Down);
}

}  // namespace
