// The test-track car with one bad tuning value in its content: the value is reported naming the
// file, the object and the field, the field takes its default, and the car drives on with finite
// numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frame/Quorvane.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/physics/Body.h"
#include "players/RQ_InputControl.h"
#include "support/TestWorld.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarEngine.h"
#include "vehicles/RQ_CarPh.h"
#include "vehicles/RQ_CarPhWheel.h"
#include "vehicles/RQ_CarWheel.h"
#include "vehicles/RQ_ParamWheel.h"

using namespace eng;

namespace {

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The scene is read once; each case edits its own copy of the text and loads it into a new world,
// so no case affects the next.
TEST(CarContentValues, BadTuningIsReportedReplacedAndNeverReachesTheBody) {
    std::string track;
    ASSERT_TRUE(Content::ReadFile(Content::ScenePath("TestTrack"), track));
    struct Case {
        const char* from;     // text of the shipped scene
        const char* to;       // its bad replacement
        // Looked up within the logged text, so some cases give only the beginning of the error.
        const char* message;  // the error after "track.scene.xml: "
        float (*value)(RQ_CarControl*);
        float expected;
    };
    // The friction case tells a default from the shipped value: the scene has 1.5, but 1.8 is
    // expected. In gears only the bad item is replaced, counted from 0, and the leading 0 is valid
    // there, while gear_back must be above 0. The gear_back case adds its attribute after an
    // unchanged gears list. The last mass is positive and still fits a float, yet it must be
    // refused as well.
    const Case cases[] = {
        {R"(susp_cm="14")", R"(susp_cm="0")", "Saloon: field \"susp_cm\" of RQ_ParamWheel: 0 is not above 0; using 14",
         [](RQ_CarControl* c) { return c->object()->GetComponent<RQ_ParamWheel>()->susp_cm; }, 14},
        {R"(friction="1.5")", R"(friction="-2")", "Saloon: field \"friction\" of RQ_ParamWheel: -2 is not at least 0",
         [](RQ_CarControl* c) { return c->object()->GetComponent<RQ_ParamWheel>()->friction; }, 1.8f},
        {R"(Radius_cm="32")", R"(Radius_cm="0")",
         "Saloon/Wheel FL: field \"Radius_cm\" of RQ_CarPhWheel: 0 is not above 0; using 32",
         [](RQ_CarControl* c) {
             return c->transform()->Find("Wheel FL")->object()->GetComponent<RQ_CarPhWheel>()->Radius_cm;
         },
         32},
        {R"(Radius_cm="32")", R"(Radius_cm="-32")", "Saloon/Wheel FL: field \"Radius_cm\" of RQ_CarPhWheel: -32",
         [](RQ_CarControl* c) {
             return c->transform()->Find("Wheel FL")->object()->GetComponent<RQ_CarPhWheel>()->Radius_cm;
         },
         32},
        {R"(gears="0;4.2;3.1;2.2;1.6;1")", R"(gears="0;-4.2;3.1;2.2;1.6;1")",
         "Saloon: field \"gears\" of RQ_CarEngine: item 1 (-4.2) is not at least 0; using 4.2",
         [](RQ_CarControl* c) { return c->object()->GetComponent<RQ_CarEngine>()->gears[1]; }, 4.2f},
        {R"(gears="0;4.2;3.1;2.2;1.6;1")", R"(gears="0;4.2;3.1;2.2;1.6;1" gear_back="-4")",
         "Saloon: field \"gear_back\" of RQ_CarEngine: -4 is not above 0; using 4",
         [](RQ_CarControl* c) { return c->object()->GetComponent<RQ_CarEngine>()->gear_back; }, 4},
        {R"(<Body mass="1200")", R"(<Body mass="3.4e38")", "Saloon: field \"mass\" of Body: 3.4e+38 is not above 0",
         [](RQ_CarControl* c) { return c->body->mass(); }, 1},
    };
    for (const Case& c : cases) {
        std::string text = track;
        // Only the first match is replaced, so the Radius_cm cases rely on Wheel FL being the
        // first wheel in the scene with that text.
        const size_t at = text.find(c.from);
        // If the scene's text changes, this stops the whole test instead of loading an unspoilt
        // scene.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::string(c.from).size(), c.to);

        test::TestWorld tw(true);
        Layers::Load(App::ContentDir() + "/layers.xml");
        tw.world().CreateObject("Quorvane")->AddComponent<Quorvane>();
        // Starts after the world, layers and Quorvane are set up, so the count below covers only
        // the scene's loading.
        LogCapture log;
        Content::LoadSceneText(tw.world(), text, "track.scene.xml", 1);
        SceneObject* o = tw.world().Find("Saloon");
        ASSERT_NE(o, nullptr);
        auto* car = o->GetComponent<RQ_CarControl>();
        EXPECT_TRUE(log.Contains(LogLevel::Error, std::string("track.scene.xml: ") + c.message)) << c.to;
        // Exactly one error: the bad value must not set off further ones.
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << c.to;
        // Read before any frame runs, so this is the value as loaded.
        EXPECT_FLOAT_EQ(c.value(car), c.expected) << c.to;

        // Settle, then full throttle for two seconds: every number stays finite.
        tw.Step(30);
        RQ_InputControl* in = RQ_InputControl::Create("Input AI. Saloon", RQ_InputControl::Type::Ai, car);
        // Holds the throttle fully open; the 120 frames of 1/60 s that follow make the two
        // seconds.
        in->SetValExternal(RQ_InputControl::But::Car_Gaz, 1);
        tw.Step(120);
        EXPECT_TRUE(Finite(car->body->position())) << c.to;
        EXPECT_TRUE(Finite(car->body->velocity())) << c.to;
        EXPECT_TRUE(std::isfinite(car->ph_car->speed)) << c.to;
        // A car that never moved would pass the finite checks too.
        EXPECT_GT(car->ph_car->speed, 1) << c.to;  // it really drives on the defaults
        for (const auto& w : car->wheels) EXPECT_TRUE(Finite(w->transform()->position())) << c.to;
    }
}

}  // namespace
