/*
 * Finds the most open direction by casting a fan of rays against obstacle segments and picking the
 * end of the longest one. Init fixes the angles and their order, DoRay aims the rays and measures
 * them through RayCast, and GetBestPoint compares the distances, so DoRay has to run first from
 * the same origin. GetBestPoint may move the winning point, and DrawDebug then draws it where it
 * was moved to.
 */
#include "ai/RQ_AI_RayTrace.h"

#include "ai/RQ_AI.h"
#include "library/RQ_Zelqa_Vec2.h"

using eng::Vec2;

RQ_AI_RayTrace::RQ_AI_RayTrace() { Init(DefaultAngles()); }

std::vector<float> RQ_AI_RayTrace::DefaultAngles() {
    std::vector<float> a;
    // Gives 0, 4, 9.2, 15.96, 24.7, 36.2, 51.0 and 70.3; the next value, 95.4, ends the loop.
    for (float v = 0; v < 80; v = v + 0.3f * v + 4) a.push_back(v);
    return a;
}

void RQ_AI_RayTrace::Init(const std::vector<float>& anglesDeg) {
    ray_results.clear();
    auto add = [this](float deg) {
        AiRayResult r;
        r.ange_degree = deg;
        r.ange_rad = deg * eng::kDeg2Rad;
        ray_results.push_back(r);
    };
    for (size_t k = 1; k < anglesDeg.size(); ++k) add(-anglesDeg[k]);
    for (size_t k = anglesDeg.size(); k-- > 1;) add(anglesDeg[k]);
    if (!anglesDeg.empty()) add(anglesDeg[0]);
}

void RQ_AI_RayTrace::RayCast(const std::vector<RQ_LineVector2>& lines, int count, Vec2 origin, AiRayResult& result) {
    result.dist = ray_len;
    result.point = origin + result.ray;
    const RQ_LineVector2 ray(origin, origin + result.ray);
    const int n = std::min(count, int(lines.size()));
    Vec2 hit;
    for (int i = 0; i < n; ++i) {
        if (!lines[size_t(i)].intersection(ray, hit)) continue;
        const float d = (hit - origin).Magnitude();
        if (d < result.dist) {
            result.dist = d;
            result.point = hit;
        }
    }
}

void RQ_AI_RayTrace::DoRay(const std::vector<RQ_LineVector2>& lines, int count, Vec2 origin, Vec2 baseDir) {
    for (AiRayResult& r : ray_results) {
        r.ray = RQ_Zelqa_Vec2::Rot(baseDir, r.ange_rad).Normalized() * ray_len;
        RayCast(lines, count, origin, r);
    }
}

Vec2 RQ_AI_RayTrace::GetBestPoint(Vec2 origin, Vec2 heading) {
    if (ray_results.empty()) return origin;
    AiRayResult* best = &ray_results.front();
    // Ties keep the earlier ray, so Init's order matters: with the default angles and nothing hit,
    // the -4 degree ray beats 0, which comes last.
    for (AiRayResult& r : ray_results)
        if (r.dist > best->dist) best = &r;
    if (best->dist > 10) {
        const Vec2 n = RQ_Zelqa_Vec2::perpendicular(heading.Normalized());
        select_left_point = best->point + n * 4;
        select_right_point = best->point - n * 4;
        const RQ_LineVector2 across(select_left_point, select_right_point);
        Vec2 hit;
        // With heading along the base direction, a 4 degree ray of 50 m ends about 3.5 m aside,
        // inside the 4 m half width, so its point moves onto the heading line.
        if (across.intersection(RQ_LineVector2(origin, origin + heading * 150), hit)) best->point = hit;
    }
    return best->point;
}

void RQ_AI_RayTrace::DrawDebug(Vec2 origin) const {
    for (const AiRayResult& r : ray_results) RQ_AI::DebugDrawLine(origin, r.point, eng::Color(1, 1, 0, 1));
}

QV_COMPONENT(RQ_AI_RayTrace);
