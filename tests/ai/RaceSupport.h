#pragma once
// Racers on small hand-made routes: bodyless cars whose pose and speed the test sets (their body
// cache stays as written), each driven through an input with its AI slot, and a race that runs.
#include <cmath>
#include <vector>

#include "ai/AiGraphSupport.h"
#include "ai/RQ_AI.h"
#include "ai/RQ_AI_Car_CalcMoveTo.h"
#include "ai/RQ_AI_Car_CalcSpeed.h"
#include "ai/RQ_AI_CollisionWithControls.h"
#include "ai/RQ_AI_Racing.h"
#include "ai/RQ_AI_RayTrace.h"
#include "ai/RQ_Race.h"
#include "platform/core/World.h"
#include "players/RQ_InputControl.h"
#include "support/TestWorld.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarPh.h"

namespace race_test {

using eng::Vec2;
using eng::Vec3;

// Body cache of a control: ground position, heading in degrees (0 along +z, 90 along +x) and
// forward speed in m/s.
inline void SetPose(RQ_Control* c, Vec2 p, float yawDeg, float forward = 0) {
    const eng::Quat r = eng::Quat::Euler(0, yawDeg, 0);
    c->transform()->SetPositionAndRotation({p.x, 0, p.y}, r);
    c->body_pos = {p.x, 0, p.y};
    c->body_rot = r;
    c->body_dir = r * Vec3::Forward();
    c->body_linear = {0, 0, forward};
    c->body_linearW = c->body_dir * forward;
    c->linM = std::fabs(forward);
}

struct Racer {
    RQ_CarControl* car = nullptr;
    RQ_InputControl* input = nullptr;
    RQ_AI_Racing* driver = nullptr;
    RQ_AI_Car_CalcMoveTo* look() const { return driver->calc_move_to.get(); }
    RQ_AI_Car_CalcSpeed* speed() const { return driver->calc_speed.get(); }
    RQ_AI_CollisionWithControls* detect() const { return look()->car_detect.get(); }
    // One computation of the look-ahead, then the progress measure, as a frame of the driver does.
    void Measure() const {
        look()->Compute();
        driver->UpComplite();
    }
};

// A route of way points 50 m apart around a 200 x 50 m rectangle (a 500 m lap), or along its
// first side and on (an open sprint over the same points), with a race that runs on it.
struct Track {
    eng::test::TestWorld tw;
    ai_test::Graph g;
    RQ_AI_Trassa* route = nullptr;
    RQ_Race* race = nullptr;

    explicit Track(bool circuit = true, int laps = 3, float radius = 6)
        : g(tw.world(), {{0, 0}, {50, 0}, {100, 0}, {150, 0}, {200, 0}, {200, 50}, {150, 50}, {100, 50}, {50, 50}, {0, 50}},
            radius) {
        g.Chain(circuit);
        g.Dirs();
        route = ai_test::MakeRoute(tw.world(), RQ_AI_Trassa::Type::Race, {g.p.front(), circuit ? g.p.front() : g.p.back()});
        route->start_id = g.p.front();
        route->finish_id = circuit ? g.p.front() : g.p.back();
        route->lap_count = laps;
        route->Init();
        race = tw.world().CreateObject("Race")->AddComponent<RQ_Race>();
        RQ_Race::me = race;
        RQ_Race::isFinalLap = false;
        RQ_Race::complite_player = 0;
        RQ_Race::complite_player_CurLap = 0;
        RQ_Race::time_start_race = 0;
        race->trassa_select = route;
        race->trasses.push_back(route);
    }
    ~Track() { RQ_Race::me = nullptr; }

    // The ground point at distance d along the route's polyline (wrapping on a circuit).
    Vec2 At(float d) const {
        const size_t n = g.p.size();
        const bool closed = route->start_id.get() == route->finish_id.get();
        const size_t segs = closed ? n : n - 1;
        float total = 0;
        for (size_t i = 0; i < segs; ++i) total += Seg(i).Magnitude();
        if (closed) d = std::fmod(std::fmod(d, total) + total, total);
        for (size_t i = 0; i < segs; ++i) {
            const float len = Seg(i).Magnitude();
            if (d <= len || i + 1 == segs) return P(i) + Seg(i).Normalized() * d;
            d -= len;
        }
        return P(0);
    }
    // Heading in degrees of the route at distance d.
    float YawAt(float d) const {
        const Vec2 dir = (At(d + 0.5f) - At(d - 0.5f)).Normalized();
        return std::atan2(dir.x, dir.y) * eng::kRad2Deg;
    }

    // A racer of the given kind at route distance d, facing along the route (or against it).
    Racer Add(RQ_InputControl::Type type, float d, bool backwards = false, const char* name = "Car") {
        Racer r;
        eng::SceneObject* o = tw.world().CreateObject(name);
        r.car = o->AddComponent<RQ_CarControl>();
        SetPose(r.car, At(d), YawAt(d) + (backwards ? 180.0f : 0.0f));
        r.input = RQ_InputControl::Create(std::string("Input ") + name, type, r.car);
        r.driver = r.input->ai->InitAIRace();
        r.driver->trassa = route;
        return r;
    }

private:
    Vec2 P(size_t i) const {
        const Vec3 p = g.p[i % g.p.size()]->GetPosW();
        return {p.x, p.z};
    }
    Vec2 Seg(size_t i) const { return P(i + 1) - P(i); }
};

}  // namespace race_test
