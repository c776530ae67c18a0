// The input hub: action events from injected keys, the hand-over between controls, computer
// drivers, key bindings from the settings and the binding helpers.
#include <gtest/gtest.h>

#include <vector>

#include "ai/RQ_AI.h"
#include "characters/RQ_PlayerControl.h"
#include "frame/RQ_SettingsValues.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "players/RQ_Cam.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"
#include "support/TestControl.h"
#include "support/TestWorld.h"
#include "vehicles/RQ_CarControl.h"

using But = RQ_InputControl::But;
using eng::test::TestControl;
using Ev = TestControl::Ev;
using Events = std::vector<TestControl::Event>;

namespace {

// The input state is static and shared by all tests in the program. It is reset before and after
// each test here, so a key left down cannot leak into the next one.
class InputWorld : public ::testing::Test {
protected:
    eng::test::TestWorld tw;

    void SetUp() override { eng::Input::State().Reset(); }
    void TearDown() override { eng::Input::State().Reset(); }

    TestControl* MakeControl(const char* name) {
        return tw.world().CreateObject(name)->AddComponent<TestControl>();
    }
    // The keyboard flag has to be set by hand, because an input reads just the devices it has been
    // given.
    RQ_InputControl* MakeKeyboardInput(RQ_Control* c) {
        RQ_InputControl* in = RQ_InputControl::Create("UserInput [1]", RQ_InputControl::Type::User, c);
        in->isInputKeyBoard = true;
        return in;
    }
    // One frame with these key events applied at its start.
    void Frame(std::initializer_list<std::pair<int, bool>> keys = {}) {
        eng::InputState& s = eng::Input::State();
        // The new frame has to begin before the key events are applied, so that they belong to the
        // frame that is stepped next. Keys stay down from frame to frame, which is why a call
        // without arguments means "still held".
        s.NewFrame();
        for (auto [code, down] : keys) s.KeyEvent(code, down);
        tw.Step();
    }
};

const int W = 'w';

}  // namespace

TEST_F(InputWorld, InjectedKeysRaiseStartChangeAndEndInSlotOrder) {
    TestControl* car = MakeControl("Car");
    RQ_InputControl* in = MakeKeyboardInput(car);
    // A frame with no key down raises nothing, so the first reading of the initial zeros does not
    // count as a change.
    Frame();
    EXPECT_TRUE(car->events.empty());

    // W is bound to both the throttle and walking forward.
    Frame({{W, true}});
    // Slots are handled one after another, so the throttle gets both its events before walking
    // forward gets any. On a press Start comes before Change; on the release further down Change
    // comes before End.
    EXPECT_EQ(car->events, (Events{{Ev::Start, But::Car_Gaz, 1}, {Ev::Change, But::Car_Gaz, 1},
                                   {Ev::Start, But::Human_Up, 1}, {Ev::Change, But::Human_Up, 1}}));
    EXPECT_FLOAT_EQ(car->events[0].value, 1);  // listeners see the new value
    EXPECT_TRUE(in->isPressed(But::Car_Gaz));

    car->events.clear();
    Frame();  // held: no change, no event
    EXPECT_TRUE(car->events.empty());

    Frame({{W, false}});
    EXPECT_EQ(car->events, (Events{{Ev::Change, But::Car_Gaz, 0}, {Ev::End, But::Car_Gaz, 0},
                                   {Ev::Change, But::Human_Up, 0}, {Ev::End, But::Human_Up, 0}}));
    EXPECT_FLOAT_EQ(in->GetVal(But::Car_Gaz), 0);
}

TEST_F(InputWorld, ValuesBelowThePressThresholdRaiseChangeOnly) {
    TestControl* car = MakeControl("Car");
    RQ_InputControl* in = MakeKeyboardInput(car);
    // The steps build on each other, so their order matters. 0.2 is a change but no press, 0.5
    // crosses the threshold and raises Start, and going back to 0.2 raises End though the value is
    // not zero. The last step repeats 0 and must raise nothing.
    const std::vector<std::pair<float, Events>> steps = {
        {0.2f, {{Ev::Change, But::Car_Gaz, 0.2f}}},
        {0.5f, {{Ev::Start, But::Car_Gaz, 0.5f}, {Ev::Change, But::Car_Gaz, 0.5f}}},
        {0.2f, {{Ev::Change, But::Car_Gaz, 0.2f}, {Ev::End, But::Car_Gaz, 0.2f}}},
        {0.0f, {{Ev::Change, But::Car_Gaz, 0}}},
        {0.0f, {}},
    };
    for (const auto& [v, want] : steps) {
        car->events.clear();
        // Sets the value directly, without a device, since a key can give just 0 or 1 and could
        // not reach the values in between.
        in->ButChange(But::Car_Gaz, v);
        EXPECT_EQ(car->events, want) << "value " << v;
    }
}

TEST_F(InputWorld, BlockingTheInputReleasesHeldActionsAndUnblockingPressesThemAgain) {
    TestControl* car = MakeControl("Car");
    RQ_InputControl* in = MakeKeyboardInput(car);
    in->SetButKeyCode(But::Human_Up, eng::KeyCode::UpArrow);  // only the throttle on W
    Frame({{W, true}});
    car->events.clear();
    // The key stays down for the rest of the test. Blocking makes it read as 0, which releases the
    // action with normal Change and End events, so a listener is not left with the throttle stuck
    // on.
    in->isInputBlocked = true;
    Frame();
    EXPECT_EQ(car->events, (Events{{Ev::Change, But::Car_Gaz, 0}, {Ev::End, But::Car_Gaz, 0}}));
    car->events.clear();
    in->isInputBlocked = false;
    // No new key event is sent. The held key is read again as 1, and that change from 0 raises
    // Start once more.
    Frame();
    EXPECT_EQ(car->events, (Events{{Ev::Start, But::Car_Gaz, 1}, {Ev::Change, But::Car_Gaz, 1}}));
}

TEST_F(InputWorld, MouseBindingsReadNothingWhileAFingerTouchesTheScreen) {
    TestControl* car = MakeControl("Car");
    RQ_InputControl* in = MakeKeyboardInput(car);
    eng::InputState& s = eng::Input::State();
    s.NewFrame();
    // The button is pressed once and not released. That the fire action reads 1 at the end shows
    // the touch merely hid the button and did not clear it.
    s.KeyEvent(eng::KeyCodes::MouseButton(0), true);
    s.TouchEvent(1, eng::TouchPhase::Began, {100, 100}, 0);
    tw.Step();
    EXPECT_FLOAT_EQ(in->GetVal(But::Car_Fire), 0);
    s.NewFrame();
    s.TouchEvent(1, eng::TouchPhase::Ended, {100, 100}, 0.1);
    s.NewFrame();  // the ended touch is retired
    tw.Step();
    EXPECT_FLOAT_EQ(in->GetVal(But::Car_Fire), 1);
}

TEST_F(InputWorld, AnInputReadsOnlyTheDevicesItIsGiven) {
    TestControl* car = MakeControl("Car");
    RQ_InputControl* in = RQ_InputControl::Create("Pad only", RQ_InputControl::Type::User, car);
    // The keyboard flag is left as Create made it, and the held W key must not get through.
    in->isJoyInput = true;  // no pad is attached
    Frame({{W, true}});
    EXPECT_FLOAT_EQ(in->GetVal(But::Car_Gaz), 0);
    EXPECT_TRUE(car->events.empty());
}

TEST_F(InputWorld, AComputerDriverWritesValuesWithoutEvents) {
    TestControl* car = MakeControl("Car");
    RQ_InputControl* ai = RQ_InputControl::Create("Input AI. Car", RQ_InputControl::Type::Ai, car);
    // Creating an input of the computer type also gives it its driver.
    EXPECT_NE(ai->ai.get(), nullptr);
    // SetValExternal stores the value without telling the listeners. The frame that follows must
    // not overwrite it with device readings, or the driver's throttle would drop back to 0.
    ai->SetValExternal(But::Car_Gaz, 1);
    ai->SetValExternal(But::Camera, 1);
    Frame({{W, true}});  // keys are not its devices either
    EXPECT_TRUE(car->events.empty());
    EXPECT_FLOAT_EQ(ai->GetVal(But::Car_Gaz), 1);
    EXPECT_TRUE(car->isInputFromAI());
    EXPECT_FALSE(car->isInputFromUser());
}

TEST_F(InputWorld, HandOverMovesTheListenerAndTakesAControlFromItsOtherInput) {
    TestControl* a = MakeControl("A");
    TestControl* b = MakeControl("B");
    RQ_InputControl* in = MakeKeyboardInput(a);
    EXPECT_EQ(a->input.get(), in);
    // Counts how often the control was told about a change of input. It is 1 after the creation,
    // because Create already hands the control over.
    EXPECT_EQ(a->inputStates, 1);
    ASSERT_EQ(in->events.size(), 1u);
    EXPECT_EQ(in->events[0], static_cast<RQ_InputControl::IEvent*>(a));

    // A hand-over has to update both sides: the input's current control and listener list, and
    // each control's link back to its input. A listener left behind would go on receiving keys.
    in->SetCurrent(b);
    EXPECT_EQ(in->current.get(), b);
    EXPECT_EQ(a->input.get(), nullptr);
    EXPECT_EQ(b->input.get(), in);
    EXPECT_EQ(b->lastInputState.get(), in);
    ASSERT_EQ(in->events.size(), 1u);
    EXPECT_EQ(in->events[0], static_cast<RQ_InputControl::IEvent*>(b));
    in->SetCurrent(b);  // already current: nothing
    // Still 1: setting the same control again sends no second notice.
    EXPECT_EQ(b->inputStates, 1);

    // Only the new control hears the keys.
    Frame({{W, true}});
    EXPECT_TRUE(a->events.empty());
    EXPECT_FALSE(b->events.empty());

    // A second input taking B takes it from the first.
    RQ_InputControl* other = RQ_InputControl::Create("UserInput [2]", RQ_InputControl::Type::User, b);
    // A control has one input at a time. The first input loses its current control and its
    // listener here, although nobody called SetCurrent on it.
    EXPECT_EQ(b->input.get(), other);
    EXPECT_EQ(in->current.get(), nullptr);
    EXPECT_TRUE(in->events.empty());

    // Handing over to null lets the control go without giving the input a new one.
    other->SetCurrent(nullptr);
    EXPECT_EQ(b->input.get(), nullptr);
    EXPECT_TRUE(other->events.empty());
}

TEST_F(InputWorld, ADestroyedControlIsNoLongerAListener) {
    TestControl* a = MakeControl("A");
    RQ_InputControl* in = MakeKeyboardInput(a);
    tw.world().Destroy(a->object());
    // The step lets the destruction finish, after which the input must have dropped both the link
    // and the listener.
    tw.Step();
    EXPECT_EQ(in->current.get(), nullptr);
    EXPECT_TRUE(in->events.empty());
    Frame({{W, true}});  // raising events now must not reach the freed control
    // The input goes on reading its keys with no control attached.
    EXPECT_TRUE(in->isPressed(But::Car_Gaz));
}

TEST_F(InputWorld, TheTestControlMovesWhenDriven) {
    TestControl* car = MakeControl("Car");
    MakeKeyboardInput(car);
    Frame({{W, true}});
    // With the press above this makes 30 frames of 1/60 s, so the distance is 30 * 10 / 60 = 5 m.
    // One step is about 0.17 m, so the tolerance of 0.2 m allows for one step more or less.
    for (int i = 0; i < 29; ++i) Frame();
    // 30 steps at 10 m/s.
    EXPECT_NEAR(car->transform()->position().z, 30 * 10.0f / 60.0f, 0.2f);
    EXPECT_NEAR(car->body_pos.z, car->transform()->position().z, 1e-5f);
    // Both keys change in the same frame, so the throttle is let go as the right turn begins.
    Frame({{W, false}, {'d', true}});
    for (int i = 0; i < 29; ++i) Frame();
    EXPECT_GT(car->transform()->eulerAngles().y, 20);
}

TEST_F(InputWorld, HandOverRebuildsTheCameraRigAndTheCameraActionCyclesItsSlots) {
    TestControl* car = MakeControl("Car");
    // Two fixed camera slots authored on the body.
    for (const char* slot : {"Cam_Hood", "Bumper"}) {
        eng::SceneObject* o = tw.world().CreateObject(slot, car->transform());
        o->AddComponent<eng::Camera>();
    }
    // Created without a control so that the camera rig can be attached first. The hand-over below
    // then finds the rig and rebuilds its slots.
    RQ_InputControl* in = RQ_InputControl::Create("UserInput [1]", RQ_InputControl::Type::User, nullptr);
    in->isInputKeyBoard = true;
    eng::SceneObject* holder = tw.world().CreateObject("Camera Tr", in->transform());
    RQ_Cam* rig = holder->AddComponent<RQ_Cam>();
    in->cam = rig;
    // Both flags are switched off beforehand, so finding them on after the hand-over shows that it
    // set them again.
    rig->is_auto_yaw_rotate = false;
    rig->is_auto_rotate_by_speed = false;

    in->SetCurrent(car);
    EXPECT_TRUE(rig->is_auto_yaw_rotate);
    EXPECT_TRUE(rig->is_auto_rotate_by_speed);
    // At least two, because the two slots on the body must be there but the rig may hold others as
    // well.
    ASSERT_GE(rig->slots.size(), 2u);
    Frame();
    const RQ_Cam::Slot* before = rig->cur_slot.get();
    Frame({{'c', true}});
    ASSERT_NE(rig->cur_slot.get(), nullptr);
    EXPECT_NE(rig->cur_slot.get(), before);
    const RQ_Cam::Slot* second = rig->cur_slot.get();
    Frame();  // held: no new start
    EXPECT_EQ(rig->cur_slot.get(), second);
    // The key has to be released before it can raise another start; a held key moves on by one
    // slot and no further.
    Frame({{'c', false}});
    Frame({{'c', true}});
    // Compared with the second slot and not the first, since with two slots the cycle comes back
    // to where it began.
    EXPECT_NE(rig->cur_slot.get(), second);
}

TEST_F(InputWorld, KeyBindingsComeFromTheKeyboardSettings) {
    RQ_SettingsValues::Create();
    ASSERT_NE(RQ_SettingsValues::me, nullptr);
    // The settings are static, so the test starts from the defaults whatever an earlier test has
    // set.
    RQ_SettingsValues::me->ToDef(false);
    TestControl* car = MakeControl("Car");
    RQ_InputControl* in = MakeKeyboardInput(car);
    in->UpKeyBoardKeyCodes();
    EXPECT_EQ(in->ButValue[int(But::Car_Gaz)].keyBoardKode, RQ_InputControl::DefKey(But::Car_Gaz));
    // The setting is looked up by the action's own name, and its value is the name of a key.
    RQ_Values::Value* v = RQ_SettingsValues::me->keyboard->FindValue("Car_Gaz");
    ASSERT_NE(v, nullptr);
    v->SetValue("UpArrow");
    // Cleared so that the old code cannot be mistaken for a fresh one; the update has to write it.
    in->ButValue[int(But::Car_Gaz)].keyBoardKode = 0;
    in->UpKeyBoardKeyCodes();
    EXPECT_EQ(in->ButValue[int(But::Car_Gaz)].keyBoardKode, eng::KeyCode::UpArrow);
    Frame({{eng::KeyCode::UpArrow, true}});
    EXPECT_TRUE(in->isPressed(But::Car_Gaz));
    // Walking forward keeps its own binding on W, so moving the throttle to another key separates
    // the two.
    EXPECT_FALSE(in->isPressed(But::Human_Up));
    // Puts the defaults back for the tests that follow.
    RQ_SettingsValues::me->ToDef(false);
}

TEST_F(InputWorld, CurrentPlayerIsThePersonOrTheSeatedPerson) {
    RQ_CarControl* car = tw.world().CreateObject("Car")->AddComponent<RQ_CarControl>();
    RQ_InputControl* in = MakeKeyboardInput(car);
    EXPECT_EQ(in->currentPlayer(), nullptr);  // an empty car
    RQ_PlayerControl* person = tw.world().CreateObject("Person")->AddComponent<RQ_PlayerControl>();
    // The car stays the current control, and the person is found through the car's seated
    // children. Further down the person is current and is returned directly.
    person->SetParentControl(car);
    EXPECT_EQ(in->currentPlayer(), person);
    in->SetCurrent(person);
    EXPECT_EQ(in->currentPlayer(), person);
}

TEST_F(InputWorld, GetFirstUserSkipsComputerDrivers) {
    RQ_InputControl::Create("Input AI. X", RQ_InputControl::Type::Ai, nullptr);
    // Also relies on no user input being left over from an earlier test.
    EXPECT_EQ(RQ_InputControl::GetFirstUser(), nullptr);
    RQ_InputControl* user = RQ_InputControl::Create("UserInput [1]", RQ_InputControl::Type::User, nullptr);
    EXPECT_EQ(RQ_InputControl::GetFirstUser(), user);
}

TEST(InputBindings, GroupsAndSeparators) {
    // Throttle and walking forward are in different groups although both are on W by default.
    EXPECT_FALSE(RQ_InputControl::IfSameGroups(But::Car_Gaz, But::Human_Up));
    EXPECT_FALSE(RQ_InputControl::IfSameGroups(But::Human_Run, But::Car_Nitro));
    EXPECT_TRUE(RQ_InputControl::IfSameGroups(But::Camera, But::Car_Gaz));
    EXPECT_TRUE(RQ_InputControl::IfSameGroups(But::Human_Jump, But::Human_Run));
    EXPECT_TRUE(RQ_InputControl::IfSameGroups(But::Car_Gaz, But::Car_Nitro));

    // The result is a set of bits, so one action can be in two groups at once; Car_Left is in both
    // the vehicle and the menu group.
    EXPECT_EQ(RQ_InputControl::ButToGroup(But::Car_Left), RQ_InputControl::Vehicle | RQ_InputControl::Menu);
    EXPECT_EQ(RQ_InputControl::ButToGroup(But::Human_Up), RQ_InputControl::Human | RQ_InputControl::Menu);
    EXPECT_EQ(RQ_InputControl::ButToGroup(But::EnterToVehice), RQ_InputControl::Menu);

    EXPECT_TRUE(RQ_InputControl::IfNeedSeparate(But::EnterToVehice, But::Car_Gaz));
    EXPECT_FALSE(RQ_InputControl::IfNeedSeparate(But::Car_Gaz, But::Car_Tormoz));
    EXPECT_TRUE(RQ_InputControl::IfNeedSeparate(But::Car_Nitro, But::Human_Up));
    EXPECT_FALSE(RQ_InputControl::IfNeedSeparate(But::Human_Up, But::Human_Down));

    // These values mark the limits of the ranges or stand for no action, so neither device may
    // offer them for binding.
    for (But b : {But::Unknown, But::VehicleBegin, But::HumanBegin, But::Count}) {
        EXPECT_FALSE(RQ_InputControl::isButForKeyboard(b));
        EXPECT_FALSE(RQ_InputControl::isButForJoyStick(b));
    }
    EXPECT_TRUE(RQ_InputControl::isButForKeyboard(But::LookBack));
}
