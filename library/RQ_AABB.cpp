/*
 * Keeps a box as two corners plus a derived centre and half size, and answers overlap, containment
 * and sphere queries on it. SetMinMax writes all of these together and marks the box as set;
 * Merge, the turning moves and scale change the box through it, so the derived values stay in step
 * with the corners. The queries read the corners, while transformAffine reads center and halfsize,
 * so these must be current before a box is turned.
 */
#include "library/RQ_AABB.h"

#include "library/RQ_Zelqa_Mat3.h"
#include "platform/render/Debug.h"

using eng::Vec3;

void RQ_AABB::SetMinMax(Vec3 min, Vec3 max) {
    mMinimum = min;
    mMaximum = max;
    center = (min + max) * 0.5f;
    halfsize = (max - min) * 0.5f;
    is_init = true;
}

float RQ_AABB::volume() const {
    Vec3 s = GetSize();
    return s.x * s.y * s.z;
}

Vec3 RQ_AABB::getCorner(CornerEnum corner) const {
    const Vec3& a = mMinimum;
    const Vec3& b = mMaximum;
    switch (corner) {
        case FAR_LEFT_BOTTOM: return a;
        case FAR_LEFT_TOP: return {a.x, b.y, a.z};
        case FAR_RIGHT_TOP: return {b.x, b.y, a.z};
        case FAR_RIGHT_BOTTOM: return {b.x, a.y, a.z};
        case NEAR_RIGHT_TOP: return b;
        case NEAR_LEFT_TOP: return {a.x, b.y, b.z};
        case NEAR_LEFT_BOTTOM: return {a.x, a.y, b.z};
        case NEAR_RIGHT_BOTTOM: return {b.x, a.y, b.z};
    }
    return Vec3::Zero();
}

// An unset box takes over the other's corners instead of joining them with its own default ones,
// so a union can start from a default box and be built up in a loop.
void RQ_AABB::Merge(const RQ_AABB& other) {
    if (!other.is_init) return;
    if (!is_init) {
        SetMinMax(other.mMinimum, other.mMaximum);
        return;
    }
    SetMinMax(Vec3::Min(mMinimum, other.mMinimum), Vec3::Max(mMaximum, other.mMaximum));
}

void RQ_AABB::MergeVector3(Vec3 p) {
    mMinimum = Vec3::Min(mMinimum, p);
    mMaximum = Vec3::Max(mMaximum, p);
}

void RQ_AABB::transformAffine(Vec3 p, eng::Quat q) {
    if (!is_init) return;
    RQ_Zelqa_Mat3 m;
    m.FromQuat(q);
    transformAffine(p, m);
}

void RQ_AABB::transformAffine(Vec3 p, const RQ_Zelqa_Mat3& m) {
    if (!is_init) return;
    Vec3 c = p + m.transform(center);
    // e has to be non-negative, or min and max would swap: half sizes (2, 1, 1) turned 90 degrees
    // about z give (1, 2, 1).
    Vec3 e = m.transformAffine(halfsize);
    SetMinMax(c - e, c + e);
}

bool RQ_AABB::intersects(const RQ_AABB& o) const {
    if (!is_init) return false;
    return mMinimum.x <= o.mMaximum.x && o.mMinimum.x <= mMaximum.x && mMinimum.y <= o.mMaximum.y &&
           o.mMinimum.y <= mMaximum.y && mMinimum.z <= o.mMaximum.z && o.mMinimum.z <= mMaximum.z;
}

bool RQ_AABB::contains(Vec3 p) const {
    return mMinimum.x <= p.x && p.x <= mMaximum.x && mMinimum.y <= p.y && p.y <= mMaximum.y &&
           mMinimum.z <= p.z && p.z <= mMaximum.z;
}

bool RQ_AABB::contains(const RQ_AABB& o) const {
    return mMinimum.x <= o.mMinimum.x && o.mMaximum.x <= mMaximum.x && mMinimum.y <= o.mMinimum.y &&
           o.mMaximum.y <= mMaximum.y && mMinimum.z <= o.mMinimum.z && o.mMaximum.z <= mMaximum.z;
}

bool RQ_AABB::intersectSphere(Vec3 c, float radius) const {
    if (!is_init) return false;
    // Sums the squared distance from c to the nearest point of the box; an axis on which c lies
    // between the faces adds nothing. For a box 0..1 and c = (2, 0.5, 0.5), d = 1, so a radius of
    // 1 just touches and counts.
    float d = 0;
    for (int i = 0; i < 3; ++i) {
        if (c[i] < mMinimum[i]) d += (mMinimum[i] - c[i]) * (mMinimum[i] - c[i]);
        else if (c[i] > mMaximum[i]) d += (c[i] - mMaximum[i]) * (c[i] - mMaximum[i]);
    }
    return d <= radius * radius;
}

void RQ_AABB::scale(Vec3 s) {
    if (!is_init) return;
    SetMinMax(Vec3::Scale(mMinimum, s), Vec3::Scale(mMaximum, s));
}

void RQ_AABB::DrawDebug(Vec3 p, eng::Quat q, eng::Color color) const {
    Vec3 c[8];
    for (int i = 0; i < 8; ++i) c[i] = p + q * getCorner(CornerEnum(i));
    // Far face 0-1-2-3, near face 4-5-6-7, and the four edges between them.
    static const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {1, 5}, {2, 4}, {3, 7}, {0, 6}};
    for (const auto& e : edges) eng::DebugLines::DrawLine(c[e[0]], c[e[1]], color, 0);
}
