/*
 * Implements the engine's maths: scalars, vectors, quaternions, 4x4 matrices, colours, planes,
 * boxes and animation curves. Matrices are stored column by column, with the translation in m[12]
 * to m[14], and multiply column vectors. Rotations compose right to left, so Euler turns about z
 * first, then x, then y, and EulerAngles takes that apart again. Degenerate input such as a zero
 * axis or a singular matrix gets a fixed answer, identity or the zero matrix, which callers can
 * rely on in place of an error.
 */
#include "platform/core/Math.h"

#include <algorithm>
#include <utility>

#include "platform/core/Float4.h"

namespace eng {

// ---------------------------------------------------------------------------------------------
// Scalars

float Repeat(float t, float length) {
    if (length == 0.0f) return 0.0f;
    // floor rather than fmod makes negative t count up from the previous period: Repeat(-1, 5) is
    // -1 + 5 = 4, where fmod would give -1.
    float r = t - std::floor(t / length) * length;
    // Rounding can land exactly on length for tiny negative t; that is the same place as 0.
    if (length > 0.0f && (r >= length || r < 0.0f)) r = 0.0f;
    return r;
}

float PingPong(float t, float length) {
    // A full cycle is there and back, twice the length. PingPong(7, 5) wraps 7 within 10, then 5 -
    // |7 - 5| gives 3 on the way down.
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

float DeltaAngle(float a, float b) {
    // The shorter way round, in (-180, 180]. From 350 to 10 the difference -340 wraps to 20; from
    // 10 to 350 it wraps to 340 and becomes -20. An exact half turn comes out positive.
    float d = Repeat(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    // The goal is current + delta, not target, so the step does not run the long way round. From
    // 350 towards 10 the goal is 370, so results can leave [0, 360).
    return MoveTowards(current, current + delta, maxDelta);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
    // Written as a negation so that a NaN step also returns here, with the velocity untouched.
    if (!(dt > 0.0f)) return current;
    // Keeps the division below finite for a zero or negative smoothing time.
    smoothTime = std::fmax(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // Approximates exp(-x) for a critically damped spring. At x = 1 it is 1 / 2.715 = 0.368, close
    // to the true value. It stays between 0 and 1 for positive x, so a long step decays instead of
    // blowing up.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTarget = target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the distance to the target limits the speed. The working target then moves to
    // match, which is why the original one is kept for the overshoot test.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        // One comparison serves both directions: going up it fires when output is past the target,
        // going down when output is at or below it. Clearing the velocity stops the next call from
        // starting with leftover speed.
        output = originalTarget;
        velocity = 0.0f;
    }
    return output;
}

// ---------------------------------------------------------------------------------------------
// Vectors

Vec2 Vec2::MoveTowards(Vec2 current, Vec2 target, float maxDelta) {
    Vec2 diff = target - current;
    float dist = diff.Magnitude();
    // The zero test matters when maxDelta is negative: the first test then fails even at the
    // target, and the division below would be by zero. A negative maxDelta otherwise moves away
    // from the target.
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + diff * (maxDelta / dist);
}

Vec2 Vec2::ClampMagnitude(Vec2 v, float maxLength) {
    float sqr = v.SqrMagnitude();
    // Comparing squares leaves the square root to vectors that are too long. (3, 4) with a limit
    // of 2.5 has 25 > 6.25 and is scaled by 0.5 to (1.5, 2).
    if (sqr <= maxLength * maxLength) return v;
    return v * (maxLength / std::sqrt(sqr));
}

float Vec2::Angle(Vec2 from, Vec2 to) {
    float cross = from.x * to.y - from.y * to.x;
    // Cross and dot both carry the product of the two lengths, which atan2 cancels, so neither
    // vector needs normalizing. The absolute value keeps the result in 0 to 180.
    return std::atan2(std::fabs(cross), Dot(from, to)) * kRad2Deg;
}

float Vec2::SignedAngle(Vec2 from, Vec2 to) {
    // Positive when to lies counter-clockwise from from, with x right and y up: (1, 0) to (0, 1)
    // gives +90.
    return Angle(from, to) * Sign(from.x * to.y - from.y * to.x);
}

Vec3 Vec3::MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 diff = target - current;
    float dist = diff.Magnitude();
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + diff * (maxDelta / dist);
}

Vec3 Vec3::ClampMagnitude(Vec3 v, float maxLength) {
    float sqr = v.SqrMagnitude();
    if (sqr <= maxLength * maxLength) return v;
    return v * (maxLength / std::sqrt(sqr));
}

float Vec3::Angle(Vec3 from, Vec3 to) {
    // atan2 keeps small and near-opposite angles accurate where acos would not.
    return std::atan2(Cross(from, to).Magnitude(), Dot(from, to)) * kRad2Deg;
}

float Vec3::SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
    // Only the sign of the dot product is used, so axis needs neither unit length nor an exact
    // right angle to the two vectors.
    return Angle(from, to) * Sign(Dot(axis, Cross(from, to)));
}

Vec3 Vec3::Project(Vec3 v, Vec3 onNormal) {
    float sqr = Dot(onNormal, onNormal);
    // A normal too short to give a direction projects to zero, so ProjectOnPlane then returns v
    // unchanged. Dividing by sqr lets longer normals have any length.
    if (sqr < kEpsilon * kEpsilon) return Vec3();
    return onNormal * (Dot(v, onNormal) / sqr);
}

Vec3 Vec3::ProjectOnPlane(Vec3 v, Vec3 planeNormal) { return v - Project(v, planeNormal); }

Vec4 Vec4::MoveTowards(Vec4 current, Vec4 target, float maxDelta) {
    Vec4 diff = target - current;
    float dist = diff.Magnitude();
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + diff * (maxDelta / dist);
}

Vec4 Vec4::ClampMagnitude(Vec4 v, float maxLength) {
    float sqr = v.SqrMagnitude();
    if (sqr <= maxLength * maxLength) return v;
    return v * (maxLength / std::sqrt(sqr));
}

// ---------------------------------------------------------------------------------------------
// Quat

namespace {

// Degrees into [0, 360), with -0 read as 0.
float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    // fmod keeps the sign, so -30 becomes 330 here. A tiny negative such as -1e-9 rounds to
    // exactly 360 when the turn is added; the next test folds that to 0.
    if (r < 0.0f) r += 360.0f;
    if (r >= 360.0f) r = 0.0f;
    // The addition is not idle: -0 + 0 is +0.
    return r + 0.0f;
}

// Rotation from an orthonormal basis given as the columns of a 3x3 matrix.
Quat FromBasis(Vec3 c0, Vec3 c1, Vec3 c2) {
    float m00 = c0.x, m10 = c0.y, m20 = c0.z;
    float m01 = c1.x, m11 = c1.y, m21 = c1.z;
    float m02 = c2.x, m12 = c2.y, m22 = c2.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch takes one component from a square root and divides by s, four times that
    // component. Choosing by the trace or the largest diagonal entry keeps s well away from zero,
    // where rounding errors would grow. The identity has trace 3, so s = 4 and w = 1.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

}  // namespace

Quat Quat::Euler(float x, float y, float z) {
    // The half angles of yaw, pitch and roll, with the same letters as in EulerAngles. Euler(90,
    // 0, 0) leaves only b, at 45 degrees, and gives (sin b, 0, 0, cos b).
    float a = y * kDeg2Rad * 0.5f, b = x * kDeg2Rad * 0.5f, c = z * kDeg2Rad * 0.5f;
    float sa = std::sin(a), ca = std::cos(a);
    float sb = std::sin(b), cb = std::cos(b);
    float sc = std::sin(c), cc = std::cos(c);
    // Expanded AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward).
    return {ca * sb * cc + sa * cb * sc,
            sa * cb * cc - ca * sb * sc,
            ca * cb * sc - sa * sb * cc,
            ca * cb * cc + sa * sb * sc};
}

Vec3 Quat::EulerAngles() const {
    // With half angles a (yaw), b (pitch), c (roll) of q = yaw * pitch * roll:
    //   w + x = (cos b + sin b) cos(a - c),   y - z = (cos b + sin b) sin(a - c)
    //   w - x = (cos b - sin b) cos(a + c),   y + z = (cos b - sin b) sin(a + c)
    // Taking both factors as non-negative puts pitch in [-90, 90] and rebuilds q exactly; every
    // angle comes from atan2, so nothing loses precision near the poles.
    float p = std::hypot(w + x, y - z);
    float m = std::hypot(w - x, y + z);
    float diff = std::atan2(y - z, w + x);
    float sum = std::atan2(y + z, w - x);
    // p - m is 2 sin b and p + m is 2 cos b, so atan2 gives b, half the pitch. A length of q other
    // than 1 scales both alike and cancels; the tolerance below is scaled by p + m for the same
    // reason.
    float pitch = 2.0f * std::atan2(p - m, p + m);
    float tol = 1e-5f * (p + m);
    if (m <= tol) {
        // Pitch +90: only yaw - roll is defined; all of it goes to yaw.
        sum = diff;
        pitch = kPi * 0.5f;
    } else if (p <= tol) {
        // Pitch -90: only yaw + roll is defined.
        diff = sum;
        pitch = -kPi * 0.5f;
    }
    // sum is a + c and diff is a - c, so adding them gives 2a, the whole yaw, and subtracting
    // gives 2c, the roll. At the poles the two were made equal, which makes the roll 0.
    float yaw = sum + diff;
    float roll = sum - diff;
    return {Wrap360(pitch * kRad2Deg), Wrap360(yaw * kRad2Deg), Wrap360(roll * kRad2Deg)};
}

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.Normalized();
    // The axis may have any length; one without a direction means no rotation. LookRotation and
    // FromToRotation make the same test on their inputs.
    if (n == Vec3()) return Identity();
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

void Quat::ToAngleAxis(float& degrees, Vec3& axis) const {
    Quat q = Normalized();
    float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // With almost no vector part there is no turn and no axis to recover; a fixed axis avoids
    // dividing by a value near zero.
    if (s < 1e-7f) {
        degrees = 0.0f;
        axis = Vec3::Right();
        return;
    }
    // s is positive, so the angle lies between 0 and 360. A negative w gives more than 180, the
    // long way round; it is not turned into the shorter angle about the opposite axis.
    degrees = 2.0f * std::atan2(s, q.w) * kRad2Deg;
    axis = Vec3(q.x / s, q.y / s, q.z / s);
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    if (f == Vec3()) return Identity();
    Vec3 r = Vec3::Cross(up, f);
    // When up is zero or parallel to forward there is no right axis, so the shortest turn from the
    // forward axis is used and up has no say in the roll.
    if (r.Magnitude() < kEpsilon) return FromToRotation(Vec3::Forward(), f);
    r.Normalize();
    // up only has to point roughly upwards: recomputing it from f and r gives FromBasis three axes
    // at right angles.
    Vec3 u = Vec3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
    Vec3 f = from.Normalized(), t = to.Normalized();
    if (f == Vec3() || t == Vec3()) return Identity();
    // For unit vectors the dot product is the cosine of the angle. Near -1 both the cross product
    // and 1 + d used below vanish, so that case needs its own axis.
    float d = Vec3::Dot(f, t);
    if (d < -1.0f + 1e-6f) {
        // Opposite: half a turn about any axis perpendicular to from.
        Vec3 axis = Vec3::Cross(f, Vec3::Right());
        // from lies along the right axis here; it cannot also lie along up, so the second cross
        // product has length.
        if (axis.SqrMagnitude() < 1e-6f) axis = Vec3::Cross(f, Vec3::Up());
        axis.Normalize();
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    Vec3 c = Vec3::Cross(f, t);
    // Adding 1 to the cosine and normalizing yields the half-angle quaternion without
    // trigonometry. At a right angle the cross has length 1 and w is 1; normalized, w is 0.707,
    // the cosine of 45 degrees.
    return Quat(c.x, c.y, c.z, 1.0f + d).Normalized();
}

Quat Quat::SlerpUnclamped(Quat a, Quat b, float t) {
    float cosTheta = Dot(a, b);
    // A quaternion and its negative are the same rotation; flipping b makes the blend take the
    // shorter way.
    if (cosTheta < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosTheta = -cosTheta;
    }
    float wa, wb;
    // For nearly equal rotations sin(theta) is close to zero and dividing by it loses precision,
    // so plain linear weights are used. This branch also takes a cosine rounded above 1, for which
    // acos would give NaN.
    if (cosTheta > 0.9995f) {
        wa = 1.0f - t;
        wb = t;
    } else {
        float theta = std::acos(cosTheta);
        float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Quat(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb).Normalized();
}

Quat Quat::Lerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    // The same flip as in SlerpUnclamped, for the shorter way. The straight blend is then
    // normalized, so the turn follows the same arc but not at an even speed.
    if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
    return Quat(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t)
        .Normalized();
}

float Quat::Angle(Quat a, Quat b) {
    // The rotation that leads from a to b. Taking |w| below treats a quaternion and its negative
    // alike, which keeps the angle in 0 to 180, and atan2 stays accurate for small angles.
    Quat r = Inverse(a.Normalized()) * b.Normalized();
    float s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    return 2.0f * std::atan2(s, std::fabs(r.w)) * kRad2Deg;
}

Quat Quat::RotateTowards(Quat from, Quat to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // The step as a fraction of the whole angle: 30 of 90 degrees gives t = 1/3. The cap at 1
    // stops it at to; a negative maxDegrees turns away from it.
    return SlerpUnclamped(from, to, std::fmin(1.0f, maxDegrees / angle));
}

Quat Quat::Normalized() const {
    float n = std::sqrt(Dot(*this, *this));
    // A quaternion of no length, such as all zeros, counts as no rotation.
    if (n < kEpsilon) return Identity();
    return {x / n, y / n, z / n, w / n};
}

// ---------------------------------------------------------------------------------------------
// Mat4

Vec3 Mat4::MultiplyPoint(Vec3 p) const {
    Vec4 r = *this * Vec4(p.x, p.y, p.z, 1.0f);
    // The division by w is the perspective divide; for an affine matrix w is 1 and it changes
    // nothing. A point with w = 0 has no finite image and is returned undivided.
    if (r.w == 0.0f) return {r.x, r.y, r.z};
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

float Mat4::Determinant() const {
    const Mat4& a = *this;
    // Expands by 2x2 minors: s0 to s5 come from rows 0 and 1, c0 to c5 from rows 2 and 3, over the
    // column pairs 01, 02, 03, 12, 13, 23. Each s is multiplied by the c of the other two columns,
    // so s0 goes with c5. Inverse repeats this numbering.
    float s0 = a.At(0, 0) * a.At(1, 1) - a.At(1, 0) * a.At(0, 1);
    float s1 = a.At(0, 0) * a.At(1, 2) - a.At(1, 0) * a.At(0, 2);
    float s2 = a.At(0, 0) * a.At(1, 3) - a.At(1, 0) * a.At(0, 3);
    float s3 = a.At(0, 1) * a.At(1, 2) - a.At(1, 1) * a.At(0, 2);
    float s4 = a.At(0, 1) * a.At(1, 3) - a.At(1, 1) * a.At(0, 3);
    float s5 = a.At(0, 2) * a.At(1, 3) - a.At(1, 2) * a.At(0, 3);
    float c5 = a.At(2, 2) * a.At(3, 3) - a.At(3, 2) * a.At(2, 3);
    float c4 = a.At(2, 1) * a.At(3, 3) - a.At(3, 1) * a.At(2, 3);
    float c3 = a.At(2, 1) * a.At(3, 2) - a.At(3, 1) * a.At(2, 2);
    float c2 = a.At(2, 0) * a.At(3, 3) - a.At(3, 0) * a.At(2, 3);
    float c1 = a.At(2, 0) * a.At(3, 2) - a.At(3, 0) * a.At(2, 2);
    float c0 = a.At(2, 0) * a.At(3, 1) - a.At(3, 0) * a.At(2, 1);
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

Mat4 Mat4::Inverse() const {
    const Mat4& a = *this;
    // 2x2 minors of the top two rows (s) and the bottom two rows (c).
    float s0 = a.At(0, 0) * a.At(1, 1) - a.At(1, 0) * a.At(0, 1);
    float s1 = a.At(0, 0) * a.At(1, 2) - a.At(1, 0) * a.At(0, 2);
    float s2 = a.At(0, 0) * a.At(1, 3) - a.At(1, 0) * a.At(0, 3);
    float s3 = a.At(0, 1) * a.At(1, 2) - a.At(1, 1) * a.At(0, 2);
    float s4 = a.At(0, 1) * a.At(1, 3) - a.At(1, 1) * a.At(0, 3);
    float s5 = a.At(0, 2) * a.At(1, 3) - a.At(1, 2) * a.At(0, 3);
    float c5 = a.At(2, 2) * a.At(3, 3) - a.At(3, 2) * a.At(2, 3);
    float c4 = a.At(2, 1) * a.At(3, 3) - a.At(3, 1) * a.At(2, 3);
    float c3 = a.At(2, 1) * a.At(3, 2) - a.At(3, 1) * a.At(2, 2);
    float c2 = a.At(2, 0) * a.At(3, 3) - a.At(3, 0) * a.At(2, 3);
    float c1 = a.At(2, 0) * a.At(3, 2) - a.At(3, 0) * a.At(2, 2);
    float c0 = a.At(2, 0) * a.At(3, 1) - a.At(3, 0) * a.At(2, 1);
    float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;

    // Singular, or so close to it (against the Hadamard bound) that float precision is gone.
    float bound = 1.0f;
    // The determinant can never exceed the product of the column lengths, so their ratio measures
    // how flat the matrix is whatever its scale. A uniform scale of 0.001 has a determinant of
    // 1e-9, but a bound of 1e-9 too, and is still inverted.
    for (int c = 0; c < 4; ++c) bound *= a.Col(c).Magnitude();
    if (det == 0.0f || !std::isfinite(det) || std::fabs(det) <= 1e-7f * bound) return Zero();

    float id = 1.0f / det;
    Mat4 b;
    // The transposed cofactors divided by the determinant. Columns 0 and 1 of the result use the
    // bottom minors c, columns 2 and 3 the top minors s.
    b.At(0, 0) = (a.At(1, 1) * c5 - a.At(1, 2) * c4 + a.At(1, 3) * c3) * id;
    b.At(0, 1) = (-a.At(0, 1) * c5 + a.At(0, 2) * c4 - a.At(0, 3) * c3) * id;
    b.At(0, 2) = (a.At(3, 1) * s5 - a.At(3, 2) * s4 + a.At(3, 3) * s3) * id;
    b.At(0, 3) = (-a.At(2, 1) * s5 + a.At(2, 2) * s4 - a.At(2, 3) * s3) * id;
    b.At(1, 0) = (-a.At(1, 0) * c5 + a.At(1, 2) * c2 - a.At(1, 3) * c1) * id;
    b.At(1, 1) = (a.At(0, 0) * c5 - a.At(0, 2) * c2 + a.At(0, 3) * c1) * id;
    b.At(1, 2) = (-a.At(3, 0) * s5 + a.At(3, 2) * s2 - a.At(3, 3) * s1) * id;
    b.At(1, 3) = (a.At(2, 0) * s5 - a.At(2, 2) * s2 + a.At(2, 3) * s1) * id;
    b.At(2, 0) = (a.At(1, 0) * c4 - a.At(1, 1) * c2 + a.At(1, 3) * c0) * id;
    b.At(2, 1) = (-a.At(0, 0) * c4 + a.At(0, 1) * c2 - a.At(0, 3) * c0) * id;
    b.At(2, 2) = (a.At(3, 0) * s4 - a.At(3, 1) * s2 + a.At(3, 3) * s0) * id;
    b.At(2, 3) = (-a.At(2, 0) * s4 + a.At(2, 1) * s2 - a.At(2, 3) * s0) * id;
    b.At(3, 0) = (-a.At(1, 0) * c3 + a.At(1, 1) * c1 - a.At(1, 2) * c0) * id;
    b.At(3, 1) = (a.At(0, 0) * c3 - a.At(0, 1) * c1 + a.At(0, 2) * c0) * id;
    b.At(3, 2) = (-a.At(3, 0) * s3 + a.At(3, 1) * s1 - a.At(3, 2) * s0) * id;
    b.At(3, 3) = (a.At(2, 0) * s3 - a.At(2, 1) * s1 + a.At(2, 2) * s0) * id;
    return b;
}

Mat4 Mat4::Transpose() const {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.At(i, j) = At(j, i);
    return r;
}

Mat4 Mat4::Rotate(Quat q) {
    float n2 = Quat::Dot(q, q);
    // Dividing by the squared length makes a quaternion of any length give a pure rotation; an
    // all-zero one gives s = 0 and so the identity.
    float s = n2 > 0.0f ? 2.0f / n2 : 0.0f;
    float xx = q.x * q.x * s, yy = q.y * q.y * s, zz = q.z * q.z * s;
    float xy = q.x * q.y * s, xz = q.x * q.z * s, yz = q.y * q.z * s;
    float wx = q.w * q.x * s, wy = q.w * q.y * s, wz = q.w * q.z * s;
    Mat4 r;
    r.At(0, 0) = 1.0f - (yy + zz);
    r.At(0, 1) = xy - wz;
    r.At(0, 2) = xz + wy;
    r.At(1, 0) = xy + wz;
    r.At(1, 1) = 1.0f - (xx + zz);
    r.At(1, 2) = yz - wx;
    r.At(2, 0) = xz - wy;
    r.At(2, 1) = yz + wx;
    r.At(2, 2) = 1.0f - (xx + yy);
    return r;
}

Mat4 Mat4::Translate(Vec3 v) {
    // Relies on a default Mat4 being the identity, as Scale, Rotate and Ortho do; only the entries
    // that differ are set.
    Mat4 r;
    r.m[12] = v.x;
    r.m[13] = v.y;
    r.m[14] = v.z;
    return r;
}

Mat4 Mat4::Scale(Vec3 s) {
    Mat4 r;
    r.m[0] = s.x;
    r.m[5] = s.y;
    r.m[10] = s.z;
    return r;
}

Mat4 Mat4::TRS(Vec3 pos, Quat rot, Vec3 scale) {
    Mat4 r = Rotate(rot);
    for (int i = 0; i < 3; ++i) {
        // Scaling the columns of the rotation applies the scale before the turn, the same as
        // translate * rotate * scale without the two matrix products.
        r.m[i] *= scale.x;
        r.m[4 + i] *= scale.y;
        r.m[8 + i] *= scale.z;
    }
    r.m[12] = pos.x;
    r.m[13] = pos.y;
    r.m[14] = pos.z;
    return r;
}

Mat4 Mat4::Perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
    float f = 1.0f / std::tan(fovYDegrees * kDeg2Rad * 0.5f);
    Mat4 r = Zero();
    r.At(0, 0) = f / aspect;
    r.At(1, 1) = f;
    // The view looks along +z, and row 3 copies z into w. After the divide, depth runs from -1 at
    // nearZ to 1 at farZ: with 1 and 3 the entries are 2 and -3, so z = 1 gives -1 / 1 and z = 3
    // gives 3 / 3.
    r.At(2, 2) = (farZ + nearZ) / (farZ - nearZ);
    r.At(2, 3) = -2.0f * farZ * nearZ / (farZ - nearZ);
    r.At(3, 2) = 1.0f;
    return r;
}

Mat4 Mat4::Ortho(float left, float right, float bottom, float top, float nearZ, float farZ) {
    Mat4 r;
    // Each axis maps its range onto [-1, 1]. With left 0 and right 10, x is scaled by 0.2 and
    // shifted by -1. Opposite limits must differ.
    r.At(0, 0) = 2.0f / (right - left);
    r.At(0, 3) = -(right + left) / (right - left);
    r.At(1, 1) = 2.0f / (top - bottom);
    r.At(1, 3) = -(top + bottom) / (top - bottom);
    r.At(2, 2) = 2.0f / (farZ - nearZ);
    r.At(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
    return r;
}

Mat4 Mat4::LookAt(Vec3 eye, Vec3 target, Vec3 up) {
    // This places an object at eye facing target, from local to world space; a view matrix would
    // be its inverse.
    return TRS(eye, Quat::LookRotation(target - eye, up), Vec3::One());
}

Quat Mat4::GetRotation() const {
    // Only the z and y columns are read, and LookRotation rebuilds x from them. Positive scale
    // drops out, and a mirrored x axis does not show in the result.
    Vec4 f = Col(2), u = Col(1);
    return Quat::LookRotation({f.x, f.y, f.z}, {u.x, u.y, u.z});
}

Vec3 Mat4::GetScale() const {
    // Column lengths carry no sign, so a scale of -2 reads back as 2.
    return {Vec3(m[0], m[1], m[2]).Magnitude(), Vec3(m[4], m[5], m[6]).Magnitude(),
            Vec3(m[8], m[9], m[10]).Magnitude()};
}

// ---------------------------------------------------------------------------------------------
// Color

void Color::RGBToHSV(Color c, float& h, float& s, float& v) {
    float mx = std::fmax(c.r, std::fmax(c.g, c.b));
    float mn = std::fmin(c.r, std::fmin(c.g, c.b));
    float delta = mx - mn;
    v = mx;
    s = mx > 0.0f ? delta / mx : 0.0f;
    // Grey has no hue; it gets 0, which also avoids dividing by a zero delta.
    if (delta <= 0.0f) {
        h = 0.0f;
        return;
    }
    // The largest channel picks the third of the colour wheel and the other two the place in it,
    // in sixths of a turn. (0, 1, 0.5) gives 0.5 + 2 = 2.5, so h is about 0.417.
    if (mx == c.r)
        h = (c.g - c.b) / delta;
    else if (mx == c.g)
        h = (c.b - c.r) / delta + 2.0f;
    else
        h = (c.r - c.g) / delta + 4.0f;
    h /= 6.0f;
    // Red with more blue than green comes out negative and wraps to the end of the wheel: (1, 0,
    // 0.5) goes from -0.083 to 0.917.
    if (h < 0.0f) h += 1.0f;
    if (h >= 1.0f) h = 0.0f;
}

Color Color::HSVToRGB(float h, float s, float v, bool hdr) {
    float h6 = Repeat(h, 1.0f) * 6.0f;
    int sector = static_cast<int>(std::floor(h6));
    float f = h6 - static_cast<float>(sector);
    // p is the lowest channel; across a sector q falls from v to p and t rises from p to v. For h
    // = 0.25 with s and v at 1, h6 is 1.5, so sector 1 with f = 0.5 gives (0.5, 1, 0).
    float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    Color c;
    switch (sector % 6) {
        case 0: c = {v, t, p}; break;
        case 1: c = {q, v, p}; break;
        case 2: c = {p, v, t}; break;
        case 3: c = {p, q, v}; break;
        case 4: c = {t, p, v}; break;
        default: c = {v, p, q}; break;
    }
    if (!hdr) {
        c.r = Clamp01(c.r);
        c.g = Clamp01(c.g);
        c.b = Clamp01(c.b);
    }
    return c;
}

Color32 Color32::From(Color c) {
    // Clamping comes first because a value outside 0 to 255 would not survive the narrowing to a
    // byte. Rounding is to nearest: 0.5 becomes 127.5 and then 128.
    auto channel = [](float f) { return static_cast<uint8_t>(std::lround(Clamp01(f) * 255.0f)); };
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// ---------------------------------------------------------------------------------------------
// Plane, Bounds

bool Plane::Raycast(const Ray& ray, float& enter) const {
    float along = Vec3::Dot(ray.direction, normal);
    // Points on the plane satisfy dot(p, normal) + distance = 0; putting the ray into that and
    // solving for its parameter gives toPlane / along.
    float toPlane = -Vec3::Dot(ray.origin, normal) - distance;
    if (std::fabs(along) < 1e-7f) {
        enter = 0.0f;
        return false;
    }
    // enter counts in lengths of ray.direction. It is set even when the result is false: negative
    // for a plane behind the origin, 0 for an origin on the plane.
    enter = toPlane / along;
    return enter > 0.0f;
}

bool Bounds::Contains(Vec3 p) const {
    Vec3 mn = Min(), mx = Max();
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

bool Bounds::Intersects(const Bounds& b) const {
    Vec3 amn = Min(), amx = Max(), bmn = b.Min(), bmx = b.Max();
    // Boxes that merely touch count as intersecting, just as Contains counts points on a face.
    return amn.x <= bmx.x && amx.x >= bmn.x && amn.y <= bmx.y && amx.y >= bmn.y && amn.z <= bmx.z &&
           amx.z >= bmn.z;
}

bool Bounds::IntersectRay(const Ray& ray, float* dist) const {
    Vec3 mn = Min(), mx = Max();
    // The ray's stretch inside the box is the overlap of its stretches between each pair of faces:
    // 1 to 3 and 2 to 5 leave 2 to 3. Once the overlap is empty the ray misses.
    float tNear = -kInfinity, tFar = kInfinity;
    for (int i = 0; i < 3; ++i) {
        float o = ray.origin[i], d = ray.direction[i];
        // A ray parallel to these faces never crosses them, so its origin alone decides; dividing
        // could give 0 / 0.
        if (d == 0.0f) {
            if (o < mn[i] || o > mx[i]) return false;
            continue;
        }
        float t1 = (mn[i] - o) / d, t2 = (mx[i] - o) / d;
        // A negative direction meets the upper face first.
        if (t1 > t2) std::swap(t1, t2);
        tNear = std::fmax(tNear, t1);
        tFar = std::fmin(tFar, t2);
        if (tNear > tFar) return false;
    }
    if (tFar < 0.0f) return false;
    // tNear is negative when the ray starts inside the box, and the distance is then 0.
    if (dist) *dist = std::fmax(tNear, 0.0f);
    return true;
}

namespace {

// Bounds::Transformed for a projective matrix: the box of the eight transformed corners. Kept
// out of line, so the affine case (every transform's matrix) sets up nothing for it.
[[gnu::noinline]] Bounds ProjectedBox(const Bounds& b, const Mat4& m) {
    // Starting inside out lets the first corner set both ends. The three bits of k choose the sign
    // of each extent.
    Vec3 mn(kInfinity, kInfinity, kInfinity), mx(-kInfinity, -kInfinity, -kInfinity);
    for (int k = 0; k < 8; ++k) {
        Vec3 corner(k & 1 ? b.extents.x : -b.extents.x, k & 2 ? b.extents.y : -b.extents.y,
                    k & 4 ? b.extents.z : -b.extents.z);
        Vec3 p = m.MultiplyPoint(b.center + corner);
        mn = Vec3::Min(mn, p);
        mx = Vec3::Max(mx, p);
    }
    Bounds r;
    r.SetMinMax(mn, mx);
    return r;
}

}  // namespace

Bounds Bounds::Transformed(const Bounds& b, const Mat4& m) {
    // A bottom row of 0, 0, 0, 1 means no perspective divide, so centre and extents can be
    // transformed separately.
    if (!(m.m[3] == 0 && m.m[7] == 0 && m.m[11] == 0 && m.m[15] == 1)) return ProjectedBox(b, m);
    // A column at a time: the centre is MultiplyPoint3x4's sum, row i of the extents is
    // |m(i, 0)| * extents.x + |m(i, 1)| * extents.y + |m(i, 2)| * extents.z.
    const Float4 c0 = Load4(m.m), c1 = Load4(m.m + 4), c2 = Load4(m.m + 8), c3 = Load4(m.m + 12);
    const Vec3 c = b.center, e = b.extents;
    const Float4 center = c0 * c.x + c1 * c.y + c2 * c.z + c3;
    // Absolute values give the farthest reach of any corner; signed entries would cancel. A
    // quarter turn about z takes extents (1, 2, 3) to (2, 1, 3).
    const Float4 extents = Abs4(c0) * e.x + Abs4(c1) * e.y + Abs4(c2) * e.z;
    Bounds r;
    r.center = {center[0], center[1], center[2]};
    r.extents = {extents[0], extents[1], extents[2]};
    return r;
}

// ---------------------------------------------------------------------------------------------
// AnimationCurve

AnimationCurve::AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k)) {
    // Stable, so keys with equal times keep their given order; that order decides which value
    // holds on each side of a jump.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

float AnimationCurve::Evaluate(float t) const {
    if (keys.empty()) return 0.0f;
    // A time that is no number reads as the start; so does anything not after the first key.
    if (std::isnan(t) || !(t > keys.front().time)) return keys.front().value;
    if (!(t < keys.back().time)) return keys.back().value;
    // Finds the first key later than t, so normally k0.time <= t < k1.time. The search needs
    // sorted keys, which direct changes to them must preserve.
    auto it = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float time, const Keyframe& k) { return time < k.time; });
    // Only keys out of order (a time that is no number) can put the search at an end.
    if (it == keys.begin()) return keys.front().value;
    if (it == keys.end()) return keys.back().value;
    const Keyframe& k1 = *it;
    const Keyframe& k0 = *(it - 1);
    float dt = k1.time - k0.time;
    if (!(dt > 0.0f)) return k1.value;
    // A non-finite tangent marks a step: the earlier key's value holds until the next key.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
    float s = (t - k0.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    // Tangents are slopes per unit of time, while the cubic Hermite weights below run over s from
    // 0 to 1, hence the factor dt. Keys (0, 0) and (2, 4) with slope 2 give m0 = m1 = 4, and at s
    // = 0.5 the value is 2.
    float m0 = k0.outTangent * dt, m1 = k1.inTangent * dt;
    return (2.0f * s3 - 3.0f * s2 + 1.0f) * k0.value + (s3 - 2.0f * s2 + s) * m0 +
           (-2.0f * s3 + 3.0f * s2) * k1.value + (s3 - s2) * m1;
}

int AnimationCurve::AddKey(float time, float value) {
    // A new key goes after those with the same time, as in the constructor's sort. It gets flat
    // tangents, and the indices of later keys move up by one.
    auto it = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float tm, const Keyframe& k) { return tm < k.time; });
    it = keys.insert(it, Keyframe{time, value, 0.0f, 0.0f});
    return static_cast<int>(it - keys.begin());
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Equal times have no slope and would divide by zero. Swapped end points give the same slope,
    // and the constructor puts the keys in order.
    float tangent = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, tangent, tangent}, {t1, v1, tangent, tangent}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
    return AnimationCurve({{t0, v, 0.0f, 0.0f}, {t1, v, 0.0f, 0.0f}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    // Zero slopes at both ends leave the blend 3s^2 - 2s^3, which starts and stops gently and is
    // halfway at the middle.
    return AnimationCurve({{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}});
}

}  // namespace eng
