// The racing look-ahead: the obstacle ray fan and its best point, the probe point, the guide
// polyline, the speed probe, the neighbour detector and where the target comes from.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "ai/RQ_AI_CollisionElement.h"
#include "ai/RaceSupport.h"
#include "library/RQ_Zelqa_Vec2.h"
#include "support/ExpectMath.h"

using eng::Vec2;
using eng::test::ExpectVec;
using race_test::Racer;
using race_test::SetPose;
using race_test::Track;
using Type = RQ_InputControl::Type;

namespace {

// A wall segment list for the fan.
std::vector<RQ_LineVector2> Walls(std::initializer_list<std::pair<Vec2, Vec2>> ws) {
    std::vector<RQ_LineVector2> v;
    for (auto [a, b] : ws) v.emplace_back(a, b);
    return v;
}

}  // namespace

TEST(RQ_AI_RayTrace, TheFanHas15RaysRightSideFirstStraightLast) {
    RQ_AI_RayTrace fan;
    const float expect[] = {-4, -9.2f, -15.96f, -24.748f, -36.1724f, -51.0241f, -70.3313f, 70.3313f,
                            51.0241f, 36.1724f, 24.748f, 15.96f, 9.2f, 4, 0};
    ASSERT_EQ(fan.ray_results.size(), 15u);
    for (size_t i = 0; i < 15; ++i) EXPECT_NEAR(fan.ray_results[i].ange_degree, expect[i], 1e-3f) << i;
}

TEST(RQ_AI_RayTrace, TheBestPoint) {
    struct Case {
        const char* name;
        std::vector<RQ_LineVector2> walls;
        Vec2 target;  // origin (0, 0), heading +z
    };
    const float s4 = std::sin(4 * eng::kDeg2Rad), c4 = std::cos(4 * eng::kDeg2Rad);
    const Case cases[] = {
        // No wall within 60 m: every ray is 60 m long and the -4 degree ray (first in order) wins;
        // its end lies 4.2 m right of the straight line, beyond the 4 m cross segment.
        {"open road", {}, {60 * s4, 60 * c4}},
        // A 12 m wide corridor closed 50 m ahead: the -4 degree ray reaches furthest (50.1 m), 3.5 m
        // right of the line ahead, so the target is pulled onto the line.
        {"closed corridor", Walls({{{-6, -10}, {-6, 200}}, {{6, -10}, {6, 200}}, {{-50, 50}, {50, 50}}}), {0, 50 * 1.0f}},
        // A wall across the right-hand side only: the first full-length ray on the left wins.
        {"right side blocked",
         Walls({{{0.01f, 20}, {100, 20}}, {{0.01f, 20}, {0.01f, 100}}}),
         {-60 * std::sin(70.3313f * eng::kDeg2Rad), 60 * std::cos(70.3313f * eng::kDeg2Rad)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RQ_AI_RayTrace fan;
        fan.DoRay(c.walls, int(c.walls.size()), {0, 0}, {0, 1});
        ExpectVec(fan.GetBestPoint({0, 0}, {0, 1}), c.target, 0.02f);
    }
    // The straight ray only wins when strictly longest.
    RQ_AI_RayTrace fan;
    for (auto& r : fan.ray_results) r.dist = 30, r.point = {1, 1};
    fan.ray_results.back().dist = 30.001f;
    fan.ray_results.back().point = {0, 30};
    ExpectVec(fan.GetBestPoint({0, 0}, {0, 1}), Vec2(0, 30), 1e-4f);
    // Only the first of the walls counted may stop a ray.
    std::vector<RQ_LineVector2> walls = Walls({{{-50, 10}, {50, 10}}, {{-50, 5}, {50, 5}}});
    fan.DoRay(walls, 1, {0, 0}, {0, 1});
    EXPECT_NEAR(fan.ray_results.back().dist, 10, 1e-4f);
}

TEST(RQ_AI_Car_CalcMoveTo, TheProbePointLeadsByATenthOfAMetrePerKmh) {
    Track t;
    Racer r = t.Add(Type::Ai, 120);
    for (float kmh : {100.0f, 36.0f, -36.0f}) {
        SCOPED_TRACE(kmh);
        SetPose(r.car, {120, 0}, 90, kmh / 3.6f);
        r.look()->Compute();
        ExpectVec(r.look()->car_pos_with_offset_by_speed, Vec2(120 + kmh / 10, 0), 1e-3f);
    }
}

TEST(RQ_AI_Car_CalcMoveTo, OnAnOpenStraightTheTargetIs4DegreesRight) {
    // A road 140 m wide: no wall within the fan's reach.
    Track t(true, 3, 70);
    Racer r = t.Add(Type::Ai, 60);
    r.look()->Compute();
    RQ_AI_Car_CalcMoveTo* m = r.look();
    ASSERT_TRUE(m->block_on);
    const float a = -4 * eng::kDeg2Rad;
    const Vec2 dir = RQ_Zelqa_Vec2::Rot({1, 0}, a);
    ExpectVec(m->move_to, Vec2(60, 0) + dir * 60, 0.02f);
    EXPECT_EQ(m->move_to, m->move_to_row);
    ExpectVec(m->dir_to, dir, 1e-3f);
}

TEST(RQ_AI_Car_CalcMoveTo, TheGuidePolylineRunsSixtyMetresOverTheBlocks) {
    Track t;
    Racer r = t.Add(Type::Ai, 10);
    RQ_AI_Car_CalcMoveTo* m = r.look();
    m->Compute();
    // Heading along the first street, the heading line crosses each block's inset exit.
    ASSERT_EQ(m->add_count_points, 3);
    ExpectVec(m->points[1], Vec2(50, 0), 1e-3f);
    ExpectVec(m->points[2], Vec2(100, 0), 1e-3f);
    EXPECT_NEAR(m->points_dist[2], 90, 1e-3f);
    EXPECT_EQ(m->add_count_blocks, 2);
    // Two walls per block passed, the inset ones 2 m inside the road.
    EXPECT_EQ(m->line_count, 4);
    EXPECT_NEAR(std::fabs(m->lines_offset[0].b.y), 4, 1e-3f);
    EXPECT_NEAR(std::fabs(m->lines[0].b.y), 6, 1e-3f);
}

TEST(RQ_AI_Car_CalcMoveTo, OutsideTheCorridorTheTargetLiesOnThePolyline) {
    Track t;
    Racer r = t.Add(Type::Ai, 20);
    // 5 m from the centre line: on the road, outside the 4 m inset corridor; 5 m/s.
    SetPose(r.car, {20, 5}, 90, 5);
    RQ_AI_Car_CalcMoveTo* m = r.look();
    m->Compute();
    ASSERT_TRUE(m->block_on);
    // |2v| + 10 = 20 m along the polyline from the probe point (2 m ahead).
    EXPECT_NEAR(m->dist_to_max_speed, 20, 1e-4f);
    EXPECT_NEAR((m->move_to - m->car_pos_with_offset_by_speed).Magnitude(), 20, 0.1f);
    EXPECT_EQ(m->first_stena, m->move_to);
}

TEST(RQ_AI_Car_CalcMoveTo, WithoutAnyBlockTheBotAimsAlongItsHeading) {
    Track t;
    Racer r = t.Add(Type::Ai, 20);
    // A route with no blocks at all: a lone way point.
    ai_test::Graph lone(t.tw.world(), {{500, 500}}, 6, "Lone");
    RQ_AI_Trassa* route = ai_test::MakeRoute(t.tw.world(), RQ_AI_Trassa::Type::Race, {lone.p[0]});
    route->Init();
    r.driver->trassa = route;
    SetPose(r.car, {300, 300}, 90, 10);
    r.look()->Compute();
    EXPECT_EQ(r.look()->block_on, nullptr);
    // Not the world origin: 30 m (|2v| + 10) ahead of the probe point (3.6 m ahead), along +x.
    ExpectVec(r.look()->move_to, Vec2(303.6f + 30, 300), 1e-3f);
}

TEST(RQ_AI_Car_CalcMoveTo, TheSpeedProbe) {
    struct Case {
        const char* name;
        float horizontal;  // the input's horizontal axis
        float ang;         // the car's normalised steering
        int steps;
        float turnDeg;     // of the first step
    };
    const Case cases[] = {
        {"no steering input, wheels straight", 0, 0, 1, 0},
        {"no steering input, wheels half left", 0, 0.5f, 1, -20},
        {"a little input", 0.2f, 0, 2, 0},
        {"half input", 0.5f, 0, 3, 0},
        {"full input", 1, 0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track t(true, 3, 70);  // open road: nothing stops the probe
        Racer r = t.Add(Type::Ai, 100);
        SetPose(r.car, {100, 0}, 90, 10);
        r.car->ang = c.ang;
        r.input->SetValExternal(RQ_InputControl::But::Human_Left, c.horizontal);
        r.look()->Compute();
        RQ_AI_Car_CalcMoveTo* m = r.look();
        EXPECT_EQ(m->max_speed_step_count, c.steps);
        EXPECT_NEAR(m->dist_to_max_speed, 40, 1e-3f);  // |2v| + 20
        const Vec2 first = m->max_speed_points[1] - m->max_speed_points[0];
        ExpectVec(first.Normalized(), RQ_Zelqa_Vec2::Rot({1, 0}, c.turnDeg * eng::kDeg2Rad), 1e-4f);
    }
    // A wall across the road 15 m ahead stops the probe there.
    Track t;
    Racer r = t.Add(Type::Ai, 20);
    SetPose(r.car, {20, 0}, 90, 10);
    RQ_AI_Car_CalcMoveTo* m = r.look();
    m->line_count = 0;
    m->AddLine(RQ_LineVector2({35, -10}, {35, 10}), RQ_LineVector2({35, -10}, {35, 10}));
    m->car_pos = {20, 0};
    m->car_dir = {1, 0};
    m->CalculateMaxSpeed();
    EXPECT_NEAR(m->dist_to_max_speed, 15, 1e-3f);
    ExpectVec(m->first_stena, Vec2(35, 0), 1e-3f);
}

TEST(RQ_AI_Car_CalcMoveTo, ObstacleElementsAreNotSupported) {
    EXPECT_THROW(RQ_AI_CollisionElement(), std::runtime_error);
    Track t;
    Racer r = t.Add(Type::Ai, 20);
    RQ_AI_CollisionElement::arr.push_back(nullptr);
    EXPECT_THROW(r.look()->BuildLines(), std::runtime_error);
    RQ_AI_CollisionElement::arr.clear();
}

TEST(RQ_AI_CollisionWithControls, NeighboursSlowAndPush) {
    struct Other {
        float ahead;   // metres along the heading
        float side;    // metres to the left
        float speed;   // m/s along the heading
    };
    struct Case {
        const char* name;
        float angry;
        std::vector<Other> others;
        float toUp;
        float toLeft;
        int outlineLines;
    };
    const Case cases[] = {
        {"nothing near", 0.6f, {}, 1, 0, 0},
        {"a slower car 6 m ahead", 0.6f, {{6, 0, 0}}, 0.8f, 0, 4},
        {"a faster car 6 m ahead slows but adds no lines", 0.6f, {{6, 0, 20}}, 0.8f, 0, 0},
        {"calm driver, car 4 m ahead", 0.3f, {{4, 0, 0}}, 0, 0, 4},
        {"angry driver, car 4 m ahead", 0.8f, {{4, 0, 0}}, 0.6f + 0.4f / 3, 0, 4},
        {"furious driver ignores it", 0.95f, {{4, 0, 0}}, 1, 0, 4},
        // The nearest one counts, whichever comes last.
        {"two cars ahead", 0.6f, {{5, 0, 0}, {6, 0.5f, 0}}, 0.7f, 0, 8},
        {"two cars ahead, the nearer last", 0.6f, {{6, 0.5f, 0}, {5, 0, 0}}, 0.7f, 0, 8},
        {"a car overlapping on the left", 0.6f, {{1, 2, 10}}, 1, 1, 0},
        {"a car overlapping on the right", 0.6f, {{1, -2, 10}}, 1, -1, 0},
        {"a car far behind", 0.6f, {{-30, 0, 0}}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track t(true, 3, 20);
        Racer r = t.Add(Type::Ai, 100);
        SetPose(r.car, {100, 0}, 90, 10);
        r.car->angry_level = c.angry;
        int i = 0;
        for (const Other& o : c.others) {
            eng::SceneObject* obj = t.tw.world().CreateObject("Other" + std::to_string(i++));
            RQ_CarControl* car = obj->AddComponent<RQ_CarControl>();
            SetPose(car, {100 + o.ahead, o.side}, 90, o.speed);
        }
        RQ_AI_Car_CalcMoveTo* m = r.look();
        m->line_count = 0;
        r.detect()->UpdateIt();
        EXPECT_NEAR(r.detect()->to_up, c.toUp, 1e-4f);
        EXPECT_FLOAT_EQ(r.detect()->to_left, c.toLeft);
        EXPECT_EQ(m->line_count, c.outlineLines);
    }
}

TEST(RQ_AI_CollisionWithControls, AnOutlineMovesAheadWithTheOthersVelocity) {
    Track t(true, 3, 20);
    Racer r = t.Add(Type::Ai, 100);
    SetPose(r.car, {100, 0}, 90, 10);
    RQ_CarControl* other = t.tw.world().CreateObject("Other")->AddComponent<RQ_CarControl>();
    SetPose(other, {120, 0}, 90, 5);
    RQ_AI_Car_CalcMoveTo* m = r.look();
    m->line_count = 0;
    r.detect()->UpdateIt();
    ASSERT_EQ(m->line_count, 4);
    // Look-ahead time 20 / (10 + 0.01) x 2 = about 4 s: the outline is 20 m further on; its front
    // edge first.
    const float front = 120 + 5 * (20 / 10.01f * 2) + 2.4f;
    EXPECT_NEAR(m->lines[0].a.x, front, 0.01f);
    EXPECT_NEAR(m->lines_offset[0].a.x, front + 1.5f, 0.01f);
}
