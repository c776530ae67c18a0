// The input module in the engine loop: SDL events pushed onto SDL's queue, virtual SDL pads and
// input scripts come back through the engine's own state, one frame per edge.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/core/App.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/input/InputModule.h"
#include "support/TestWorld.h"

using namespace eng;

namespace {

// Records what a component sees of one key in every frame's update.
struct KeyProbe : Component {
    // Tests may change this between AddComponent and the first Step;
    // ScriptDrivesKeysTouchesAndPads points it at W.
    int code = KeyCode::Space;
    struct Seen {
        bool held, down, up;
    };
    std::vector<Seen> frames;
    // One sample is added per update, so frames[i] is the i-th Step after the component was added,
    // and the tests index it that way.
    void OnUpdate() override { frames.push_back({Input::GetKey(code), Input::GetKeyDown(code), Input::GetKeyUp(code)}); }
};

// Runs a real InputModule inside a test engine, so an event pushed onto SDL's queue shows up in
// Input after the next tw.Step(). The engine is handed a plain pointer while the fixture owns the
// module, so TearDown unregisters it before freeing it.
class InputModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected pixel positions below are worked out from this 800 x 600 size; change it
        // and they change too.
        App::SetScreen(800, 600, 96);
        input = std::make_unique<InputModule>(tw.engine().config());
        // GTEST_SKIP returns from SetUp, so the module is not added and the test body does not
        // run.
        if (!input->DevicesReady()) GTEST_SKIP() << "SDL events are not available";
        tw.engine().AddModule(input.get());
        // SDL's queue is shared by the whole process; events left in it would otherwise arrive in
        // the first Step and upset the counts.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        if (input) tw.engine().RemoveModule(input.get());
        input.reset();
    }
    // Only the key symbol, state and repeat flag are filled in; the scancode stays zero. SDL
    // copies the event, so a local is enough. The ASSERT leaves only this helper, and the calling
    // test goes on after a failed push.
    static void PushKey(SDL_Keycode k, bool down, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.sym = k;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    test::TestWorld tw;
    std::unique_ptr<InputModule> input;
};

}  // namespace

TEST_F(InputModuleTest, KeyEdgesAreTrueForExactlyOneFrame) {
    auto* probe = tw.world().CreateObject("probe")->AddComponent<KeyProbe>();
    // A step without events first, giving the all-released row 0.
    tw.Step();
    PushKey(SDLK_SPACE, true);
    tw.Step();
    PushKey(SDLK_SPACE, true, true);  // key repeat: no new press
    tw.Step();
    tw.Step();
    PushKey(SDLK_SPACE, false);
    tw.Step();
    tw.Step();
    ASSERT_EQ(probe->frames.size(), 6u);
    // Columns are held, down, up; one row per Step. Row 1 is the press, row 2 the repeat (still
    // held, no second down), row 4 the release, where held is already false while up is true.
    const bool want[6][3] = {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(probe->frames[i].held, want[i][0]) << "frame " << i;
        EXPECT_EQ(probe->frames[i].down, want[i][1]) << "frame " << i;
        EXPECT_EQ(probe->frames[i].up, want[i][2]) << "frame " << i;
    }
}

TEST_F(InputModuleTest, MouseAndWindowEventsWithListeners) {
    int windowEvents = 0;
    // The listener gets the raw SDL event as an untyped pointer. It captures a local by reference,
    // so it has to be removed before this test returns.
    int id = InputModule::AddSdlEventListener([&](const void* ev) {
        if (static_cast<const SDL_Event*>(ev)->type == SDL_WINDOWEVENT) ++windowEvents;
    });
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 100;
    e.motion.y = 20;  // 20 px below the top of a 600 px window
    e.motion.xrel = 5;
    e.motion.yrel = -3;  // SDL's y grows downward: this is a move up
    SDL_PushEvent(&e);
    // SDL_Event is a union: without clearing it, the motion fields would be read as parts of the
    // button event.
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -1;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_RESIZED;
    SDL_PushEvent(&e);
    tw.Step();
    // SDL counts y from the top and the engine from the bottom: 600 - 1 - 20 = 579.
    EXPECT_EQ(Input::MousePosition(), Vec2(100, 579));
    // Motion is scaled by 0.1, so 5 px gives 0.5; the y motion of -3 is also flipped and gives
    // 0.3.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.5f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), 0.3f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Mouse ScrollWheel"), -0.1f);
    // SDL numbers the right button 3, the engine 1. The same button can also be read as the key
    // code Mouse0 + 1.
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetKey(KeyCode::Mouse0 + 1));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(windowEvents, 1);
    tw.Step();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    InputModule::RemoveSdlEventListener(id);
    // The event still holds the resize from above; with the listener gone the count must stay at
    // 1.
    SDL_PushEvent(&e);
    tw.Step();
    EXPECT_EQ(windowEvents, 1);

    // An axis nobody set up reads 0 and is reported once (a fresh name each run of the test).
    static int run = 0;
    const std::string unset = "Unset axis " + std::to_string(++run);
    LogCapture log;
    EXPECT_EQ(Input::GetAxis(unset), 0.0f);
    EXPECT_EQ(Input::GetAxis(unset), 0.0f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST_F(InputModuleTest, FingersBecomeTouchesInPixels) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 987654321;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.25f;
    SDL_PushEvent(&e);
    tw.Step();
    ASSERT_EQ(Input::TouchCount(), 1);
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 0);  // small finger numbers, whatever SDL calls them
    EXPECT_EQ(t.phase, TouchPhase::Began);
    // SDL gives finger positions as fractions of the window: 0.25 x 800 = 200, and from the bottom
    // (1 - 0.25) x 600 = 450.
    EXPECT_FLOAT_EQ(t.position.x, 200);
    EXPECT_FLOAT_EQ(t.position.y, 450);
    e.type = SDL_FINGERUP;
    SDL_PushEvent(&e);
    tw.Step();
    // An ended touch stays listed for the frame that reports Ended and is dropped in the next.
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    tw.Step();
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputModuleTest, VirtualPadsAttachReportAndDetach) {
    // Six axes, twelve buttons and one hat; the axis count decides which axis numbers the hat gets
    // below.
    int a = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 12, 1);
    int b = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 12, 1);
    ASSERT_GE(a, 0) << SDL_GetError();
    ASSERT_GE(b, 0) << SDL_GetError();
    // The test needs handles of its own to set the virtual pads' buttons, axes and hats.
    SDL_Joystick* ja = SDL_JoystickOpen(a);
    SDL_Joystick* jb = SDL_JoystickOpen(b);
    ASSERT_TRUE(ja && jb);
    SDL_JoystickID idB = SDL_JoystickInstanceID(jb);
    tw.Step();
    auto names = Input::JoystickNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_FALSE(names[0].empty());
    EXPECT_EQ(names[0], names[1]);  // identical pads are listed twice

    SDL_JoystickSetVirtualButton(ja, 3, 1);
    SDL_JoystickSetVirtualAxis(jb, 1, 16384);
    SDL_JoystickSetVirtualHat(jb, 0, SDL_HAT_UP | SDL_HAT_RIGHT);
    tw.Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCodes::PadButton(0, 3)));
    EXPECT_TRUE(Input::GetKey(KeyCodes::AnyPadButton(3)));
    EXPECT_FALSE(Input::GetKey(KeyCodes::PadButton(1, 3)));
    // Pads and axes count from 0 in SDL but from 1 in axis names, so axis 1 of the second pad is
    // J2_Axis_2. 16384 is about half of the full 32767, hence the tolerance.
    EXPECT_NEAR(Input::GetAxisRaw("J2_Axis_2"), 0.5f, 0.001f);
    EXPECT_EQ(Input::GetAxisRaw("J2_Axis_7"), 1.0f);   // hat x after the six stick axes
    EXPECT_EQ(Input::GetAxisRaw("J2_Axis_8"), -1.0f);  // hat up is negative, as the sticks
    tw.Step();
    EXPECT_TRUE(Input::GetKey(KeyCodes::PadButton(0, 3)));
    EXPECT_FALSE(Input::GetKeyDown(KeyCodes::PadButton(0, 3)));

    // The first pad goes while its button is held: the button goes up, the second pad keeps
    // its position and its state.
    SDL_JoystickClose(ja);
    // This call takes a device index, not an instance id.
    SDL_JoystickDetachVirtual(a);
    tw.Step();
    names = Input::JoystickNames();
    // The empty name holds the first position, so the second pad is still J2.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "");
    EXPECT_FALSE(names[1].empty());
    EXPECT_TRUE(Input::GetKeyUp(KeyCodes::PadButton(0, 3)));
    EXPECT_TRUE(Input::GetKeyUp(KeyCodes::AnyPadButton(3)));
    EXPECT_NEAR(Input::GetAxisRaw("J2_Axis_2"), 0.5f, 0.001f);

    // A new pad takes the free first position.
    int c = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    ASSERT_GE(c, 0);
    tw.Step();
    EXPECT_EQ(Input::JoystickNames().size(), 2u);
    EXPECT_FALSE(Input::JoystickNames()[0].empty());

    SDL_JoystickClose(jb);
    // Detaching shifts the later device indices down, so the loop runs from the end to avoid
    // skipping one.
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
        if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    tw.Step();
    // With no pad left after them, the empty positions go too, and a detached pad's axis reads 0.
    EXPECT_TRUE(Input::JoystickNames().empty());
    EXPECT_EQ(Input::GetAxisRaw("J2_Axis_2"), 0.0f);
    (void)idB;
}

TEST_F(InputModuleTest, ScriptDrivesKeysTouchesAndPads) {
    InputScript script;
    std::string err;
    ASSERT_TRUE(script.Parse("# a short drive\n"
                             "1 key down W\n"
                             "1 mouse move 400 300\n"
                             "3 key up W\n"
                             "2 touch began 0 100 100\n"
                             "2 touch ended 0 100 100\n"
                             "4 touch began 0 105 100\n"
                             "2 pad attach Scripted Wheel\n"
                             "3 pad button 0 5 down\n"
                             "3 pad axis 0 2 -0.75\n",
                             &err))
        << err;
    input->SetScript(std::move(script));
    auto* probe = tw.world().CreateObject("probe")->AddComponent<KeyProbe>();
    // Letter key codes are consecutive, so W is A plus 22. It is set before the first Step so that
    // every sample is of W.
    probe->code = KeyCode::A + ('w' - 'a');
    tw.Step(2);  // frames 0 and 1
    EXPECT_TRUE(Input::GetKeyDown(probe->code));
    // Script mouse positions are already in engine coordinates: 300 comes back as 300, without the
    // flip SDL events get.
    EXPECT_EQ(Input::MousePosition(), Vec2(400, 300));
    tw.Step();  // frame 2
    ASSERT_EQ(Input::TouchCount(), 1);
    // The script begins and ends this touch in frame 2. Began is shown first and Ended waits for
    // frame 3, so a game sees both.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::JoystickNames(), (std::vector<std::string>{"Scripted Wheel"}));
    tw.Step();  // frame 3
    EXPECT_TRUE(Input::GetKeyUp(probe->code));
    EXPECT_TRUE(Input::GetKeyDown(KeyCodes::PadButton(0, 5)));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("J1_Axis_3"), -0.75f);
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    tw.Step();  // frame 4: a second tap two frames (33 ms) later and 5 px away
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).tapCount, 2);
    // Nine event lines; the # line is a comment and does not count.
    EXPECT_EQ(input->ScriptEventsPlayed(), 9);
    ASSERT_EQ(probe->frames.size(), 5u);
    EXPECT_FALSE(probe->frames[0].held);
    EXPECT_TRUE(probe->frames[1].down);
    EXPECT_TRUE(probe->frames[2].held && !probe->frames[2].down);
    EXPECT_TRUE(probe->frames[3].up);
}

TEST(InputScript, BadLinesNameTheLine) {
    // Each expected text is only the start of the message. The second row begins with a newline to
    // show that blank lines count in the numbering.
    const std::pair<const char*, const char*> table[] = {
        {"x key down W", "line 1: expected a frame number"},
        {"\n-1 key down W", "line 2: expected a frame number"},
        {"0 key down Spacebar", "line 1: unknown key name \"Spacebar\""},
        {"0 key press W", "line 1: expected: key down|up"},
        {"0 mouse move 1", "line 1: expected: mouse move"},
        {"0 mouse button 7 down", "line 1: expected: mouse button"},
        {"0 touch tapped 0 1 1", "line 1: expected: touch"},
        {"0 pad button 8 0 down", "line 1: expected: pad button"},
        {"0 pad axis 0 10 0.5", "line 1: expected: pad axis"},
        {"0 wheel turn", "line 1: unknown device \"wheel\""},
        {"5", "line 1: missing event"},
    };
    for (auto [text, want] : table) {
        InputScript s;
        std::string err;
        EXPECT_FALSE(s.Parse(text, &err)) << text;
        // rfind from position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(err.rfind(want, 0), 0u) << text << " gave " << err;
        EXPECT_TRUE(s.Events().empty());
    }
    InputScript s;
    std::string err;
    EXPECT_FALSE(s.Load("/nonexistent/script.txt", &err));
    EXPECT_NE(err.find("cannot read"), std::string::npos);
    // Events come out in frame order, file order within a frame.
    ASSERT_TRUE(s.Parse("5 key down A\r\n  \n2 key down B\n5 key up A\n2 pad attach\n", &err)) << err;
    ASSERT_EQ(s.Events().size(), 4u);
    EXPECT_EQ(s.Events()[0].frame, 2);
    EXPECT_EQ(s.Events()[0].a, KeyCode::A + 1);
    // A pad attached without a name gets this default.
    EXPECT_EQ(s.Events()[1].name, "Scripted Pad");
    EXPECT_EQ(s.Events()[2].line, 1);
    EXPECT_EQ(s.Events()[3].line, 4);
}
