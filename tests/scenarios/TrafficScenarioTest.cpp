// Five minutes of the plain run in the city with traffic: player 1's car is driven round the
// streets (the test hands it to the traffic driver), traffic cars and pedestrians come and go
// around it, keep to their lanes and walkways, and the pools stop growing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ai/RQ_AI.h"
#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_AI_TrassaBlock.h"
#include "ai/RQ_AI_TrassaBlocks.h"
#include "ai/RQ_ControlArray.h"
#include "ai/RQ_TrafficItem.h"
#include "ai/RQ_TrafficSpawner.h"
#include "ai/RQ_WayPoint.h"
#include "characters/RQ_PlayerControl.h"
#include "frame/RQ_Game_Camera.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/input/InputModule.h"
#include "platform/input/InputScript.h"
#include "players/RQ_InputControl.h"
#include "support/TestWorld.h"
#include "vehicles/RQ_CarControl.h"

using eng::Vec2;
using eng::Vec3;
using Kind = RQ_ControlArray::Type;

namespace {

Vec2 Xz(Vec3 v) { return {v.x, v.z}; }

// The main scene with the city under it, as the plain run loads them, on the null renderer.
struct CityRun {
    static eng::EngineConfig NullRenderer() {
        eng::EngineConfig c = eng::test::TestWorld::HeadlessConfig();
        c.render = "null";
        return c;
    }
    eng::test::TestWorld tw{true, NullRenderer()};
    CityRun() {
        RQ_Game_Camera::firstCam = nullptr;
        RQ_Game_Camera::firstCamPos = {0, 0, 0};
        eng::Layers::Load(eng::App::ContentDir() + "/layers.xml");
        eng::Content::LoadScene(tw.world(), "Main", 0);
        eng::Content::LoadScene(tw.world(), eng::Content::WorldOf("Main"), 1);
    }
};

// Distance from p to the centre line of the nearest block of blocks, and that block's width.
float OffBlock(const RQ_AI_TrassaBlocks& blocks, Vec2 p, float& width) {
    const RQ_AI_TrassaBlock* b = blocks.FindByPerpendicular(p, true);
    if (!b) return 1e9f;
    width = 2 * (b->wp_in ? b->wp_in->radius : 0);
    return b->PerpendicularDist(p);
}

// How long (s) each actor has been off its network, and the longest so far.
struct OffTimes {
    std::map<const RQ_Control*, float> since;
    float longest = 0;
    void Sample(const RQ_Control* c, bool off, float dt) {
        float& t = since[c];
        t = off ? t + dt : 0;
        longest = std::max(longest, t);
    }
};

}  // namespace

TEST(TrafficScenario, FiveMinutesInTheCityKeepTrafficOnItsLanesAndPeopleOnTheWalkways) {
    eng::LogCapture log;
    CityRun run;
    run.tw.Step(30);
    RQ_InputControl* p1 = RQ_InputControl::GetFirstUser();
    ASSERT_NE(p1, nullptr);
    if (RQ_PlayerControl* person = p1->currentPlayer(); person && !p1->current->ToCar()) {
        // Player 1 starts on foot beside a car: the enter key gets in.
        eng::InputScript script;
        ASSERT_TRUE(script.Parse("1 key down E\n3 key up E\n"));
        run.tw.engine().FindModule<eng::InputModule>()->SetScript(std::move(script));
        for (int f = 0; f < 600 && person->carState != RQ_PlayerControl::CarState::InCar; ++f) run.tw.Step(1);
    }
    RQ_Control* playerCar = p1->current.get();
    ASSERT_TRUE(playerCar && playerCar->ToCar()) << "player 1 sits in a car";
    // The test drives: player 1's keys are off and the traffic driver steers the car.
    p1->isInputKeyBoard = false;
    p1->isJoyInput = false;
    ASSERT_NE(p1->ai->InitAiCarTraffic(), nullptr);

    RQ_TrafficSpawner* carSpawner = RQ_TrafficSpawner::GetByType(Kind::Car);
    RQ_TrafficSpawner* humanSpawner = RQ_TrafficSpawner::GetByType(Kind::Human);
    ASSERT_TRUE(carSpawner && humanSpawner);
    RQ_AI_Trassa* roads = carSpawner->FirstTrassa();
    RQ_AI_Trassa* walkways = humanSpawner->FirstTrassa();
    ASSERT_TRUE(roads && walkways);
    RQ_ControlArray* cars = RQ_ControlArray::byType(Kind::Car);
    RQ_ControlArray* people = RQ_ControlArray::byType(Kind::Human);
    auto pooled = [&] { return cars->free_items.size() + cars->used_items.size() + people->free_items.size() + people->used_items.size(); };

    constexpr float kDt = 1.0f / 60.0f;
    constexpr int kSample = 6;  // frames between checks
    constexpr int kFrames = 5 * 60 * 60;
    std::map<const RQ_TrafficItem*, bool> wasOut;
    int appeared = 0, appearedAhead = 0, vanished = 0, vanishedNear = 0, overlaps = 0, carsSeen = 0, peopleSeen = 0;
    OffTimes carsOff, peopleOff;
    size_t pooledAfterAMinute = 0;
    const float carMinDist = carSpawner->MinDist;
    float driven = 0;
    Vec3 last = playerCar->body_pos;

    for (int f = 1; f <= kFrames; ++f) {
        run.tw.Step(1, kDt);
        if (f == 60 * 60) pooledAfterAMinute = pooled();
        if (f % kSample) continue;
        const float dt = kDt * kSample;
        const Vec3 cam = RQ_Game_Camera::firstCamPos;
        const Vec3 v = playerCar->body_linearW;
        driven += Vec3::Distance(playerCar->body_pos, last);
        last = playerCar->body_pos;

        std::vector<const RQ_Control*> out;
        for (const auto& r : cars->used_items) {
            const RQ_TrafficItem* item = r.get();
            if (!item || !item->countedBySpawner || !item->object()->activeSelf()) continue;
            const RQ_Control* c = item->control.get();
            out.push_back(c);
        }
        // Appearing and vanishing traffic cars.
        std::map<const RQ_TrafficItem*, bool> nowOut;
        for (const auto& r : cars->used_items)
            if (const RQ_TrafficItem* item = r.get(); item && item->countedBySpawner && item->object()->activeSelf()) nowOut[item] = true;
        for (const auto& [item, _] : nowOut)
            if (!wasOut.count(item)) {
                ++appeared;
                const Vec3 to = item->control->body_pos - cam;
                if (Vec3::Dot(Vec3(v.x, 0, v.z), Vec3(to.x, 0, to.z)) > 0 || Vec3(v.x, 0, v.z).Magnitude() < 3) ++appearedAhead;
            }
        for (const auto& [item, _] : wasOut)
            if (!nowOut.count(item)) {
                ++vanished;
                if (Vec3::Distance(item->control->body_pos, cam) < 1.5f * carMinDist) ++vanishedNear;
            }
        wasOut = nowOut;

        for (const RQ_Control* c : out) {
            ++carsSeen;
            float width = 0;
            const float d = OffBlock(*roads->blocks, Xz(c->body_pos), width);
            carsOff.Sample(c, d > width, dt);
        }
        for (size_t i = 0; i < out.size(); ++i)
            for (size_t j = i + 1; j < out.size(); ++j) {
                const Vec3 a = out[i]->body_pos, b = out[j]->body_pos;
                const bool sameWay = Vec3::Dot(out[i]->body_dir, out[j]->body_dir) > 0.7f;
                if (sameWay && Vec3::Distance(a, b) < 2.0f) ++overlaps;
            }
        for (const auto& r : people->used_items) {
            const RQ_TrafficItem* item = r.get();
            if (!item || !item->object()->activeSelf()) continue;
            const RQ_Control* c = item->control.get();
            if (!c || c->parent_control) continue;  // seated drivers
            ++peopleSeen;
            float width = 0;
            const float d = OffBlock(*walkways->blocks, Xz(c->body_pos), width);
            peopleOff.Sample(c, d > width, dt);
        }
    }
    EXPECT_GT(driven, 1000) << "player 1's car went round the city";
    EXPECT_GT(appeared, 20);
    EXPECT_GT(vanished, 10);
    EXPECT_GE(appearedAhead, appeared * 9 / 10) << appearedAhead << " of " << appeared << " appeared ahead";
    EXPECT_EQ(vanishedNear, 0) << "traffic cars vanish only out of the camera's reach";
    EXPECT_GT(carsSeen, 0);
    EXPECT_GT(peopleSeen, 0);
    EXPECT_LE(carsOff.longest, 3.0f) << "a traffic car left its lane";
    EXPECT_LE(peopleOff.longest, 3.0f) << "a pedestrian left the walkways";
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(pooled(), pooledAfterAMinute) << "the pools grew after the first minute";
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
}
