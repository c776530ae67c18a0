/*
 * Builds, clips and compares integer rectangles; ClipRect and Abs return new ones and leave the
 * original alone.
 */
#include "library/RQ_Geom.h"

void RQ_Geom::SetRect(const eng::Vec3 (&c)[4]) {
    // The casts drop the fraction, and the size is cut from the float difference: edges 0.6 and
    // 10.5 give x = 0 and w = 9.
    x = int32_t(c[0].x);
    y = int32_t(c[0].y);
    w = int32_t(c[2].x - c[0].x);
    h = int32_t(c[2].y - c[0].y);
}

RQ_Geom RQ_Geom::ClipRect(const RQ_Geom& by) const {
    RQ_Geom r;
    r.x = nu_max(x, by.x);
    r.y = nu_max(y, by.y);
    // x and y must be set first, since SetRight and SetBottom measure from them; rectangles that
    // do not meet get a size of 0.
    r.SetRight(nu_min(GetRight(), by.GetRight()));
    r.SetBottom(nu_min(GetBottom(), by.GetBottom()));
    return r;
}

namespace {
struct Span {
    int32_t lo, hi;
};
Span SpanOf(int32_t p, int32_t size) { return size + 1 < 0 ? Span{p + size, p} : Span{p, p + size}; }
bool Overlap(Span a, Span b) { return a.lo <= b.hi && b.lo <= a.hi; }
}  // namespace

bool RQ_Geom::intersects(const RQ_Geom& r) const {
    return Overlap(SpanOf(x, w), SpanOf(r.x, r.w)) && Overlap(SpanOf(y, h), SpanOf(r.y, r.h));
}

RQ_Geom RQ_Geom::Abs() const {
    RQ_Geom r = *this;
    if (r.w < 0) {
        r.x += r.w;
        r.w = -r.w;
    }
    if (r.h < 0) {
        r.y += r.h;
        r.h = -r.h;
    }
    return r;
}
