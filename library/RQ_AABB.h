#pragma once
// Axis-aligned 3D box that can be moved and turned as a whole. A box that was never set
// (is_init false) intersects nothing and ignores moves and scaling.
#include <cstdint>

#include "platform/core/Math.h"

class RQ_Zelqa_Mat3;

class RQ_AABB {
public:
    // FAR = minimum z, NEAR = maximum z; LEFT/RIGHT = minimum/maximum x; BOTTOM/TOP = y.
    enum CornerEnum : int32_t {
        FAR_LEFT_BOTTOM = 0,
        FAR_LEFT_TOP = 1,
        FAR_RIGHT_TOP = 2,
        FAR_RIGHT_BOTTOM = 3,
        NEAR_RIGHT_TOP = 4,
        NEAR_LEFT_TOP = 5,
        NEAR_LEFT_BOTTOM = 6,
        NEAR_RIGHT_BOTTOM = 7,
    };

    eng::Vec3 mMinimum;
    eng::Vec3 mMaximum;
    eng::Vec3 center;
    eng::Vec3 halfsize;
    bool is_init = false;

    RQ_AABB() = default;
    RQ_AABB(const RQ_AABB&) = default;
    RQ_AABB& operator=(const RQ_AABB&) = default;
    RQ_AABB(eng::Vec3 min, eng::Vec3 max) { SetMinMax(min, max); }

    // No ordering check: the caller gives min <= max per component.
    void SetMinMax(eng::Vec3 min, eng::Vec3 max);
    eng::Vec3 GetMin() const { return mMinimum; }
    eng::Vec3 GetMax() const { return mMaximum; }
    eng::Vec3 GetCenter() const { return center; }
    eng::Vec3 GetHalfSize() const { return halfsize; }
    eng::Vec3 GetSize() const { return mMaximum - mMinimum; }
    // Half the diagonal.
    float GetRadius() const { return (mMaximum - mMinimum).Magnitude() * 0.5f; }
    float volume() const;
    eng::Vec3 getCorner(CornerEnum corner) const;

    void Merge(const RQ_AABB& other);
    // Grows the corners only: center, halfsize and is_init stay as they were.
    void MergeVector3(eng::Vec3 p);
    // The world box enclosing this local box after turning it by q and moving it to p.
    void transformAffine(eng::Vec3 p, eng::Quat q);
    void transformAffine(eng::Vec3 p, const RQ_Zelqa_Mat3& m);
    bool intersects(const RQ_AABB& other) const;
    bool intersects(eng::Vec3 p) const { return contains(p); }
    bool contains(eng::Vec3 p) const;
    bool contains(const RQ_AABB& other) const;
    bool intersectSphere(eng::Vec3 c, float radius) const;
    // Scales the corners about the origin.
    void scale(eng::Vec3 s);

    // The 12 edges as depth-tested debug lines for this frame, each corner turned by q and moved
    // by p.
    void DrawDebug(eng::Vec3 p, eng::Quat q, eng::Color color) const;
};
