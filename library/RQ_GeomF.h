/*
 * Holds a float rectangle as a corner and a size, with the far edges derived on each call;
 * SetRight and SetBottom keep the corner and cut the size to 0 when the new edge is not beyond it.
 */
#pragma once
// Float screen rectangle; unlike RQ_Geom its far edges count as inside.
class RQ_GeomF {
public:
    float x = 0, y = 0, w = 0, h = 0;

    RQ_GeomF() = default;
    RQ_GeomF(float x_, float y_, float w_, float h_) : x(x_), y(y_), w(w_), h(h_) {}

    float GetLeft() const { return x; }
    float GetRight() const { return x + w; }
    float GetTop() const { return y; }
    float GetBottom() const { return y + h; }
    float GetCenterHorizonal() const { return x + w * 0.5f; }
    float GetCenterVertical() const { return y + h * 0.5f; }
    void SetRight(float r) { w = x < r ? r - x : 0; }
    void SetBottom(float b) { h = y < b ? b - y : 0; }
    RQ_GeomF Expand(float val) const { return {x - val, y - val, w + 2 * val, h + 2 * val}; }
    // A rectangle of zero size still contains its own corner.
    bool Intersest(float mx, float my) const { return x <= mx && mx <= x + w && y <= my && my <= y + h; }
};
