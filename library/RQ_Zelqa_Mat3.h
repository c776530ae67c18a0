#pragma once
// 3x3 float matrix (row-major entries mRC) for rotated boxes and axis frames.
#include <cstdint>

#include "platform/core/Math.h"

class RQ_Zelqa_Mat3 {
public:
    float m00 = 0, m01 = 0, m02 = 0;
    float m10 = 0, m11 = 0, m12 = 0;
    float m20 = 0, m21 = 0, m22 = 0;

    static constexpr float EPSILON = 1e-6f;
    static const RQ_Zelqa_Mat3 ZERO;
    static const RQ_Zelqa_Mat3 IDENTITY;
    static constexpr float ms_fSvdEpsilon = 1e-4f;
    static constexpr int32_t ms_iSvdMaxIterations = 32;
    // Scratch storage of ToQuaternion (main thread only).
    static inline float apkQuat[3] = {0, 0, 0};
    static constexpr int s_iNext[3] = {1, 2, 0};

    RQ_Zelqa_Mat3() = default;
    RQ_Zelqa_Mat3(float e00, float e01, float e02, float e10, float e11, float e12, float e20, float e21,
                  float e22)
        : m00(e00), m01(e01), m02(e02), m10(e10), m11(e11), m12(e12), m20(e20), m21(e21), m22(e22) {}

    // Entry (row, column); throws std::out_of_range "Out of Mat3[r,c]" outside 0..2.
    float& At(int row, int col);
    float At(int row, int col) const;
    // Throws std::out_of_range "iCol over 2, iCol = N" for a column outside 0..2.
    void SetColumn(int col, eng::Vec3 v);
    void FromAxes(eng::Vec3 x, eng::Vec3 y, eng::Vec3 z);
    // Sets this matrix to the rotation of q.
    void FromQuat(eng::Quat q);
    eng::Quat ToQuaternion() const;
    void ToQuaternion(eng::Quat& out) const;
    eng::Vec3 transform(eng::Vec3 v) const;
    // transform with every entry taken by its absolute value: half extents of a rotated box.
    eng::Vec3 transformAffine(eng::Vec3 v) const;
    float Determinant() const;
    bool hasScale() const;
    static bool floatEqual(float a, float b, float tolerance) { return std::fabs(b - a) <= tolerance; }

private:
    const float& AtRef(int row, int col) const;
};
