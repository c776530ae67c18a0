/*
 * Turns a car's pose and route into a steering target and a free distance ahead. Compute places a
 * probe point, finds its block, walks the route from there and then aims by rays inside the inset
 * corridor or by the polyline outside it. Pickups are gathered during the walk, before the new
 * target exists, so they are judged by the target and lines of the previous computation. The
 * chosen pickup may then replace the target, while move_to_row keeps the one from before the
 * detour.
 */
#include "ai/RQ_AI_Car_CalcMoveTo.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "ai/RQ_AI.h"
#include "ai/RQ_AI_CollisionElement.h"
#include "ai/RQ_AI_CollisionWithControls.h"
#include "ai/RQ_AI_Racing.h"
#include "ai/RQ_AI_RayTrace.h"
#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_AI_TrassaBlock.h"
#include "ai/RQ_AI_TrassaBlocks.h"
#include "ai/RQ_WayPoint.h"
#include "characters/RQ_Bonus.h"
#include "library/RQ_Zelqa_Help.h"
#include "library/RQ_Zelqa_Time.h"
#include "library/RQ_Zelqa_Vec2.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"
#include "vehicles/RQ_CarControl.h"

using eng::Vec2;
using eng::Vec3;

namespace {
Vec2 Xz(Vec3 v) { return {v.x, v.z}; }
constexpr float kWayLength = 60;  // the guide polyline ends after this many metres
// A chain of ever shorter blocks cannot run on for ever.
constexpr int kMaxWayBlocks = 256;
}  // namespace

void RQ_AI_Car_CalcMoveTo::OnCreate() {
    input = object()->GetComponent<RQ_InputControl>();
    RQ_AI_RayTrace* rays = object()->GetComponent<RQ_AI_RayTrace>();
    if (!rays) rays = object()->AddComponent<RQ_AI_RayTrace>();
    ray_trace = rays;
    RQ_AI_CollisionWithControls* detect = object()->GetComponent<RQ_AI_CollisionWithControls>();
    if (!detect) detect = object()->AddComponent<RQ_AI_CollisionWithControls>();
    // The link is set before any BuildLines call can reach the helper's UpdateIt.
    detect->move_to = this;
    car_detect = detect;
}

// Both helpers are destroyed along with this component, including ones that OnCreate found already
// on the object.
void RQ_AI_Car_CalcMoveTo::OnDestroy() {
    if (eng::World* w = object()->world()) {
        if (RQ_AI_RayTrace* r = ray_trace.get()) w->Destroy(r);
        if (RQ_AI_CollisionWithControls* d = car_detect.get()) w->Destroy(d);
    }
    ray_trace = nullptr;
    car_detect = nullptr;
    points.clear();
    points_dist.clear();
    use_blocks.clear();
    lines.clear();
    lines_offset.clear();
    bonuses.clear();
    max_speed_points.clear();
    // The counters must fall with the lists, since DrawDebug and the line tests index by them.
    line_count = add_count_points = add_count_blocks = 0;
    block_on = nullptr;
    blocks_held.reset();
}

void RQ_AI_Car_CalcMoveTo::OnUpdate() { Step(); }

void RQ_AI_Car_CalcMoveTo::Step() {
    // Calls one to nine only count; the tenth resets the counter and computes.
    if (++last_up_inex < 10) return;
    last_up_inex = 0;
    Compute();
}

void RQ_AI_Car_CalcMoveTo::Compute() {
    RQ_InputControl* in = input.get();
    RQ_AI* slot = in ? in->ai.get() : nullptr;
    RQ_AI_Trassa* route = slot ? slot->GetTrassa() : nullptr;
    RQ_Control* c = in ? in->current.get() : nullptr;
    if (!route || !c || !route->blocks) return;
    if (blocks_held != route->blocks) {
        // The route was built anew: the old block is not one of its blocks.
        blocks_held = route->blocks;
        // This raw pointer must not outlive the old shared set. A null block also makes keep false
        // below, so a new search runs in this same computation.
        block_on = nullptr;
        block_on_count = 0;
    }
    RQ_AI_TrassaBlocks& blocks = *blocks_held;
    RQ_AI_Racing* racer = slot->GetAiRacing();

    // Pose and probe point (behind the car when it reverses).
    car_dir = Xz(c->body_dir).Normalized();
    car_pos = Xz(c->body_pos);
    const float v = c->body_linear.z;
    // The factor 3.6 turns m/s into km/h: at 20 m/s the probe is 0.1 * 72 = 7.2 m ahead, at -5 m/s
    // it is 1.8 m behind.
    car_pos_with_offset_by_speed = car_pos + car_dir * (offset_by_speed * v * 3.6f);
    const Vec2 probe = car_pos_with_offset_by_speed;

    // Current block.
    const bool keep = block_on && block_on_count <= 1 && block_on->quad.Intersection(probe);
    const float now = RQ_Zelqa_Time::Game();
    // A kept block needs the probe inside its quad and a last search that found no more than one
    // block. Where blocks overlap, the search is repeated at each computation.
    if (!keep) {
        block_on_count = 0;
        if (racer) blocks.MarkBlocksByDist(racer->complite_on_lap);
        int count = 0;
        bool isOut = false;
        block_on = blocks.UnderBlock(!racer, probe, car_dir, count, isOut);
        block_on_count = count;
        if (isOut) {
            // The time is stamped only when the clock is not running, so it holds the start of the
            // stay outside.
            if (!(out_block_time > FLT_MIN)) out_block_time = now;
        } else {
            out_block_time = 0;
        }
    } else if (racer) {
        out_block_time = 0;
        // For unit directions, below -0.5 means more than 120 degrees away from the block's
        // direction.
        if (Vec2::Dot(car_dir, block_on->dir) < -0.5f) {
            if (!(wrong_dir_time > FLT_MIN)) wrong_dir_time = now;
            if (now - wrong_dir_time > 7000 && racer->can_auto_resp) {
                // Restarting the clock demands another full 7 seconds before the next Resp call.
                wrong_dir_time = 0;
                if (RQ_CarControl* car = c->ToCar()) car->Resp();
            }
        } else {
            wrong_dir_time = 0;
        }
    }

    // Guide polyline.
    bonuses.clear();
    add_count_points = 0;
    add_count_blocks = 0;
    // The probe is point 0, so polyline lengths are measured from it. Without a block it stays the
    // only point.
    AddPoint(probe);
    CalcWayBlocks(block_on, probe, car_dir, 0);

    // Target.
    const RQ_AI_TrassaBlock* inset = block_on ? (block_on->offset ? block_on->offset.get() : block_on) : nullptr;
    if (inset && inset->quad.Intersection(probe)) {
        // The lines must be rebuilt first, because both the speed probe and the rays test against
        // them.
        BuildLines();
        CalculateMaxSpeed();
        if (RQ_AI_RayTrace* rays = ray_trace.get()) {
            // The rays use the inset lines, whereas the speed probe uses the plain walls.
            rays->DoRay(lines_offset, line_count, probe, block_on->dir);
            move_to = move_to_row = rays->GetBestPoint(probe, car_dir);
            has_move_to = true;
        }
    } else {
        // At 15 m/s, forwards or backwards, this gives 40 m; at standstill it is 10 m.
        const float ahead = std::fabs(v * 2) + 10;
        Vec2 p;
        // If the polyline is shorter than this, a target from an earlier computation stays in
        // force.
        if (GetPointOnWayByOffset(ahead, p)) {
            move_to = p;
            has_move_to = true;
        } else if (!has_move_to) {
            // No target was ever worked out (no block yet): straight on, never the world origin.
            move_to = probe + car_dir * ahead;
        }
        dist_to_max_speed = ahead;
        first_stena = move_to_row = move_to;
    }
    // The detour comes after move_to_row is set, so it changes move_to alone, and dir_to below
    // follows the detour.
    if (!bonuses.empty()) CaclWayToBonus();
    dir_to = (move_to - probe).Normalized();
}

float RQ_AI_Car_CalcMoveTo::GetAngeToBlock(const RQ_AI_TrassaBlock* block, Vec2 point) const {
    return GuidePolyline::GetAngeToBlock(car_dir, block, point);
}

void RQ_AI_Car_CalcMoveTo::CalcWayBlocks(RQ_AI_TrassaBlock* block, Vec2 start, Vec2 dir, float lengthSoFar) {
    // The walk is a loop: each pass is one block of the chain.
    for (int guard = 0; block && guard < kMaxWayBlocks; ++guard) {
        BuildBonuses(block);
        const RQ_LineVector2& exit = block->offset ? block->offset->line_out : block->line_out;
        Vec2 q;
        // When the heading does not cross the exit line within 1000 m, the block's exit position
        // serves as the point.
        if (!exit.intersection(RQ_LineVector2(start, start + dir * 1000), q)) {
            q = block->pos_out;
            dir = (start - q).Normalized();
        }
        AddPoint(q);
        AddUseBlock(block);
        lengthSoFar += (start - q).Magnitude();
        // Tested after the point is added, so the polyline may run past the limit: blocks of 25 m
        // give 25, 50 and 75, and the third is still included.
        if (lengthSoFar >= kWayLength) return;
        RQ_AI_TrassaBlock* next = nullptr;
        // A lone successor is taken even when its far way point is marked stop; the mark only
        // matters at a fork.
        if (block->out_blocks.size() == 1) {
            next = block->out_blocks.front();
        } else {
            float best = 0;
            for (RQ_AI_TrassaBlock* o : block->out_blocks) {
                const RQ_WayPoint* w = o ? o->wp_out.get() : nullptr;
                if (!o || (w && w->stop)) continue;
                const float score = GetAngeToBlock(o, q);
                // The strict comparison keeps the first of equal scores. If every branch is ruled
                // out, next stays null and the walk ends.
                if (!next || score > best) {
                    next = o;
                    best = score;
                }
            }
        }
        block = next;
        start = q;
    }
}

void RQ_AI_Car_CalcMoveTo::BuildLines() {
    if (!RQ_AI_CollisionElement::arr.empty()) throw std::runtime_error("imp it");
    // Restarting the polyline leaves the lines alone, so the old ones are dropped here before the
    // new walls go in.
    line_count = 0;
    AddWallsOfUsedBlocks();
    if (RQ_AI_CollisionWithControls* d = car_detect.get()) d->UpdateIt();
}

void RQ_AI_Car_CalcMoveTo::CalculateMaxSpeed() {
    RQ_InputControl* in = input.get();
    RQ_Control* c = in ? in->current.get() : nullptr;
    if (!c) return;
    const float s = in->GetHorizontal();
    const float k = c->ang;
    // Stronger steering splits the probe into more legs: 0.7 gives 4, 0.4 gives 3, 0.1 gives 2 and
    // 0 gives 1.
    const int steps = std::fabs(s) > 0.6f ? 4 : std::fabs(s) > 0.3f ? 3 : s != 0 ? 2 : 1;
    max_speed_step_count = steps;
    if (max_speed_points.size() < size_t(steps) + 1) max_speed_points.resize(size_t(steps) + 1);
    // The total length does not depend on the leg count: at 10 m/s it is 40 m, so four legs are 10
    // m each.
    const float stepLen = (std::fabs(c->body_linear.z * 2) + 20) / float(steps);
    // The turn applies to each leg, the first included: an ang of 0.5 turns every leg by -20
    // degrees.
    const float turn = -40 * k * eng::kDeg2Rad;
    Vec2 dir = RQ_Zelqa_Vec2::Rot(car_dir, turn);
    // The curve starts at the car itself, not at the probe point.
    Vec2 a = car_pos;
    max_speed_points[0] = a;
    dist_to_max_speed = 0;
    for (int i = 0; i < steps; ++i) {
        const Vec2 b = a + dir * stepLen;
        if (isMaxSpeedIntersect(a, b)) {
            max_speed_points[size_t(i) + 1] = first_stena;
            // Only the part up to the wall counts: with 10 m legs and a crossing 4 m into the
            // third, the free distance is 24 m.
            dist_to_max_speed += (a - first_stena).Magnitude();
            // The ends after the hit get the start of the blocked leg, so no points of an earlier
            // probe remain among them.
            for (int j = i + 2; j <= steps; ++j) max_speed_points[size_t(j)] = a;
            return;
        }
        dist_to_max_speed += stepLen;
        max_speed_points[size_t(i) + 1] = b;
        a = b;
        dir = RQ_Zelqa_Vec2::Rot(dir, turn);
    }
}

bool RQ_AI_Car_CalcMoveTo::isMaxSpeedIntersect(Vec2 a, Vec2 b) {
    const RQ_LineVector2 step(a, b);
    bool hit = false;
    float best = 0;
    Vec2 p;
    for (int i = 0; i < line_count && i < int(lines.size()); ++i) {
        if (!lines[size_t(i)].intersection(step, p)) continue;
        const float d = (p - a).Magnitude();
        // The hit flag lets the first crossing count at any distance. Without a crossing,
        // first_stena keeps its old value.
        if (!hit || d < best) {
            hit = true;
            best = d;
            first_stena = p;
        }
    }
    return hit;
}

// ---- pickups ------------------------------------------------------------------------------------

void RQ_AI_Car_CalcMoveTo::BuildBonuses(RQ_AI_TrassaBlock* block) {
    RQ_InputControl* in = input.get();
    RQ_AI* slot = in ? in->ai.get() : nullptr;
    RQ_AI_Racing* racer = slot ? slot->GetAiRacing() : nullptr;
    // Pickups are gathered only for a racing driver, and only those farther along the lap than its
    // progress.
    if (!racer || block->bonuses.empty()) return;
    for (const auto& r : block->bonuses)
        if (RQ_Bonus* b = r.get(); b && b->dist_to_start > racer->complite_on_lap) AddBonus(b);
}

void RQ_AI_Car_CalcMoveTo::AddBonus(RQ_Bonus* bonus) {
    const Vec2 probe = car_pos_with_offset_by_speed;
    const Vec2 at = Xz(bonus->transform()->position());
    // Hidden pickups and those less than 6 m from the probe are passed over.
    if (bonus->time_hide > FLT_MIN || (at - probe).Magnitude() < 6) return;
    if (!isPrintDebug) {
        isPrintDebug = true;
        eng::Log::Warning("need imp it");
    }
    const Vec2 t = RQ_Zelqa_Help::RayCastSphere(at, max_radius_to_bonus, probe, car_dir);
    // The walk runs before the new target is set, so dir_to is the direction from the previous
    // computation. The limit of 0.9 admits about 26 degrees to either side.
    const float dot = Vec2::Dot(dir_to, (t - car_pos).Normalized());
    if (dot < 0.9f) return;
    size_t replace = bonuses.size();
    for (size_t i = 0; i < bonuses.size(); ++i) {
        const RQ_Bonus* listed = bonuses[i].get();
        if (!listed || listed->type != bonus->type) continue;
        // The list holds one pickup per type, the one with the smaller dist_to_start; on a tie the
        // listed one stays.
        if (!(bonus->dist_to_start < listed->dist_to_start)) return;
        // Only the index is noted here, so a candidate that fails the wall test below does not
        // push out the listed pickup.
        replace = i;
        break;
    }
    float wall = 100;
    // Both the row target and the lines date from the previous computation. With that target 50 m
    // away the limit is 40 m: a wall at 30 m rejects the pickup, one at 45 m does not.
    const float freeAhead = 0.8f * (probe - move_to_row).Magnitude();
    if (isIntersection(RQ_LineVector2(probe, probe + (t - probe).Normalized() * 100), probe, wall) && wall < freeAhead)
        return;
    // Other types score at most about 1, while a key starts at 0.9 + 0.3 = 1.2, so a listed key
    // wins over them.
    bonus->temp_value_need = dot + (bonus->type == RQ_Bonus::BonusType::BonusKey ? 0.3f : 0.0f);
    if (replace < bonuses.size()) bonuses[replace] = bonus;
    else bonuses.push_back(bonus);
}

void RQ_AI_Car_CalcMoveTo::CaclWayToBonus() {
    RQ_Bonus* best = nullptr;
    for (const auto& r : bonuses)
        if (RQ_Bonus* b = r.get(); b && (!best || b->temp_value_need > best->temp_value_need)) best = b;
    if (!best) return;
    // The aim is worked out afresh from the current probe and heading, and the sphere's radius is
    // max_radius_to_bonus.
    move_to = RQ_Zelqa_Help::RayCastSphere(Xz(best->transform()->position()), max_radius_to_bonus,
                                           car_pos_with_offset_by_speed, car_dir);
    RQ_InputControl* in = input.get();
    RQ_AI* slot = in ? in->ai.get() : nullptr;
    if (RQ_AI_Racing* racer = slot ? slot->GetAiRacing() : nullptr) best->dist_to_wanted = racer->complite;
}

void RQ_AI_Car_CalcMoveTo::DrawDebug() const {
    for (int i = 1; i < add_count_points; ++i)
        RQ_AI::DebugDrawLine(points[size_t(i) - 1], points[size_t(i)], eng::Color(0, 1, 0, 1));
    for (int i = 0; i < line_count; ++i)
        RQ_AI::DebugDrawLine(lines_offset[size_t(i)].a, lines_offset[size_t(i)].b, eng::Color(1, 0, 0, 1));
    // The blue line ends at the final target, so it shows a pickup detour as well.
    RQ_AI::DebugDrawLine(car_pos_with_offset_by_speed, move_to, eng::Color(0, 0, 1, 1));
    if (const RQ_AI_RayTrace* r = ray_trace.get()) r->DrawDebug(car_pos_with_offset_by_speed);
}

QV_COMPONENT(RQ_AI_Car_CalcMoveTo);
