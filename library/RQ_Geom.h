/*
 * Stores a rectangle as one corner and a size, and derives the far edges and the centre on each
 * call, so there is nothing else to keep in step. Changing x or y therefore shifts the whole
 * rectangle, while SetRight and SetBottom keep the corner and change the size. The edge rules
 * differ: the point tests leave the far edges out, whereas intersectsX and intersectsY count
 * touching edges as meeting. These tests expect a non-negative size, which Abs can supply.
 */
#pragma once
// Integer screen rectangle (pixels, y growing upward), taken from a UI element's world corners.
#include <cstdint>

#include "platform/core/Math.h"

class RQ_Geom {
public:
    int32_t x = 0, y = 0, w = 0, h = 0;

    RQ_Geom() = default;
    RQ_Geom(int32_t x_, int32_t y_, int32_t w_, int32_t h_) : x(x_), y(y_), w(w_), h(h_) {}
    // From a UI rectangle's four world corners (0 bottom-left, 1 top-left, 2 top-right,
    // 3 bottom-right).
    explicit RQ_Geom(const eng::Vec3 (&corners)[4]) { SetRect(corners); }
    void SetRect(const eng::Vec3 (&corners)[4]);

    int32_t GetX() const { return x; }
    int32_t GetLeft() const { return x; }
    int32_t left() const { return x; }
    int32_t GetY() const { return y; }
    int32_t GetTop() const { return y; }
    int32_t top() const { return y; }
    int32_t GetW() const { return w; }
    int32_t width() const { return w; }
    int32_t GetH() const { return h; }
    int32_t height() const { return h; }
    int32_t GetRight() const { return x + w; }
    int32_t right() const { return x + w; }
    int32_t GetBottom() const { return y + h; }
    int32_t bottom() const { return y + h; }
    // Integer division drops the half: x = 0 and w = 5 give 2.
    int32_t GetCenterHorizonal() const { return x + w / 2; }
    int32_t GetCenterVertical() const { return y + h / 2; }
    eng::Vec2 GetCenter() const { return {float(GetCenterHorizonal()), float(GetCenterVertical())}; }

    void SetX(int32_t v) { x = v; }
    void SetY(int32_t v) { y = v; }
    void SetW(int32_t v) { w = v; }
    void setWidth(int32_t v) { w = v; }
    void SetH(int32_t v) { h = v; }
    void setHeight(int32_t v) { h = v; }
    // An edge at or before x gives width 0 rather than a negative one; with x = 10, r = 25 gives w
    // = 15.
    void SetRight(int32_t r) { w = x < r ? r - x : 0; }
    void SetBottom(int32_t b) { h = y < b ? b - y : 0; }
    void translate(int32_t ax, int32_t ay) {
        x += ax;
        y += ay;
    }
    // Grows by val on each side, so a width of 20 becomes 30 for val = 5; a negative val shrinks
    // and can take the size below 0.
    RQ_Geom Expand(int32_t val) const { return {x - val, y - val, w + 2 * val, h + 2 * val}; }
    // The far edges are outside.
    bool Intersest(int32_t mx, int32_t my) const { return x <= mx && mx < x + w && y <= my && my < y + h; }
    bool Intersest(eng::Vec2 p) const { return x <= p.x && p.x < x + w && y <= p.y && p.y < y + h; }
    RQ_Geom ClipRect(const RQ_Geom& by) const;
    bool intersects(const RQ_Geom& r) const;
    bool intersectsX(const RQ_Geom& o) const { return x + w >= o.x && o.x + o.w >= x; }
    bool intersectsY(const RQ_Geom& o) const { return y + h >= o.y && o.y + o.h >= y; }
    RQ_Geom Abs() const;

    static int32_t nu_max(int32_t a, int32_t b) { return a > b ? a : b; }
    static int32_t nu_min(int32_t a, int32_t b) { return a < b ? a : b; }
};
