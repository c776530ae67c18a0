#pragma once
// Lines for development overlays. World lines are drawn by every camera (depth tested) for their
// duration (0: this frame only). Screen lines are pixels of the current camera's viewport
// (origin bottom-left) and are meant for a camera's "after I rendered" hook: they are drawn over
// that camera's picture right after its hooks ran.
#include <vector>

#include "platform/core/Math.h"

namespace eng {

struct LineSegment {
    Vec3 a, b;
    Color color;
};

struct DebugLines {
    static void DrawLine(Vec3 a, Vec3 b, Color color = Color::White(), float durationSeconds = 0);
    static void DrawRay(Vec3 origin, Vec3 dir, Color color = Color::White(), float durationSeconds = 0) {
        DrawLine(origin, origin + dir, color, durationSeconds);
    }
    static void DrawBounds(const Bounds& b, Color color = Color::White(), float durationSeconds = 0);
    // The lines to draw this frame.
    static const std::vector<LineSegment>& Current();
    // Drops the lines whose time ran out (the renderer calls it at the end of each frame).
    static void EndFrame(double gameNow);
    static void ClearAll();
};

struct ScreenLines {
    // Pixels of the current camera's viewport.
    static void Line(Vec2 a, Vec2 b, Color color = Color::White());
    static std::vector<LineSegment>& Pending();
};

}  // namespace eng
