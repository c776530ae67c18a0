// Scripted driving of the test track's car: the development switch hands the keyboard to it, and
// the same script played twice ends in the same pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/core/App.h"
#include "platform/core/Random.h"
#include "platform/input/InputModule.h"
#include "scenarios/TestTrackSupport.h"

using eng::Vec3;
using eng::test::TestTrack;

namespace {

uint64_t Mix(uint64_t h, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return (h ^ (bits + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)));
}

// A scripted lap of action values: (first frame, throttle, brake, steer, hand brake).
struct Cue {
    int frame;
    float gas, brake, steer;
    bool hand;
};
constexpr Cue kLap[] = {{0, 1, 0, 0, false},   {90, 1, 0, 0.6f, false}, {150, 0.4f, 0, -0.4f, false},
                        {200, 0, 1, 0, false}, {240, 0, 0, 1, true},    {270, 0.8f, 0, 0, false}};

uint64_t DriveLap() {
    eng::Random::InitState(11);
    TestTrack t;
    EXPECT_NE(t.car, nullptr);
    if (!t.car) return 0;
    size_t next = 0;
    for (int f = 0; f < 300; ++f) {
        if (next < std::size(kLap) && kLap[next].frame == f) {
            const Cue& c = kLap[next++];
            t.Throttle(c.gas);
            t.Brake(c.brake);
            t.Steer(c.steer);
            t.HandBrake(c.hand);
        }
        t.tw.Step(1);
    }
    uint64_t h = 1469598103934665603ull;
    for (eng::Transform* tr : {t.car->transform(), t.car->wheels[0]->transform(), t.car->wheels[3]->transform()}) {
        const Vec3 p = tr->position();
        const eng::Quat q = tr->rotation();
        for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) h = Mix(h, v);
    }
    EXPECT_GT(Vec3::Distance(t.body()->position(), Vec3(0, 0, 0)), 20);
    return h;
}

}  // namespace

TEST(TestTrackScript, TheSameScriptTwiceGivesTheSamePose) {
    const uint64_t a = DriveLap();
    const uint64_t b = DriveLap();
    EXPECT_NE(a, 0u);
    EXPECT_EQ(a, b);
}

TEST(TestTrackScript, F1HandsTheKeyboardToTheCarAndTheKeysDriveIt) {
    struct Dev {  // a development run (--dev)
        Dev() { eng::App::SetDevelopmentBuild(true); }
        ~Dev() { eng::App::SetDevelopmentBuild(false); }
    } dev;
    TestTrack t({0, 0, 0}, 0, true);  // with the main scene: its root, split screen and player 1
    ASSERT_NE(t.car, nullptr);
    // The test's computer driver lets the car go; player 1 drives nothing yet.
    t.input->SetCurrent(nullptr);
    RQ_InputControl* player = RQ_InputControl::GetFirstUser();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->isInputKeyBoard);
    eng::InputModule* in = t.tw.engine().FindModule<eng::InputModule>();
    ASSERT_NE(in, nullptr);
    eng::InputScript script;
    std::string err;
    ASSERT_TRUE(script.Parse("1 key down F1\n2 key up F1\n4 key down W\n", &err)) << err;
    in->SetScript(std::move(script));
    const Vec3 start = t.body()->position();
    t.tw.Step(3);
    EXPECT_EQ(player->current.get(), t.car);
    EXPECT_EQ(t.car->input.get(), player);
    t.tw.Step(100);
    EXPECT_GT(t.Kmh(), 10);
    EXPECT_GT(t.body()->position().z - start.z, 5);
}

// The documented scripted lap (content/scripts/TestTrackLap.txt) on the driver's values: full
// throttle down the straight, then full left lock held through a turn entered at about 75 km/h.
// The car runs wide on its four wheels; it used to lift its right side and roll onto its roof.
TEST(TestTrackScript, TheDocumentedLapKeepsTheCarOnItsWheels) {
    TestTrack t;
    ASSERT_NE(t.car, nullptr);
    float topKmh = 0, minUp = 1, turned = 0;
    Vec3 prev = t.car->transform()->forward();
    for (int f = 0; f < 330; ++f) {
        t.Throttle(f >= 20 ? 1 : 0);
        t.Steer(f >= 200 && f < 320 ? 1 : 0);
        t.tw.Step(1);
        topKmh = std::max(topKmh, t.Kmh());
        minUp = std::min(minUp, t.car->transform()->up().y);
        const Vec3 fw = t.car->transform()->forward();
        turned += Vec3::SignedAngle(Vec3(prev.x, 0, prev.z), Vec3(fw.x, 0, fw.z), Vec3::Up());
        prev = fw;
    }
    EXPECT_GT(topKmh, 70);
    EXPECT_GT(std::fabs(turned), 45) << "the car did not turn";
    EXPECT_GT(minUp, 0.95f);
}
