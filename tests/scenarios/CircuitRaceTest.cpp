// Whole races on the city's circuit, as scripts/play --scene RaceTest plays them: the scene starts
// a three-lap race at load, five computer drivers race player 1, whose car the test drives from the
// keyboard along the route. Null renderer: a race is minutes of game time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ai/RQ_AI.h"
#include "ai/RQ_AI_Racing.h"
#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_Race.h"
#include "ai/PoolSupport.h"
#include "ai/RQ_TrafficSpawner.h"
#include "ai/RQ_WayPoint.h"
#include "frame/RQ_Game_Camera.h"
#include "frame/RQ_Money.h"
#include "frame/RQ_mRandom.h"
#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "players/RQ_InputControl.h"
#include "support/TestWorld.h"
#include "vehicles/RQ_CarControl.h"

namespace eng::test {
namespace {

using But = RQ_InputControl::But;

// Frames of 1/60 s, one physics step each: the racing drivers decide per frame and are tuned to it.
constexpr int kFps = 60;
constexpr float kDt = 1.0f / kFps;

Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }

class CircuitRace {
public:
    explicit CircuitRace(uint32_t seed) : tw(true, TestWorld::HeadlessConfig(), TestWorld::Renderer::Null) {
        Input::State().Reset();
        RQ_Game_Camera::firstCam = nullptr;
        RQ_Game_Camera::firstCamPos = {0, 0, 0};
        // Both generators: the engine's floats and the integers of spawning and pools.
        Random::InitState(seed);
        RQ_mRandom::Seed(seed);
        Layers::Load(App::ContentDir() + "/layers.xml");
        Content::LoadScene(tw.world(), "Main", 0);
        Content::LoadScene(tw.world(), "RaceTest", 1);
        // The race alone: no traffic or passers-by for the test's driver to weave through.
        ai_test::StopTraffic(tw.world());
        moneyBefore = RQ_Money::Count();
        savedBefore = Prefs::GetString("M");
    }
    ~CircuitRace() {
        Input::State().Reset();
        RQ_Race::me = nullptr;
    }

    // Steps until the count-down is over and everyone may go; false when it never is.
    bool UntilGo() {
        for (int f = 0; f < kFps * 10; ++f) {
            tw.Step(1, kDt);
            RQ_Race* r = RQ_Race::me.get();
            if (r && RQ_Race::time_start_race > 0 && !r->racers.empty()) {
                race = r;
                player = RQ_InputControl::GetFirstUser();
                for (const auto& in : r->racers) racers.push_back(in.get());
                respawns.assign(racers.size(), 0);
                wasResp.assign(racers.size(), false);
                Route(r->trassa_select.get());
                return player && player->current && player->current->ToCar();
            }
        }
        return false;
    }

    // One frame: the test's hands on player 1's keys, then the game; records what the race shows.
    void Frame() {
        if (player && player->current && !lastFrameOfRace.finished) Drive(player->current->ToCar());
        tw.Step(1, kDt);
        if (!RQ_Race::me) return;
        for (size_t i = 0; i < racers.size(); ++i) {
            RQ_Control* c = racers[i]->current.get();
            RQ_CarControl* car = c ? c->ToCar() : nullptr;
            const bool now = car && car->resp;
            if (now && !wasResp[i]) ++respawns[i];
            wasResp[i] = now;
        }
        Snapshot();
    }

    struct Standing {
        std::vector<int> place;  // 1-based race position of each racer
        std::vector<int> laps;   // laps completed by each racer
        bool finished = false;   // player 1 crossed the line for the last time
    };

    TestWorld tw;
    int moneyBefore = 0;
    std::string savedBefore;
    RQ_Race* race = nullptr;
    RQ_InputControl* player = nullptr;
    std::vector<RQ_InputControl*> racers;
    std::vector<int> respawns;
    std::vector<bool> wasResp;
    Standing lastFrameOfRace;

private:
    std::vector<Vec3> line;  // the route's way points in driving order

    void Route(RQ_AI_Trassa* route) {
        const RQ_WayPoint* start = route ? route->start_id.get() : nullptr;
        for (const RQ_WayPoint* w = start; w && line.size() < 256;) {
            line.push_back(Flat(w->GetPosW()));
            w = w->connect_to.empty() ? nullptr : w->connect_to.front().get();
            if (w == start) break;
        }
    }

    void Snapshot() {
        Standing s;
        for (RQ_InputControl* in : racers) {
            const RQ_AI_Racing* d = in->ai ? in->ai->GetAiRacing() : nullptr;
            s.place.push_back(d ? d->pos_index + 1 : 0);
            s.laps.push_back(d ? d->lap_complite : 0);
            if (in == player && d) s.finished = d->is_finish;
        }
        lastFrameOfRace = s;
    }

    void Key(But b, bool down) { Input::State().KeyEvent(RQ_InputControl::DefKey(b), down); }

    // Follows the route's line 14 m ahead of the car's foot on it; slows for the corners.
    void Drive(RQ_CarControl* car) {
        if (!car || line.size() < 2) return;
        const Vec3 p = Flat(car->body_pos);
        size_t seg = 0;
        float best = 1e30f, along = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            const Vec3 a = line[i], b = line[(i + 1) % line.size()];
            const Vec3 ab = b - a;
            const float len2 = std::max(Vec3::Dot(ab, ab), 1e-6f);
            const float t = std::clamp(Vec3::Dot(p - a, ab) / len2, 0.0f, 1.0f);
            const float d = (a + ab * t - p).Magnitude();
            if (d < best) best = d, seg = i, along = t * std::sqrt(len2);
        }
        float ahead = 14;
        size_t i = seg;
        Vec3 aim = line[seg];
        for (int k = 0; k < int(line.size()); ++k) {
            const Vec3 a = line[i], b = line[(i + 1) % line.size()];
            const float len = (b - a).Magnitude() - along;
            if (ahead <= len) {
                aim = a + (b - a).Normalized() * (along + ahead);
                break;
            }
            ahead -= std::max(len, 0.0f);
            along = 0;
            i = (i + 1) % line.size();
            aim = line[i];
        }
        // The next way point where the line turns, and how far it is.
        float toCorner = 1e30f;
        {
            float run = (line[(seg + 1) % line.size()] - p).Magnitude();
            for (size_t k = 1; k < line.size(); ++k) {
                const size_t j = (seg + k) % line.size();
                const Vec3 in = (line[j] - line[(j + line.size() - 1) % line.size()]).Normalized();
                const Vec3 out = (line[(j + 1) % line.size()] - line[j]).Normalized();
                if (Vec3::Dot(in, out) < 0.9f) {
                    toCorner = run;
                    break;
                }
                run += (line[(j + 1) % line.size()] - line[j]).Magnitude();
            }
        }
        const Vec3 to = (aim - p).Normalized();
        float side = Vec3::Dot(Flat(car->transform()->right()).Normalized(), to);
        // A point behind the car: full lock towards it, never straight on away from it.
        if (Vec3::Dot(Flat(car->transform()->forward()).Normalized(), to) < 0) side = side < 0 ? -1.0f : 1.0f;
        // Up to kTop on the straights, down to 9 m/s at a corner, braking at about 3.5 m/s² into it.
        const float target = std::min(kTop, 9.0f + std::sqrt(7.0f * std::max(toCorner - 12.0f, 0.0f)));
        const float v = car->body_linear.z;
        // Wedged (against a wall or a car) for a second and a half: back out for a second, steering the other way.
        stuck = std::fabs(v) < 1.0f ? stuck + 1 : 0;
        if (stuck > kFps * 3 / 2) reverse = kFps, stuck = 0;
        if (reverse > 0) {
            --reverse;
            Key(But::Car_Right, side < 0);
            Key(But::Car_Left, side > 0);
            Key(But::Car_Gaz, false);
            Key(But::Car_Tormoz, true);
            return;
        }
        Key(But::Car_Right, side > 0.04f);
        Key(But::Car_Left, side < -0.04f);
        Key(But::Car_Gaz, v < target - 0.5f);
        Key(But::Car_Tormoz, v > target + 1.0f);
    }
    static constexpr float kTop = 24;
    int stuck = 0, reverse = 0;
};

// Every racer's car: where it is and how it points, rounded to centimetres and thousandths.
uint64_t PoseHash(const CircuitRace& r) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](int64_t v) {
        h ^= uint64_t(v);
        h *= 1099511628211ull;
    };
    for (RQ_InputControl* in : r.racers) {
        const RQ_Control* c = in->current.get();
        if (!c) {
            mix(-1);
            continue;
        }
        const Vec3 p = c->transform()->position();
        const Quat q = c->transform()->rotation();
        for (float v : {p.x, p.y, p.z}) mix(std::llround(v * 100));
        for (float v : {q.x, q.y, q.z, q.w}) mix(std::llround(v * 1000));
    }
    return h;
}

TEST(CircuitRace, ThreeLapsWithFiveBotsPayTheTopThreeOnce) {
    CircuitRace r(7);
    ASSERT_TRUE(r.UntilGo());
    ASSERT_EQ(r.racers.size(), 6u);
    EXPECT_EQ(r.racers[0], r.player);
    // Until the race is over, at most ten minutes of game time.
    int frames = 0;
    while (RQ_Race::me && frames < kFps * 600) r.Frame(), ++frames;
    ASSERT_EQ(RQ_Race::me.get(), nullptr) << "the race is still on after " << frames / kFps << " s";
    const CircuitRace::Standing& s = r.lastFrameOfRace;
    ASSERT_TRUE(s.finished) << "player 1 never finished";

    std::vector<int> places = s.place;
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(s.laps[0], 3);
    for (size_t i = 1; i < r.racers.size(); ++i) {
        EXPECT_GE(s.laps[i], 2) << "bot " << i;
        EXPECT_LE(r.respawns[i], 2) << "bot " << i;
    }
    const bool paid = s.place[0] <= 3;
    const int money = r.moneyBefore + (paid ? 5000 : 0);
    EXPECT_EQ(RQ_Money::Count(), money) << "player 1 placed " << s.place[0];
    EXPECT_EQ(Prefs::GetString("M"), paid ? std::to_string(money) : r.savedBefore);
    // Nothing more is paid afterwards.
    r.tw.Step(kFps, kDt);
    EXPECT_EQ(RQ_Money::Count(), money);
}

TEST(CircuitRace, TheSameSeedRunsTheSameRace) {
    struct Result {
        std::vector<int> place;
        uint64_t poses;
        float leastDriven;  // metres the slowest racer got from its grid place
    };
    auto run = [](uint32_t seed) {
        CircuitRace r(seed);
        EXPECT_TRUE(r.UntilGo());
        std::vector<Vec3> grid;
        for (RQ_InputControl* in : r.racers) grid.push_back(in->current->transform()->position());
        for (int f = 0; f < kFps * 25 && RQ_Race::me; ++f) r.Frame();
        float least = 1e30f;
        for (size_t i = 0; i < r.racers.size(); ++i)
            least = std::min(least, (Flat(r.racers[i]->current->transform()->position()) - Flat(grid[i])).Magnitude());
        return Result{r.lastFrameOfRace.place, PoseHash(r), least};
    };
    const Result a = run(11), b = run(11);
    ASSERT_EQ(a.place.size(), 6u);
    EXPECT_GT(a.leastDriven, 100) << "every car is on its way";
    EXPECT_EQ(a.place, b.place);
    EXPECT_EQ(a.poses, b.poses);
}

}  // namespace
}  // namespace eng::test
