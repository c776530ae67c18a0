// The plain run in the city with traffic: player 1's car is driven round the streets (the test
// hands it to the traffic driver), traffic cars and pedestrians come and go around it, keep to
// their lanes and walkways, and the pools make no more actors than they lend out at once. A
// minute of play by default; QV_TRAFFIC_MINUTES=5 runs five.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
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
#include "characters/RQ_RagDoll.h"
#include "frame/RQ_Game_Camera.h"
#include "frame/RQ_mRandom.h"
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
    eng::test::TestWorld tw{true, eng::test::TestWorld::HeadlessConfig(), eng::test::TestWorld::Renderer::Null};
    CityRun() {
        RQ_mRandom::Seed(21);  // the same traffic every run
        RQ_Game_Camera::firstCam = nullptr;
        RQ_Game_Camera::firstCamPos = {0, 0, 0};
        eng::Layers::Load(eng::App::ContentDir() + "/layers.xml");
        eng::Content::LoadScene(tw.world(), "Main", 0);
        eng::Content::LoadScene(tw.world(), eng::Content::WorldOf("Main"), 1);
    }
};

// Distance from p to the nearest block of blocks (0 inside one), and that block's width.
float OffBlock(const RQ_AI_TrassaBlocks& blocks, Vec2 p, float& width) {
    const RQ_AI_TrassaBlock* b = blocks.FindByPerpendicular(p, true);
    if (!b) return 1e9f;
    width = 2 * (b->wp_in ? b->wp_in->radius : 0);
    return b->PerpendicularDist(p);
}

// How long (s) each actor has been off its network, and the worst case so far.
struct OffTimes {
    std::map<const RQ_Control*, float> since;
    float longest = 0;
    std::string worst;
    void Sample(const RQ_Control* c, bool off, float dt, float now, float d, float width) {
        float& t = since[c];
        t = off ? t + dt : 0;
        if (t <= longest) return;
        longest = t;
        std::ostringstream s;
        s << c->object()->name << " at " << c->body_pos.x << ' ' << c->body_pos.y << ' ' << c->body_pos.z << ", "
          << d << " m from the nearest centre line (width " << width << ") at " << now << " s";
        worst = s.str();
    }
    // Forgets an actor that went back to its pool.
    void Forget(const RQ_Control* c) { since.erase(c); }
};

int Minutes() {
    const char* m = std::getenv("QV_TRAFFIC_MINUTES");
    const int n = m ? std::atoi(m) : 0;
    return n > 0 ? n : 1;
}

}  // namespace

TEST(TrafficScenario, InTheCityTrafficKeepsToItsLanesPeopleToTheWalkwaysAndThePoolsHold) {
    CityRun run;
    run.tw.Step(30);
    RQ_InputControl* p1 = RQ_InputControl::GetFirstUser();
    ASSERT_NE(p1, nullptr);
    if (RQ_PlayerControl* person = p1->currentPlayer(); person && !p1->current->ToCar()) {
        // Player 1 starts on foot beside a car: the enter key gets in.
        eng::LogCapture unarmed;  // getting in unarmed is reported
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
    eng::LogCapture log;

    RQ_TrafficSpawner* carSpawner = RQ_TrafficSpawner::GetByType(Kind::Car);
    RQ_TrafficSpawner* humanSpawner = RQ_TrafficSpawner::GetByType(Kind::Human);
    ASSERT_TRUE(carSpawner && humanSpawner);
    RQ_AI_Trassa* roads = carSpawner->FirstTrassa();
    RQ_AI_Trassa* walkways = humanSpawner->FirstTrassa();
    ASSERT_TRUE(roads && walkways);
    RQ_ControlArray* cars = RQ_ControlArray::byType(Kind::Car);
    RQ_ControlArray* people = RQ_ControlArray::byType(Kind::Human);
    auto made = [](const RQ_ControlArray* pool) { return pool->free_items.size() + pool->used_items.size(); };

    constexpr float kDt = 1.0f / 60.0f;
    constexpr int kSample = 6;  // frames between checks
    const int frames = Minutes() * 60 * 60;
    const int settled = frames / 2;  // the pools are full by then
    std::map<const RQ_TrafficItem*, bool> wasOut;
    int appeared = 0, appearedAhead = 0, appearedNear = 0, vanished = 0, vanishedNear = 0, carsSeen = 0, peopleSeen = 0;
    std::string overlap;
    OffTimes carsOff, peopleOff;
    // People seen at a wheel or knocked down, not yet back on a walkway.
    std::set<const RQ_Control*> returning;
    // What each pool had made once the traffic was out, and the most it has lent at once: past
    // that point a pool makes an actor only when more are out at once than ever before (a street
    // with more parked cars near it), never while one it made could serve.
    size_t carsSettled = 0, peopleSettled = 0, carsMostLent = 0, peopleMostLent = 0;
    const float carMinDist = carSpawner->MinDist;
    float driven = 0;
    Vec3 last = playerCar->body_pos;

    for (int f = 1; f <= frames; ++f) {
        run.tw.Step(1, kDt);
        carsMostLent = std::max(carsMostLent, cars->used_items.size());
        peopleMostLent = std::max(peopleMostLent, people->used_items.size());
        if (f == settled) carsSettled = made(cars), peopleSettled = made(people);
        if (f % kSample) continue;
        const float now = float(f) * kDt;
        const float dt = kDt * kSample;
        const Vec3 cam = RQ_Game_Camera::firstCamPos;
        const Vec3 v = playerCar->body_linearW;
        driven += Vec3::Distance(playerCar->body_pos, last);
        last = playerCar->body_pos;

        // Appearing and vanishing traffic cars.
        std::map<const RQ_TrafficItem*, bool> nowOut;
        std::vector<const RQ_Control*> out;
        for (const auto& r : cars->used_items)
            if (const RQ_TrafficItem* item = r.get(); item && item->countedBySpawner && item->object()->activeSelf()) {
                nowOut[item] = true;
                out.push_back(item->control.get());
            }
        for (const auto& [item, _] : nowOut)
            if (!wasOut.count(item)) {
                ++appeared;
                const Vec3 to = item->control->body_pos - cam;
                if (Vec3::Dot(Vec3(v.x, 0, v.z), Vec3(to.x, 0, to.z)) > 0 || Vec3(v.x, 0, v.z).Magnitude() < 3) ++appearedAhead;
                // Beyond MinDist of the camera when put down (less what it drove since).
                if (Vec2(to.x, to.z).Magnitude() < carMinDist - 5) ++appearedNear;
            }
        for (const auto& [item, _] : wasOut)
            if (!nowOut.count(item)) {
                ++vanished;
                if (Vec3::Distance(item->control->body_pos, cam) < 1.5f * carMinDist) ++vanishedNear;
                carsOff.Forget(item->control.get());
            }
        wasOut = nowOut;

        for (const RQ_Control* c : out) {
            // Only a car its traffic driver drives keeps to its lane (a crash can throw the
            // driver out through the windscreen and leave the car where it came to rest).
            const RQ_InputControl* in = c->input.get();
            const RQ_AI* ai = in ? in->ai.get() : nullptr;
            if (!ai || !ai->isCarTraffic()) {
                carsOff.Forget(c);
                continue;
            }
            ++carsSeen;
            float width = 0;
            const float d = OffBlock(*roads->blocks, Xz(c->body_pos), width);
            carsOff.Sample(c, d > width, dt, now, d, width);
        }
        // Two cars going the same way with their centres 2 m apart sit inside each other.
        for (size_t i = 0; i < out.size(); ++i)
            for (size_t j = i + 1; j < out.size(); ++j) {
                const Vec3 a = out[i]->body_pos, b = out[j]->body_pos;
                const bool sameWay = Vec3::Dot(out[i]->body_dir, out[j]->body_dir) > 0.7f;
                if (sameWay && Vec3::Distance(a, b) < 2.0f && overlap.empty()) {
                    std::ostringstream s;
                    s << out[i]->object()->name << " and " << out[j]->object()->name << " at " << a.x << ' ' << a.z << " at " << now << " s";
                    overlap = s.str();
                }
            }
        for (const auto& r : people->used_items) {
            const RQ_TrafficItem* item = r.get();
            if (!item || !item->object()->activeSelf()) {
                if (item) peopleOff.Forget(item->control.get());
                continue;
            }
            const RQ_Control* c = item->control.get();
            if (c && c->parent_control) returning.insert(c);  // until they reach a walkway
            if (!c || c->parent_control) continue;  // seated drivers
            ++peopleSeen;
            float width = 0;
            const float d = OffBlock(*walkways->blocks, Xz(c->body_pos), width);
            // Someone knocked down lies where they fell and a driver out of a car starts from the
            // road: both walk back from there, and count once they reached a walkway.
            const auto* p = dynamic_cast<const RQ_PlayerControl*>(c);
            const RQ_RagDoll* rd = p ? p->ragdoll.get() : nullptr;
            if (rd && rd->isUsed()) returning.insert(c);
            if (d <= width) returning.erase(c);
            if (returning.count(c)) {
                peopleOff.Forget(c);
                continue;
            }
            peopleOff.Sample(c, d > width, dt, now, d, width);
        }
    }
    EXPECT_GT(driven, 100.0f * float(Minutes())) << "player 1's car went round the city";
    EXPECT_GT(appeared, 5 * Minutes());
    EXPECT_GT(vanished, 2 * Minutes());
    EXPECT_GT(appearedAhead * 2, appeared) << appearedAhead << " of " << appeared << " appeared ahead";
    EXPECT_EQ(appearedNear, 0) << "traffic cars appear beyond the camera's reach";
    EXPECT_EQ(vanishedNear, 0) << "traffic cars vanish only out of the camera's reach";
    EXPECT_GT(carsSeen, 0) << "traffic cars driven by their drivers";
    EXPECT_GT(peopleSeen, 0);
    EXPECT_LE(carsOff.longest, 3.0f) << "a traffic car left its lane: " << carsOff.worst;
    EXPECT_LE(peopleOff.longest, 3.0f) << "a pedestrian left the walkways: " << peopleOff.worst;
    EXPECT_EQ(overlap, "") << "two traffic cars overlap";
    EXPECT_LE(made(cars), std::max(carsSettled, carsMostLent)) << "the car pool grew beyond what it lent at once";
    EXPECT_LE(made(people), std::max(peopleSettled, peopleMostLent)) << "the people pool grew beyond what it lent at once";
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
}
