/*
 * Converts between axis frames, quaternions and a 3x3 matrix whose columns are the images of the
 * x, y and z axes. Indexed access goes through one range check in AtRef, while the arithmetic
 * mostly reads the entries directly. The quaternion conversions assume a pure rotation and
 * normalise nothing, so hasScale can be asked first.
 */
#include "library/RQ_Zelqa_Mat3.h"

#include <stdexcept>
#include <string>

const RQ_Zelqa_Mat3 RQ_Zelqa_Mat3::ZERO{};
const RQ_Zelqa_Mat3 RQ_Zelqa_Mat3::IDENTITY{1, 0, 0, 0, 1, 0, 0, 0, 1};

float& RQ_Zelqa_Mat3::At(int row, int col) {
    // The const_cast is legal because this overload runs only on a non-const matrix.
    return const_cast<float&>(static_cast<const RQ_Zelqa_Mat3*>(this)->AtRef(row, col));
}

float RQ_Zelqa_Mat3::At(int row, int col) const { return AtRef(row, col); }

const float& RQ_Zelqa_Mat3::AtRef(int row, int col) const {
    if (row >= 0 && row <= 2 && col >= 0 && col <= 2) {
        const float* rows[3][3] = {{&m00, &m01, &m02}, {&m10, &m11, &m12}, {&m20, &m21, &m22}};
        return *rows[row][col];
    }
    throw std::out_of_range("Out of Mat3[" + std::to_string(row) + "," + std::to_string(col) + "]");
}

void RQ_Zelqa_Mat3::SetColumn(int col, eng::Vec3 v) {
    // Checked before the first write, so a bad column leaves the matrix unchanged.
    if (col < 0 || col > 2) throw std::out_of_range("iCol over 2, iCol = " + std::to_string(col));
    At(0, col) = v.x;
    At(1, col) = v.y;
    At(2, col) = v.z;
}

void RQ_Zelqa_Mat3::FromAxes(eng::Vec3 x, eng::Vec3 y, eng::Vec3 z) {
    SetColumn(0, x);
    SetColumn(1, y);
    SetColumn(2, z);
}

// q must have unit length; otherwise the columns are not orthonormal.
void RQ_Zelqa_Mat3::FromQuat(eng::Quat q) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    m00 = 1 - 2 * (y * y + z * z);
    m01 = 2 * (x * y - w * z);
    m02 = 2 * (x * z + w * y);
    m10 = 2 * (x * y + w * z);
    m11 = 1 - 2 * (x * x + z * z);
    m12 = 2 * (y * z - w * x);
    m20 = 2 * (x * z - w * y);
    m21 = 2 * (y * z + w * x);
    m22 = 1 - 2 * (x * x + y * y);
}

eng::Quat RQ_Zelqa_Mat3::ToQuaternion() const {
    eng::Quat q;
    ToQuaternion(q);
    return q;
}

void RQ_Zelqa_Mat3::ToQuaternion(eng::Quat& out) const {
    float trace = m00 + m11 + m22;
    if (trace > 0) {
        float r = std::sqrt(trace + 1.0f);
        out.w = 0.5f * r;
        r = 0.5f / r;
        out.x = (m21 - m12) * r;
        out.y = (m02 - m20) * r;
        out.z = (m10 - m01) * r;
        return;
    }
    // With a trace of zero or less, w may be near zero and dividing by it would lose precision, so
    // the largest diagonal entry picks the component to divide by. A half turn about x has
    // diagonal 1, -1, -1: i = 0, r = 2, giving x = 1 and w = 0.
    int i = m11 > m00 ? 1 : 0;
    if (m22 > At(i, i)) i = 2;
    int j = s_iNext[i];
    int k = s_iNext[j];
    float r = std::sqrt(At(i, i) - At(j, j) - At(k, k) + 1.0f);
    apkQuat[i] = 0.5f * r;
    r = 0.5f / r;
    out.w = (At(k, j) - At(j, k)) * r;
    apkQuat[j] = (At(j, i) + At(i, j)) * r;
    apkQuat[k] = (At(k, i) + At(i, k)) * r;
    out.x = apkQuat[0];
    out.y = apkQuat[1];
    out.z = apkQuat[2];
}

eng::Vec3 RQ_Zelqa_Mat3::transform(eng::Vec3 v) const {
    return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
            m20 * v.x + m21 * v.y + m22 * v.z};
}

// Absolute values stop terms from cancelling, so the result bounds every sign combination of v's
// components.
eng::Vec3 RQ_Zelqa_Mat3::transformAffine(eng::Vec3 v) const {
    using std::fabs;
    return {fabs(m00) * v.x + fabs(m01) * v.y + fabs(m02) * v.z,
            fabs(m10) * v.x + fabs(m11) * v.y + fabs(m12) * v.z,
            fabs(m20) * v.x + fabs(m21) * v.y + fabs(m22) * v.z};
}

float RQ_Zelqa_Mat3::Determinant() const {
    return m00 * (m11 * m22 - m12 * m21) + m01 * (m12 * m20 - m10 * m22) + m02 * (m10 * m21 - m11 * m20);
}

// Compares squared column lengths with 1; a mirrored matrix with unit columns therefore reports
// false.
bool RQ_Zelqa_Mat3::hasScale() const {
    for (int c = 0; c < 3; ++c) {
        float sq = At(0, c) * At(0, c) + At(1, c) * At(1, c) + At(2, c) * At(2, c);
        if (!floatEqual(sq, 1.0f, 1e-4f)) return true;
    }
    return false;
}
