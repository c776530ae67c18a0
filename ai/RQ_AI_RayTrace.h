#pragma once
// The obstacle-ray fan of a computer driver: 15 rays of 60 m in the ground plane around a base
// direction, each stopped by the nearest obstacle segment it strictly crosses, and the choice of
// the target among their end points. Angles turn counter-clockwise seen from above (positive to
// the left).
#include <vector>

#include "library/RQ_LineVector2.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_AI_RayTrace : public eng::Component {
public:
    // One ray of the fan.
    class AiRayResult {
    public:
        eng::Vec2 point;        // hit point or ray end; the best-point rule may move it
        eng::Vec2 ray;          // the ray vector, ray_len long
        float dist = 0;         // metres to point
        float ange_rad = 0;     // angle from the base direction
        float ange_degree = 0;
    };

    static constexpr float ray_len = 60;
    std::vector<AiRayResult> ray_results;
    eng::Vec2 select_left_point, select_right_point;  // the last cross segment of the best point
    bool wasUsed = false;  // set by the pedestrian look-ahead for its debug drawing

    RQ_AI_RayTrace();

    // The fan from an angle list (degrees) that starts with 0: the negative angles from the
    // inside out, then the positive ones from the outside in, then 0.
    void Init(const std::vector<float>& anglesDeg);
    // The default list: a0 = 0, a(k+1) = 1.3 a(k) + 4, while below 80 degrees.
    static std::vector<float> DefaultAngles();

    // Casts every ray from origin, turned from baseDir by its angle, against lines[0..count).
    void DoRay(const std::vector<RQ_LineVector2>& lines, int count, eng::Vec2 origin, eng::Vec2 baseDir);
    // One ray from origin along result.ray: dist and point of the nearest strict crossing, or
    // the ray's end.
    static void RayCast(const std::vector<RQ_LineVector2>& lines, int count, eng::Vec2 origin, AiRayResult& result);
    // The end of the longest ray (the first of equals), pulled onto the straight line ahead
    // (origin + 150 heading) when that line crosses the 8 m segment across the point.
    eng::Vec2 GetBestPoint(eng::Vec2 origin, eng::Vec2 heading);

    void DrawDebug(eng::Vec2 origin) const;
};
