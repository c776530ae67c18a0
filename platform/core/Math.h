#pragma once
// Engine math: scalars, vectors, quaternions, matrices, colours, rays, planes, boxes and curves.
//
// Axes: x right, y up, z forward (left-handed). Angles at the API are degrees. `a * b` applies b
// first. Euler angles are applied roll (z), then pitch (x), then yaw (y): q = yaw * pitch * roll.
// A positive yaw turns +z toward +x; a positive pitch turns +z toward -y (nose down).
// Matrices are column-major: element (row r, column c) is m[c * 4 + r]; vectors are columns.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace eng {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kEpsilon = 1e-5f;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------------------------------------
// Scalars

inline float Clamp(float v, float a, float b) { return v < a ? a : (v > b ? b : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float Lerp(float a, float b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
// Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
inline float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}
// t wrapped into [0, length) (0 when length is 0).
float Repeat(float t, float length);
// t bounced back and forth between 0 and length.
float PingPong(float t, float length);
// Shortest signed difference from angle a to angle b in degrees, in (-180, 180].
float DeltaAngle(float a, float b);
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
float MoveTowardsAngle(float current, float target, float maxDelta);
// Equal within 1e-5 absolute or one part in a million relative.
inline bool Approximately(float a, float b) {
    float scale = std::fmax(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) <= std::fmax(1e-6f * scale, kEpsilon);
}
inline float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = t * t * (3.0f - 2.0f * t);
    return from + (to - from) * t;
}
// Critically damped spring toward target; velocity is carried between calls by the caller.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt);

struct Vec3;

// ---------------------------------------------------------------------------------------------
// Vec2

struct Vec2 {
    float x = 0, y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    static Vec2 From(const Vec3& v);

    static constexpr Vec2 Zero() { return {0, 0}; }
    static constexpr Vec2 One() { return {1, 1}; }
    static constexpr Vec2 Up() { return {0, 1}; }
    static constexpr Vec2 Right() { return {1, 0}; }

    float operator[](int i) const { return i == 0 ? x : y; }
    float& operator[](int i) { return i == 0 ? x : y; }

    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator-() const { return {-x, -y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(Vec2 o) { x *= o.x; y *= o.y; return *this; }
    Vec2& operator/=(Vec2 o) { x /= o.x; y /= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    Vec2& operator/=(float s) { x /= s; y /= s; return *this; }
    bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vec2& o) const { return !(*this == o); }

    float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vec2 Normalized() const {
        float m = Magnitude();
        return m < kEpsilon ? Vec2() : Vec2(x / m, y / m);
    }
    void Normalize() { *this = Normalized(); }

    static float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Magnitude(); }
    static Vec2 LerpUnclamped(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
    static Vec2 Lerp(Vec2 a, Vec2 b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
    static Vec2 Scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
    static Vec2 Min(Vec2 a, Vec2 b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y)}; }
    static Vec2 Max(Vec2 a, Vec2 b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y)}; }
    static Vec2 MoveTowards(Vec2 current, Vec2 target, float maxDelta);
    static Vec2 ClampMagnitude(Vec2 v, float maxLength);
    // Unsigned angle in degrees, [0, 180]; 0 if either vector is zero.
    static float Angle(Vec2 from, Vec2 to);
    // Signed angle in degrees, positive counter-clockwise (from +x toward +y).
    static float SignedAngle(Vec2 from, Vec2 to);
};
inline Vec2 operator*(float s, Vec2 v) { return v * s; }

// ---------------------------------------------------------------------------------------------
// Vec3

struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    static constexpr Vec3 From(Vec2 v) { return {v.x, v.y, 0}; }

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Down() { return {0, -1, 0}; }
    static constexpr Vec3 Left() { return {-1, 0, 0}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static constexpr Vec3 Back() { return {0, 0, -1}; }

    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(Vec3 o) { x *= o.x; y *= o.y; z *= o.z; return *this; }
    Vec3& operator/=(Vec3 o) { x /= o.x; y /= o.y; z /= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vec3& o) const { return !(*this == o); }

    float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vec3 Normalized() const {
        float m = Magnitude();
        return m < kEpsilon ? Vec3() : Vec3(x / m, y / m, z / m);
    }
    void Normalize() { *this = Normalized(); }

    static float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vec3 Cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Magnitude(); }
    static Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
    static Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vec3 Min(Vec3 a, Vec3 b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)}; }
    static Vec3 Max(Vec3 a, Vec3 b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)}; }
    static Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);
    static Vec3 ClampMagnitude(Vec3 v, float maxLength);
    // Unsigned angle in degrees, [0, 180]; 0 if either vector is zero.
    static float Angle(Vec3 from, Vec3 to);
    // Angle in degrees, negative when the turn from `from` to `to` goes the other way round axis.
    static float SignedAngle(Vec3 from, Vec3 to, Vec3 axis);
    static Vec3 Project(Vec3 v, Vec3 onNormal);
    static Vec3 ProjectOnPlane(Vec3 v, Vec3 planeNormal);
    static Vec3 Reflect(Vec3 inDirection, Vec3 normal) { return inDirection - normal * (2.0f * Dot(normal, inDirection)); }
};
inline Vec3 operator*(float s, Vec3 v) { return v * s; }
inline Vec2 Vec2::From(const Vec3& v) { return {v.x, v.y}; }

// ---------------------------------------------------------------------------------------------
// Vec4

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;

    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Vec4 Zero() { return {0, 0, 0, 0}; }
    static constexpr Vec4 One() { return {1, 1, 1, 1}; }

    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    Vec4 operator+(Vec4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    Vec4 operator-(Vec4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    Vec4 operator-() const { return {-x, -y, -z, -w}; }
    Vec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    Vec4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
    Vec4& operator+=(Vec4 o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
    Vec4& operator-=(Vec4 o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
    Vec4& operator*=(Vec4 o) { x *= o.x; y *= o.y; z *= o.z; w *= o.w; return *this; }
    Vec4& operator/=(Vec4 o) { x /= o.x; y /= o.y; z /= o.z; w /= o.w; return *this; }
    Vec4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    Vec4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
    bool operator==(const Vec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Vec4& o) const { return !(*this == o); }

    float SqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vec4 Normalized() const {
        float m = Magnitude();
        return m < kEpsilon ? Vec4() : Vec4(x / m, y / m, z / m, w / m);
    }
    void Normalize() { *this = Normalized(); }

    static float Dot(Vec4 a, Vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float Distance(Vec4 a, Vec4 b) { return (a - b).Magnitude(); }
    static Vec4 LerpUnclamped(Vec4 a, Vec4 b, float t) { return a + (b - a) * t; }
    static Vec4 Lerp(Vec4 a, Vec4 b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
    static Vec4 Scale(Vec4 a, Vec4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
    static Vec4 Min(Vec4 a, Vec4 b) {
        return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z), std::fmin(a.w, b.w)};
    }
    static Vec4 Max(Vec4 a, Vec4 b) {
        return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z), std::fmax(a.w, b.w)};
    }
    static Vec4 MoveTowards(Vec4 current, Vec4 target, float maxDelta);
    static Vec4 ClampMagnitude(Vec4 v, float maxLength);
};
inline Vec4 operator*(float s, Vec4 v) { return v * s; }

// ---------------------------------------------------------------------------------------------
// Quat: rotation quaternion; rotating v is q v q*.

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat Identity() { return {0, 0, 0, 1}; }

    // Hamilton product: (a * b) rotates by b first, then by a.
    Quat operator*(const Quat& b) const {
        return {w * b.x + x * b.w + y * b.z - z * b.y,
                w * b.y + y * b.w + z * b.x - x * b.z,
                w * b.z + z * b.w + x * b.y - y * b.x,
                w * b.w - x * b.x - y * b.y - z * b.z};
    }
    Vec3 operator*(Vec3 v) const {
        Vec3 u(x, y, z);
        Vec3 t = Vec3::Cross(u, v) * 2.0f;
        return v + t * w + Vec3::Cross(u, t);
    }
    bool operator==(const Quat& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Quat& o) const { return !(*this == o); }

    // Degrees: yaw(y) * pitch(x) * roll(z).
    static Quat Euler(float x, float y, float z);
    static Quat Euler(Vec3 e) { return Euler(e.x, e.y, e.z); }
    // Euler angles in the same order, each in [0, 360). At pitch +-90 the whole turn about the
    // vertical is reported as yaw and roll is 0.
    Vec3 EulerAngles() const;
    // Zero axis gives the identity.
    static Quat AngleAxis(float degrees, Vec3 axis);
    // Angle in [0, 360]; axis (1,0,0) for the identity.
    void ToAngleAxis(float& degrees, Vec3& axis) const;
    // Rotation whose +z is forward and whose +y lies toward up. Zero forward gives the identity;
    // up parallel to forward falls back to the shortest turn from +z.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
    // Shortest rotation taking direction from onto direction to (half a turn for opposite ones).
    static Quat FromToRotation(Vec3 from, Vec3 to);
    static Quat SlerpUnclamped(Quat a, Quat b, float t);
    static Quat Slerp(Quat a, Quat b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }
    // Normalised linear blend along the shorter way; t clamped.
    static Quat Lerp(Quat a, Quat b, float t);
    // Angle in degrees between the two rotations, [0, 180].
    static float Angle(Quat a, Quat b);
    // Inline: a transform's inverse point and rotation need one on every call.
    static Quat Inverse(Quat q) {
        const float n2 = Dot(q, q);
        if (n2 == 0.0f) return {0, 0, 0, 0};
        return {-q.x / n2, -q.y / n2, -q.z / n2, q.w / n2};
    }
    static float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static Quat RotateTowards(Quat from, Quat to, float maxDegrees);
    // Unit length; the identity when (near) zero.
    Quat Normalized() const;

    Vec3 Forward() const { return *this * Vec3::Forward(); }
    Vec3 Up() const { return *this * Vec3::Up(); }
    Vec3 Right() const { return *this * Vec3::Right(); }
};

// ---------------------------------------------------------------------------------------------
// Mat4: column-major 4x4; default-constructed is the identity.

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& At(int r, int c) { return m[c * 4 + r]; }
    float At(int r, int c) const { return m[c * 4 + r]; }
    Vec4 Row(int r) const { return {m[r], m[4 + r], m[8 + r], m[12 + r]}; }
    Vec4 Col(int c) const { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2], m[c * 4 + 3]}; }

    static Mat4 Identity() { return Mat4{}; }
    static Mat4 Zero() {
        Mat4 r;
        for (float& v : r.m) v = 0;
        return r;
    }

    Mat4 operator*(const Mat4& b) const {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 4; ++i)
                r.m[c * 4 + i] = m[i] * b.m[c * 4] + m[4 + i] * b.m[c * 4 + 1] + m[8 + i] * b.m[c * 4 + 2] +
                                 m[12 + i] * b.m[c * 4 + 3];
        return r;
    }
    Vec4 operator*(Vec4 v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
                m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
                m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
    }
    bool operator==(const Mat4& o) const {
        for (int i = 0; i < 16; ++i)
            if (m[i] != o.m[i]) return false;
        return true;
    }
    bool operator!=(const Mat4& o) const { return !(*this == o); }

    // Full transform with the divide by w (no divide when w is 0).
    Vec3 MultiplyPoint(Vec3 p) const;
    // Affine transform: the bottom row is taken as (0, 0, 0, 1).
    Vec3 MultiplyPoint3x4(Vec3 p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    // Upper 3x3 only (no translation).
    Vec3 MultiplyVector(Vec3 v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z,
                m[1] * v.x + m[5] * v.y + m[9] * v.z,
                m[2] * v.x + m[6] * v.y + m[10] * v.z};
    }
    // General inverse; the zero matrix when singular.
    Mat4 Inverse() const;
    Mat4 Transpose() const;
    float Determinant() const;

    static Mat4 TRS(Vec3 pos, Quat rot, Vec3 scale);
    static Mat4 Translate(Vec3 v);
    static Mat4 Rotate(Quat q);
    static Mat4 Scale(Vec3 s);
    // View space +z forward; clip w = view z; view depth near -> clip z = -w, far -> +w.
    static Mat4 Perspective(float fovYDegrees, float aspect, float nearZ, float farZ);
    // Same depth convention: near -> -1, far -> +1.
    static Mat4 Ortho(float left, float right, float bottom, float top, float nearZ, float farZ);
    // The camera's world matrix at eye whose +z points at target (its inverse is the view matrix).
    static Mat4 LookAt(Vec3 eye, Vec3 target, Vec3 up);

    Vec3 GetPosition() const { return {m[12], m[13], m[14]}; }
    // Rotation of a TRS matrix, from its z and y columns (scale and slight skew ignored).
    Quat GetRotation() const;
    // Lengths of the three basis columns.
    Vec3 GetScale() const;
};

// ---------------------------------------------------------------------------------------------
// Color: linear floats, alpha 1 unless given.

struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Yellow() { return {1, 1, 0, 1}; }
    static constexpr Color Cyan() { return {0, 1, 1, 1}; }
    static constexpr Color Magenta() { return {1, 0, 1, 1}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color Grey() { return Gray(); }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }

    Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    Color operator/(float s) const { return {r / s, g / s, b / s, a / s}; }
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color& o) const { return !(*this == o); }

    static Color LerpUnclamped(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static Color Lerp(Color x, Color y, float t) { return LerpUnclamped(x, y, Clamp01(t)); }
    float Grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    // h, s, v in [0, 1].
    static void RGBToHSV(Color c, float& h, float& s, float& v);
    // Alpha 1; without hdr the channels are clamped to [0, 1].
    static Color HSVToRGB(float h, float s, float v, bool hdr = true);
    Vec4 ToVec4() const { return {r, g, b, a}; }
    static Color FromVec4(Vec4 v) { return {v.x, v.y, v.z, v.w}; }
};
inline Color operator*(float s, Color c) { return c * s; }

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;

    // Channels clamped to [0, 1] and rounded to the nearest step.
    static Color32 From(Color c);
    Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

// ---------------------------------------------------------------------------------------------
// Ray, Plane, Bounds

struct Ray {
    Vec3 origin;
    Vec3 direction = Vec3::Forward();

    Ray() = default;
    Ray(Vec3 origin_, Vec3 dir) : origin(origin_), direction(dir.Normalized()) {}
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Points p with Dot(normal, p) + distance == 0; the normal side is positive.
struct Plane {
    Vec3 normal;
    float distance = 0;

    Plane() = default;
    Plane(Vec3 inNormal, Vec3 inPoint) : normal(inNormal.Normalized()), distance(-Vec3::Dot(normal, inPoint)) {}
    Plane(Vec3 a, Vec3 b, Vec3 c)
        : normal(Vec3::Cross(b - a, c - a).Normalized()), distance(-Vec3::Dot(normal, a)) {}
    Plane(Vec3 inNormal, float d) : normal(inNormal.Normalized()), distance(d) {}

    float GetDistanceToPoint(Vec3 p) const { return Vec3::Dot(normal, p) + distance; }
    // True on the side the normal points to.
    bool GetSide(Vec3 p) const { return GetDistanceToPoint(p) > 0.0f; }
    // enter is the signed distance along the ray to the plane (0 when parallel); true only when
    // the plane lies ahead of the ray.
    bool Raycast(const Ray& ray, float& enter) const;
    Vec3 ClosestPointOnPlane(Vec3 p) const { return p - normal * GetDistanceToPoint(p); }
};

// Axis-aligned box.
struct Bounds {
    Vec3 center;
    Vec3 extents;

    Bounds() = default;
    Bounds(Vec3 center_, Vec3 size) : center(center_), extents(size * 0.5f) {}

    Vec3 Size() const { return extents * 2.0f; }
    Vec3 Min() const { return center - extents; }
    Vec3 Max() const { return center + extents; }
    void SetMinMax(Vec3 mn, Vec3 mx) {
        extents = (mx - mn) * 0.5f;
        center = mn + extents;
    }
    void Encapsulate(Vec3 p) { SetMinMax(Vec3::Min(Min(), p), Vec3::Max(Max(), p)); }
    void Encapsulate(const Bounds& b) {
        SetMinMax(Vec3::Min(Min(), b.Min()), Vec3::Max(Max(), b.Max()));
    }
    // Grows the size by amount on every axis (amount / 2 on each face).
    void Expand(float amount) { extents += Vec3(amount, amount, amount) * 0.5f; }
    // Faces included.
    bool Contains(Vec3 p) const;
    // Touching faces count.
    bool Intersects(const Bounds& b) const;
    // dist is the distance along the ray to the entry point, 0 when the origin is inside.
    bool IntersectRay(const Ray& ray, float* dist = nullptr) const;
    Vec3 ClosestPoint(Vec3 p) const { return Vec3::Min(Vec3::Max(p, Min()), Max()); }
    float SqrDistance(Vec3 p) const { return (ClosestPoint(p) - p).SqrMagnitude(); }
    // Smallest axis-aligned box around the transformed box.
    static Bounds Transformed(const Bounds& b, const Mat4& m);
};

// ---------------------------------------------------------------------------------------------
// AnimationCurve

struct Keyframe {
    float time = 0, value = 0, inTangent = 0, outTangent = 0;
};

// Cubic Hermite curve through keys kept in time order; holds the end values outside the keys.
// An infinite tangent makes the segment hold its left value.
class AnimationCurve {
public:
    std::vector<Keyframe> keys;

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> k);

    float Evaluate(float t) const;
    // Inserts in time order (after keys of the same time) with flat tangents; returns the index.
    int AddKey(float time, float value);
    int length() const { return static_cast<int>(keys.size()); }

    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float v);
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
};

}  // namespace eng
