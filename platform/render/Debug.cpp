/*
 * Collects world lines with an expiry time and screen lines without one. DrawLine stores a timed
 * line, Current flattens the store into a plain list for drawing, and EndFrame removes expired
 * lines.
 */
#include "platform/render/Debug.h"

#include <algorithm>

#include "platform/core/Time.h"

namespace eng {

namespace {
struct Timed {
    LineSegment seg;
    double until;
};
std::vector<Timed>& Store() {
    static std::vector<Timed> s;
    return s;
}
std::vector<LineSegment>& Cur() {
    static std::vector<LineSegment> c;
    return c;
}
// Must be set whenever the store changes, or Current returns an outdated list.
bool g_dirty = true;
}  // namespace

void DebugLines::DrawLine(Vec3 a, Vec3 b, Color color, float d) {
    // At game time 12, duration 0 expires at 12 and duration 0.5 at 12.5; negative durations count
    // as 0.
    Store().push_back({{a, b, color}, Time::GameD() + std::max(d, 0.0f)});
    g_dirty = true;
}

void DebugLines::DrawBounds(const Bounds& b, Color c, float d) {
    Vec3 mn = b.Min(), mx = b.Max();
    Vec3 p[8];
    // Bits 0, 1 and 2 pick max x, y and z: corner 5 is max x, min y, max z.
    for (int i = 0; i < 8; ++i) p[i] = {(i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z};
    // Each edge joins corners differing in one bit: four along x, then y, then z.
    const int e[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (auto& k : e) DrawLine(p[k[0]], p[k[1]], c, d);
}

const std::vector<LineSegment>& DebugLines::Current() {
    if (g_dirty) {
        Cur().clear();
        for (auto& t : Store()) Cur().push_back(t.seg);
        g_dirty = false;
    }
    return Cur();
}

void DebugLines::EndFrame(double now) {
    auto& s = Store();
    size_t before = s.size();
    // The test includes equality, so a zero-duration line goes at the end of its own frame.
    s.erase(std::remove_if(s.begin(), s.end(), [now](const Timed& t) { return t.until <= now; }), s.end());
    if (s.size() != before) g_dirty = true;
}

void DebugLines::ClearAll() {
    Store().clear();
    ScreenLines::Pending().clear();
    g_dirty = true;
}

void ScreenLines::Line(Vec2 a, Vec2 b, Color c) { Pending().push_back({Vec3(a.x, a.y, 0), Vec3(b.x, b.y, 0), c}); }
std::vector<LineSegment>& ScreenLines::Pending() {
    static std::vector<LineSegment> p;
    return p;
}

}  // namespace eng
