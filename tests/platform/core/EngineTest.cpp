// The frame: fixed steps and clocks, routines, named and delayed calls, app notifications.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/FrameProfile.h"
#include "platform/core/Log.h"
#include "support/TestWorld.h"

using namespace eng;

namespace {

// Drives a test world frame by frame and checks what components see of it: fixed steps against
// scaled game time, coroutine waits, delayed calls by name, pause and focus notifications,
// exceptions and profiling. Small components record what happens to them, mostly as times or frame
// numbers, and the tests compare those records after a known number of frames. Step defaults to a
// sixtieth of a second, so the waits can be worked out by hand. Time scale slows or stops the game
// clock but not the real one, and several tests rest on that difference.
class StepCounter : public Component {
public:
    std::vector<double> stepTimes;
    int updates = 0;
    void OnFixedStep() override { stepTimes.push_back(Time::GameD()); }
    void OnUpdate() override { ++updates; }
};
QV_COMPONENT(StepCounter);

struct ScaleCase {
    float scale;
    int frames;
    float dt;
    int expectedSteps;
};

class FixedStepTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(FixedStepTest, StepsAndPerStepGameTime) {
    const ScaleCase c = GetParam();
    test::TestWorld tw;
    auto* s = tw.world().CreateObject("S")->AddComponent<StepCounter>();
    Time::SetScale(c.scale);
    tw.Step(c.frames, c.dt);
    ASSERT_EQ(int(s->stepTimes.size()), c.expectedSteps);
    // Within a frame that runs several steps, each step must see its own game time and not the
    // frame's: step 0 sees 1/60, step 1 sees 2/60, and so on.
    for (size_t i = 0; i < s->stepTimes.size(); ++i)
        EXPECT_NEAR(s->stepTimes[i], (i + 1) / 60.0, 1e-6) << "step " << i;
    EXPECT_EQ(s->updates, c.frames);
    // Game time never runs ahead of the physics by a whole step.
    EXPECT_LT(Time::GameD() - c.expectedSteps / 60.0, 1 / 60.0 + 1e-9);
    // Real time is neither scaled nor capped. In the last case three frames of 0.5 s make 1.5 s of
    // real time, although the 15 steps cover only 0.25 s.
    EXPECT_NEAR(Time::RealD(), c.frames * double(c.dt), 1e-4);
}

// Steps are frames x dt x scale x 60 until the cap applies: 60 frames at half scale are 0.5 s of
// game time, so 30 steps. Frames of 0.5 s would need 30 steps each, but only 5 run, so three
// frames give 15.
INSTANTIATE_TEST_SUITE_P(Scales, FixedStepTest,
                         ::testing::Values(ScaleCase{1.0f, 60, 1 / 60.0f, 60},   // one step a frame
                                           ScaleCase{0.5f, 60, 1 / 60.0f, 30},   // every other frame
                                           ScaleCase{0.0f, 60, 1 / 60.0f, 0},    // frozen
                                           ScaleCase{1.0f, 10, 1 / 30.0f, 20},   // two a frame
                                           ScaleCase{1.0f, 3, 0.5f, 15}),        // capped at 5, rest dropped
                         [](const ::testing::TestParamInfo<ScaleCase>& i) {
                             // Test names may hold only letters, digits and underscores, so the
                             // fractions become whole numbers: scale 0.5 at 1/60 s gives
                             // "scale50_dt16ms". The names must also differ from each other.
                             return "scale" + std::to_string(int(i.param.scale * 100)) + "_dt" +
                                    std::to_string(int(i.param.dt * 1000)) + "ms";
                         });

TEST(EngineTest, TimeScaleZeroFreezesGameTimeNotRealTime) {
    test::TestWorld tw;
    tw.Step(10);
    double g = Time::GameD(), r = Time::RealD();
    Time::SetScale(0);
    tw.Step(30);
    EXPECT_DOUBLE_EQ(Time::GameD(), g);
    EXPECT_NEAR(Time::RealD() - r, 0.5, 1e-6);
    EXPECT_EQ(Time::DeltaTime(), 0.0f);
}

class Stepper : public Component {
public:
    std::vector<int64_t> frames;
    std::vector<double> reals;
    bool childDone = false;
    Routine Frames() {
        frames.push_back(Time::Frame());
        co_await NextFrame{};
        frames.push_back(Time::Frame());
        co_await NextFrame{};
        frames.push_back(Time::Frame());
    }
    Routine RealWait() {
        co_await WaitRealMs{800};
        reals.push_back(Time::RealD());
    }
    Routine Child() {
        co_await WaitGameMs{100};
        childDone = true;
    }
    Routine Parent() {
        // Parent is suspended here until Child has run to its end. Its record is then 1; a value
        // of -1 would mean that it went on too early.
        co_await Child();
        frames.push_back(childDone ? 1 : -1);
    }
    Routine Forever() {
        for (;;) {
            frames.push_back(Time::Frame());
            co_await NextFrame{};
        }
    }
};
QV_COMPONENT(Stepper);

TEST(RoutineTest, WaitsFramesAndRealMilliseconds) {
    test::TestWorld tw;
    // One frame goes by first, so the routine starts in frame 1. The third step further down finds
    // it already finished and must add nothing.
    tw.Step();
    auto* s = tw.world().CreateObject("S")->AddComponent<Stepper>();
    s->StartRoutine(s->Frames());
    EXPECT_EQ(s->frames, (std::vector<int64_t>{1}));  // runs at once up to its first wait
    tw.Step();
    tw.Step();
    tw.Step();
    EXPECT_EQ(s->frames, (std::vector<int64_t>{1, 2, 3}));

    double start = Time::RealD();
    s->StartRoutine(s->RealWait());
    Time::SetScale(0);  // real waits go on while the game is paused
    // 47 frames are 783 ms, short of the 800. Two more make 817 ms, because the 48th lands right
    // on 800 and rounding could tip it either way.
    tw.Step(47);        // 783 ms
    EXPECT_TRUE(s->reals.empty());
    tw.Step(2);
    ASSERT_EQ(s->reals.size(), 1u);
    EXPECT_GE(s->reals[0] - start, 0.8 - 1e-9);
}

TEST(RoutineTest, AwaitingARoutineWaitsForItsEnd) {
    test::TestWorld tw;
    auto* s = tw.world().CreateObject("S")->AddComponent<Stepper>();
    s->StartRoutine(s->Parent());
    // Five frames are 83 ms, so the child's 100 ms wait is still open; three more bring it to 133
    // ms.
    tw.Step(5);
    EXPECT_TRUE(s->frames.empty());
    tw.Step(3);
    EXPECT_EQ(s->frames, (std::vector<int64_t>{1}));
}

TEST(RoutineTest, StopsWhenTheObjectIsDeactivatedOrDestroyed) {
    test::TestWorld tw;
    SceneObject* o = tw.world().CreateObject("S");
    auto* s = o->AddComponent<Stepper>();
    s->StartRoutine(s->Forever());
    tw.Step(2);
    size_t n = s->frames.size();
    o->SetActive(false);
    tw.Step(3);
    o->SetActive(true);
    tw.Step(3);
    EXPECT_EQ(s->frames.size(), n);  // deactivation ended it for good
    // Started afresh because the earlier routine has ended; there must be a live one when the
    // object is destroyed.
    s->StartRoutine(s->Forever());
    tw.world().Destroy(o);
    tw.Step(3);  // must not touch the freed component
    SUCCEED();
}

class Caller : public Component {
public:
    std::vector<std::pair<std::string, double>> log;
    void OnCreate() override {
        Calls().Add("Ping", [this] { log.push_back({"Ping", Time::GameD()}); });
        Calls().Add("Say", [this](const CallArg& a) { log.push_back({std::get<std::string>(a), Time::GameD()}); });
    }
};
QV_COMPONENT(Caller);

TEST(NamedCallTest, CallsByNameAndDelayedCallsOnTheGameClock) {
    test::TestWorld tw;
    SceneObject* o = tw.world().CreateObject("C");
    auto* c = o->AddComponent<Caller>();
    // SendCall runs the handler at once, and its result tells whether one of that name was found.
    EXPECT_TRUE(o->SendCall("Say", std::string("hi")));
    EXPECT_FALSE(o->SendCall("Missing"));
    c->Invoke("Ping", 500);
    c->Invoke("Ping", 100);
    EXPECT_TRUE(c->IsInvoking("Ping"));
    tw.Step(5);  // 83 ms
    // The single entry is still "hi" from SendCall; the earliest Ping is due at 100 ms.
    EXPECT_EQ(c->log.size(), 1u);
    tw.Step(2);  // 117 ms
    ASSERT_EQ(c->log.size(), 2u);
    EXPECT_NEAR(c->log[1].second, 6 / 60.0, 1e-6);  // due at 100 ms: the sixth step
    // Drops the call still waiting for 500 ms. The 40 frames that follow carry the clock to 783
    // ms, well past the time it was due.
    c->CancelInvoke("Ping");
    EXPECT_FALSE(c->IsInvoking());
    tw.Step(40);
    EXPECT_EQ(c->log.size(), 2u);
    Time::SetScale(0);
    c->Invoke("Ping", 10);
    tw.Step(10);
    EXPECT_EQ(c->log.size(), 2u);  // game-clock delays wait while paused
}

class AppWatcher : public Component {
public:
    std::vector<std::string> seen;
    void OnAppPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
    void OnAppFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
};
QV_COMPONENT(AppWatcher);

TEST(EngineTest, AppPauseAndFocusReachListeners) {
    test::TestWorld tw;
    auto* a = tw.world().CreateObject("A")->AddComponent<AppWatcher>();
    tw.Step();
    tw.engine().SetAppPaused(true);
    tw.engine().SetAppFocus(false);
    tw.engine().SetAppPaused(false);
    // No step runs after the three calls, so the notifications must arrive during the calls
    // themselves and in their order.
    EXPECT_EQ(a->seen, (std::vector<std::string>{"pause", "blur", "resume"}));
}

class Thrower : public Component {
public:
    int updates = 0;
    void OnUpdate() override {
        ++updates;
        // Thrown after counting, so a count of 2 shows that the component is called again in the
        // next frame and not switched off.
        throw std::runtime_error("boom");
    }
};
QV_COMPONENT(Thrower);

TEST(EngineTest, AFailingComponentIsLoggedAndTheFrameGoesOn) {
    test::TestWorld tw;
    LogCapture cap;
    auto* t = tw.world().CreateObject("T")->AddComponent<Thrower>();
    auto* s = tw.world().CreateObject("S")->AddComponent<StepCounter>();
    tw.Step(2);
    EXPECT_EQ(t->updates, 2);
    EXPECT_EQ(s->updates, 2);
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "boom"));
}

// Two facilities of different types, each with work in one phase of its own.
class PhaseModuleA : public EngineModule {
public:
    PhaseModuleA() { On(FramePhase::Update, [] {}); }
};
class PhaseModuleB : public EngineModule {
public:
    PhaseModuleB() { On(FramePhase::Render, [] {}); }
};

TEST(EngineTest, AProfiledFrameNamesEachModuleByItsTypeAndEachComponentPass) {
    test::TestWorld tw;
    PhaseModuleA a;
    PhaseModuleB b;
    tw.engine().AddModule(&a);
    tw.engine().AddModule(&b);
    FrameProfile profile;
    FrameProfile::active = &profile;
    tw.Step(3);
    // The pointer is static and the profile is a local, so it must be cleared before the test
    // ends. The modules are locals too and are destroyed before the world, so they have to be
    // removed from the engine first.
    FrameProfile::active = nullptr;
    tw.engine().RemoveModule(&b);
    tw.engine().RemoveModule(&a);
    std::set<std::string> names;
    for (const auto& [name, seconds] : profile.seconds) {
        names.insert(name);
        EXPECT_GE(seconds, 0) << name;
    }
    // The set folds repeated names into one and is compared whole, so an extra entry fails the
    // test just as a missing one does.
    EXPECT_EQ(names, (std::set<std::string>{"PhaseModuleA", "PhaseModuleB", "components: fixed step", "components: update",
                                            "components: late update"}));
}

}  // namespace
