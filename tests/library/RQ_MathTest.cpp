// Vector, angle and rotation math of the shared library.
#include <gtest/gtest.h>
#include "support/ExpectMath.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "library/RQ_Zelqa_Base.h"
#include "library/RQ_Zelqa_Help.h"
#include "library/RQ_Zelqa_Mat3.h"
#include "library/RQ_Zelqa_Quat.h"
#include "library/RQ_Zelqa_Vec2.h"
#include "platform/core/App.h"

using eng::Quat;
using eng::Vec2;
using eng::Vec3;

namespace {
void ExpectVec(Vec3 a, Vec3 b, float tol = 1e-5f) { eng::test::ExpectVec(a, b, tol); }
void ExpectQuat(Quat a, Quat b, float tol = 1e-5f) { eng::test::ExpectQuat(a, b, tol); }
}  // namespace

TEST(RQ_Zelqa_Help, GroundPlaneAndComponentHelpers) {
    Vec3 p(1, 2, 3);
    EXPECT_EQ(RQ_Zelqa_Help::xz(p), Vec2(1, 3));
    EXPECT_EQ(RQ_Zelqa_Help::xYz({1, 3}, 7), Vec3(1, 7, 3));
    EXPECT_EQ(RQ_Zelqa_Help::x_Y(p), Vec2(1, 2));
    EXPECT_EQ(RQ_Zelqa_Help::y_Z(p), Vec2(2, 3));
    EXPECT_EQ(RQ_Zelqa_Help::Cross(Vec2(1, 0), Vec2(0, 1)), 1.0f);
    EXPECT_EQ(RQ_Zelqa_Help::perpendicular(Vec2(1, 0)), Vec2(0, 1));
    EXPECT_EQ(RQ_Zelqa_Help::absDotProduct({1, -2, 3}, {-1, 2, 3}), 1.0f + 4 + 9);
    EXPECT_EQ(RQ_Zelqa_Help::fast_length(Vec3(3, 4, 0)), 5.0f);  // exact, not approximated
    EXPECT_EQ(RQ_Zelqa_Help::NormThis(Vec2(3, 4)), 5.0f);
    EXPECT_EQ(RQ_Zelqa_Help::SetMax({5, 1, 7}, {2, 2, 2}), Vec3(2, 1, 2));
    EXPECT_EQ(RQ_Zelqa_Help::SetMin({5, 1, 7}, {2, 2, 2}), Vec3(5, 2, 7));
    Vec3 a(5, 1, 7);
    RQ_Zelqa_Help::makeFloor(a, {2, 2, 2});
    EXPECT_EQ(a, Vec3(2, 1, 2));
    RQ_Zelqa_Help::makeCeil(a, {3, 0, 0});
    EXPECT_EQ(a, Vec3(3, 1, 2));
    ExpectVec(RQ_Zelqa_Help::CalcNormal({0, 0, 0}, {0, 0, 2}, {2, 0, 0}), {0, 1, 0});
    eng::Color c = RQ_Zelqa_Help::Blend({0, 0, 0, 1}, {1, 1, 1, 1}, 1.5f);  // not clamped
    EXPECT_FLOAT_EQ(c.r, 1.5f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

TEST(RQ_Zelqa_Help, ClosestPointOnSegment) {
    struct Case {
        Vec3 p, want;
    } cases[] = {
        {{-3, 1, 0}, {0, 0, 0}},   // before A
        {{0, 5, 0}, {0, 0, 0}},    // t == 0
        {{4, 2, 0}, {4, 0, 0}},    // inside
        {{12, -1, 0}, {10, 0, 0}}, // beyond B: B exactly
    };
    for (const Case& k : cases) EXPECT_EQ(RQ_Zelqa_Help::ClosestPointOnSegment(k.p, {0, 0, 0}, {10, 0, 0}), k.want);
    EXPECT_EQ(RQ_Zelqa_Vec2::ClosestPointOnSegment({5, 5}, {1, 1}, {1, 1}), Vec2(1, 1));  // zero length: A
}

TEST(RQ_Zelqa_Help, RayCastSphereTakesTheDiameterAcrossTheRay) {
    // Circle at (10, 0) radius 2, ray straight through the centre: the diameter across the ray
    // collapses to the centre.
    Vec2 r = RQ_Zelqa_Help::RayCastSphere({10, 0}, 2, {0, 0}, {5, 0});
    EXPECT_NEAR(r.x, 10, 1e-4f);
    EXPECT_NEAR(r.y, 0, 1e-4f);
    // A ray passing above the circle: the diameter is across the ray, the end toward the ray.
    r = RQ_Zelqa_Help::RayCastSphere({10, 0}, 2, {0, 5}, {1, 0});
    EXPECT_NEAR(r.x, 10, 1e-4f);
    EXPECT_NEAR(r.y, 2, 1e-4f);
    // A ray passing within the circle: the point of the diameter nearest to the origin.
    r = RQ_Zelqa_Help::RayCastSphere({10, 0}, 2, {0, 1}, {1, 0});
    EXPECT_NEAR(r.x, 10, 1e-4f);
    EXPECT_NEAR(r.y, 1, 1e-4f);
}

TEST(RQ_Zelqa_Help, PitchSlerpAndAxes) {
    EXPECT_NEAR(RQ_Zelqa_Help::GetPitch(RQ_Zelqa_Quat::FromAngleAxis(0.5f, {1, 0, 0})), 0.5f, 1e-5f);
    ExpectVec(RQ_Zelqa_Help::Slerp(Vec3(2, 0, 0), Vec3(0, 0, 4), 0.5f),
              Vec3(std::sqrt(0.5f), 0, std::sqrt(0.5f)) * 3.0f);
    // The axes of a quarter yaw: x -> -z, z -> x.
    Quat q = RQ_Zelqa_Help::FromAxes({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    ExpectVec(q * Vec3(0, 0, 1), {1, 0, 0});
    Quat out;
    RQ_Zelqa_Help::FromAxes(out, {0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    EXPECT_EQ(out, q);
}

TEST(RQ_Zelqa_Vec2, AnglesUseOppositeSignRules) {
    EXPECT_FLOAT_EQ(RQ_Zelqa_Vec2::Angle({1, 0}, {0, 1}), -90.0f);
    EXPECT_FLOAT_EQ(RQ_Zelqa_Vec2::GetAngeInRadians({1, 0}, {0, 1}), 1.5707964f);
    EXPECT_FLOAT_EQ(RQ_Zelqa_Vec2::GetAngeInRadians({-1, 0}, {0, 1}), -1.5707964f);
    EXPECT_FLOAT_EQ(RQ_Zelqa_Vec2::GetAngeInRadiansXZ(Vec3(1, 9, 0)), 1.5707964f);
    EXPECT_FLOAT_EQ(RQ_Zelqa_Vec2::GetAngeInRadiansXZ(Vec3(0, 0, 1), Vec3(1, 0, 0)), -1.5707964f);
    // A by_vec longer than 1 is not normalised: acos of more than 1 is NaN, which reads as 0.
    EXPECT_EQ(RQ_Zelqa_Vec2::GetAngeInRadians({0.1f, 1}, {0, 2}), 0.0f);
    EXPECT_EQ(RQ_Zelqa_Vec2::Angle({1, 0}, {2, 0}), 0.0f);
    Vec2 r = RQ_Zelqa_Vec2::Rot({1, 0}, 1.5707964f);  // counter-clockwise
    EXPECT_NEAR(r.x, 0, 1e-6f);
    EXPECT_NEAR(r.y, 1, 1e-6f);
}

TEST(RQ_Zelqa_Quat, GetRotationTo) {
    ExpectQuat(RQ_Zelqa_Quat::getRotationTo({0, 0, 1}, {0, 0, 1}), Quat::Identity());
    ExpectVec(RQ_Zelqa_Quat::getRotationTo({0, 0, 1}, {1, 0, 0}) * Vec3(0, 0, 1), {1, 0, 0});
    ExpectVec(RQ_Zelqa_Quat::getRotationTo({0, 0, 3}, {0, 5, 5}) * Vec3(0, 0, 1), Vec3(0, 1, 1).Normalized());
    // Opposite: a half turn about right x a, with the float cosine of a quarter turn as w.
    Quat h = RQ_Zelqa_Quat::getRotationTo({0, 0, 1}, {0, 0, -1});
    EXPECT_EQ(h, Quat(0, -1, 0, -4.371139e-8f));
    // Along x the first axis vanishes: up x a.
    EXPECT_EQ(RQ_Zelqa_Quat::getRotationTo({1, 0, 0}, {-1, 0, 0}), Quat(0, 0, -1, -4.371139e-8f));
    // A zero vector normalises to zero: the identity.
    ExpectQuat(RQ_Zelqa_Quat::getRotationTo({0, 0, 0}, {0, 1, 0}), Quat::Identity());
    EXPECT_EQ(RQ_Zelqa_Quat::UnitInverse({1, 2, 3, 4}), Quat(-1, -2, -3, 4));
    EXPECT_TRUE(std::isnan(RQ_Zelqa_Quat::Norm({0, 0, 0, 0}).w));
}

TEST(RQ_Zelqa_Mat3, ToQuaternionBranches) {
    EXPECT_EQ(RQ_Zelqa_Mat3::IDENTITY.ToQuaternion(), Quat(0, 0, 0, 1));
    RQ_Zelqa_Mat3 halfY(-1, 0, 0, 0, 1, 0, 0, 0, -1);
    EXPECT_EQ(halfY.ToQuaternion(), Quat(0, 1, 0, 0));
    // Round trips through FromQuat on every branch (trace > 0, and i = 0, 1, 2).
    Quat qs[] = {Quat::Euler(10, 20, 30), RQ_Zelqa_Quat::FromAngleAxis(3.0f, Vec3(1, 0.1f, 0).Normalized()),
                 RQ_Zelqa_Quat::FromAngleAxis(3.0f, Vec3(0.1f, 1, 0).Normalized()),
                 RQ_Zelqa_Quat::FromAngleAxis(3.0f, Vec3(0, 0.1f, 1).Normalized())};
    for (Quat q : qs) {
        RQ_Zelqa_Mat3 m;
        m.FromQuat(q);
        Quat back;
        m.ToQuaternion(back);
        float sign = back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z < 0 ? -1.0f : 1.0f;
        ExpectQuat({back.x * sign, back.y * sign, back.z * sign, back.w * sign}, q);
        EXPECT_NEAR(m.Determinant(), 1.0f, 1e-5f);
        EXPECT_FALSE(m.hasScale());
    }
}

TEST(RQ_Zelqa_Mat3, IndexErrorsAndProducts) {
    RQ_Zelqa_Mat3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(m.At(1, 2), 6.0f);
    try {
        (void)m.At(3, 0);
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Out of Mat3[3,0]");
    }
    EXPECT_THROW((void)m.At(0, -1), std::out_of_range);
    try {
        m.SetColumn(3, {});
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "iCol over 2, iCol = 3");
    }
    EXPECT_EQ(m.transform({1, 0, -1}), Vec3(-2, -2, -2));
    RQ_Zelqa_Mat3 n(1, -2, 0, 0, 1, 0, 0, 0, -1);
    EXPECT_EQ(n.transformAffine({1, 1, 1}), Vec3(3, 1, 1));
    EXPECT_TRUE(n.hasScale());
    m.SetColumn(0, {0, 0, 0});
    EXPECT_EQ(m.m10, 0.0f);
    EXPECT_TRUE(RQ_Zelqa_Mat3::floatEqual(1.0f, 1.05f, 0.1f));
}

TEST(RQ_Zelqa_Base, FloatStep) {
    struct Case {
        float from, to, step, mul, want;
    } cases[] = {{0, 10, 3, 0, 3}, {0, 10, 3, 0.5f, 8}, {9, 10, 3, 0, 10}, {10, 10, 3, 0, 10},
                 {10, 0, 4, 0, 6}, {10, 0, 4, -1, 6}};
    for (const Case& c : cases) EXPECT_EQ(RQ_Zelqa_Base::FloatStep(c.from, c.to, c.step, c.mul), c.want);
}

TEST(RQ_Zelqa_Base, GetInchFromScreenSizeAndDpi) {
    eng::App::SetScreen(300, 400, 100);
    EXPECT_FLOAT_EQ(RQ_Zelqa_Base::GetInch(), 5.0f);
    eng::App::SetScreen(1280, 720, 0);
}
