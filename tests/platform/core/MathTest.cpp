/*
 * Pins down the conventions and edge cases of the maths types by comparing results with values
 * worked out by hand. The scalar and vector tests settle axis directions, angle signs and
 * clamping; the quaternion and matrix tests build on these to fix the order of rotations, the
 * storage layout and the depth range. Colours, rays, planes, boxes and curves follow. Exact
 * comparison is used where a result should come out without rounding or is a defined special
 * value; elsewhere the helpers at the top compare within a tolerance.
 */
#include "platform/core/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace eng;

namespace {

// Default tolerance per component. Tests that accumulate more rounding, or need finer resolution,
// pass their own.
constexpr float kTol = 1e-4f;

::testing::AssertionResult Near(Vec3 a, Vec3 b, float tol = kTol) {
    // Written as "all within tolerance", so a NaN in either vector fails: its comparison is false.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// Same rotation: q or -q.
::testing::AssertionResult SameRotation(Quat a, Quat b, float tol = kTol) {
    // For unit quaternions this is the cosine of half the angle between the rotations. The default
    // tolerance of 1e-4 thus lets about 1.6 degrees pass, and 1e-5 about half a degree. Both
    // inputs must have length 1.
    float d = std::fabs(Quat::Dot(a, b));
    if (std::fabs(d - 1.0f) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ", " << b.w << "), |dot| " << d;
}

::testing::AssertionResult NearMat(const Mat4& a, const Mat4& b, float tol = kTol) {
    // Stops at the first difference and reports the flat index; storage goes by columns, so
    // element 12 is row 0 of column 3.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > tol)
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
    return ::testing::AssertionSuccess();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scalars

TEST(MathScalar, AnglesWrapAndMove) {
    // The result lies above -180 and up to 180. From 10 to 350 the difference of 340 becomes -20,
    // and a half turn is reported as +180 in both directions.
    struct Case { float a, b, delta; };
    const Case cases[] = {{0, 90, 90},     {10, 350, -20}, {350, 10, 20}, {0, 180, 180},
                          {180, 0, 180},   {0, -180, 180}, {-720, 45, 45}, {30, 30, 0}};
    for (const Case& c : cases) EXPECT_NEAR(DeltaAngle(c.a, c.b), c.delta, kTol) << c.a << " -> " << c.b;

    // Wraps into the range from 0 up to but not including the length: -1 + 360 = 359 and 725 - 720
    // = 5.
    EXPECT_NEAR(Repeat(-1.0f, 360.0f), 359.0f, kTol);
    EXPECT_NEAR(Repeat(725.0f, 360.0f), 5.0f, kTol);
    // In float, -1e-9 + 360 rounds to 360 itself, which would break the promise that the result
    // stays below the length.
    EXPECT_LT(Repeat(-1e-9f, 360.0f), 360.0f);
    // 3 runs up to 2 and one back, giving 1.
    EXPECT_NEAR(PingPong(3.0f, 2.0f), 1.0f, kTol);
    EXPECT_NEAR(PingPong(-0.5f, 2.0f), 0.5f, kTol);

    // Takes the short way, 350 + 20 / 2, and does not wrap the result back to 0.
    EXPECT_NEAR(LerpAngle(350.0f, 10.0f, 0.5f), 360.0f, kTol);
    EXPECT_NEAR(MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f, kTol);
    // The 20 degrees left are less than the step, so the target is returned as given: 10, not 370.
    EXPECT_NEAR(MoveTowardsAngle(350.0f, 10.0f, 30.0f), 10.0f, kTol);
    EXPECT_NEAR(MoveTowards(0.0f, 10.0f, 3.0f), 3.0f, kTol);
    EXPECT_NEAR(MoveTowards(0.0f, -2.0f, 3.0f), -2.0f, kTol);
}

TEST(MathScalar, InterpolationAndHelpers) {
    // Lerp clamps its fraction to 0..1, while LerpUnclamped carries on past the end: 2 + 2 * 1.5 =
    // 5.
    EXPECT_EQ(Lerp(2.0f, 4.0f, 1.5f), 4.0f);
    EXPECT_EQ(Lerp(2.0f, 4.0f, -1.0f), 2.0f);
    EXPECT_EQ(LerpUnclamped(2.0f, 4.0f, 1.5f), 5.0f);
    EXPECT_EQ(InverseLerp(2.0f, 4.0f, 3.0f), 0.5f);
    EXPECT_EQ(InverseLerp(2.0f, 4.0f, 9.0f), 1.0f);
    // An empty range would divide by zero; the defined answer is 0.
    EXPECT_EQ(InverseLerp(2.0f, 2.0f, 2.0f), 0.0f);
    // The weight is t * t * (3 - 2t), which is 0.0625 * 2.5 = 0.15625 at 0.25, times 10.
    EXPECT_NEAR(SmoothStep(0.0f, 10.0f, 0.25f), 1.5625f, kTol);
    EXPECT_EQ(SmoothStep(0.0f, 10.0f, 2.0f), 10.0f);
    // Zero counts as positive, so the result is never 0 in these cases.
    EXPECT_EQ(Sign(0.0f), 1.0f);
    EXPECT_EQ(Sign(-0.1f), -1.0f);
    EXPECT_EQ(Clamp(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-6f));
    // The tolerance grows with the size of the numbers: 0.5 is negligible beside a million,
    // whereas 0.001 beside 1 is not.
    EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(Approximately(1.0f, 1.001f));
}

TEST(MathScalar, SmoothDampReachesTargetWithoutOvershoot) {
    // The velocity is passed by reference and carries the motion from one call to the next, so
    // each moving value needs its own.
    float x = 0.0f, vel = 0.0f;
    float prev = x;
    // 600 steps of 1/60 s make ten seconds, many times the smoothing time of 0.3 s. Each step must
    // move forward or stay, and never pass the target.
    for (int i = 0; i < 600; ++i) {
        x = SmoothDamp(x, 10.0f, vel, 0.3f, kInfinity, 1.0f / 60.0f);
        ASSERT_LE(x, 10.0f);
        ASSERT_GE(x, prev);
        prev = x;
    }
    EXPECT_NEAR(x, 10.0f, 1e-3f);
    // Speed limit: 2 units/s for one second cannot cover more than 2 units.
    float y = 0.0f, v2 = 0.0f;
    for (int i = 0; i < 60; ++i) y = SmoothDamp(y, 100.0f, v2, 0.1f, 2.0f, 1.0f / 60.0f);
    EXPECT_LE(y, 2.0f + kTol);
    // The lower bound shows that the limit slows the motion without stalling it.
    EXPECT_GT(y, 1.5f);
    // No time passing leaves everything as it was.
    float v3 = 1.0f;
    // A velocity found as distance over time would divide by zero here, so both the value and the
    // velocity must come back unchanged.
    EXPECT_EQ(SmoothDamp(3.0f, 5.0f, v3, 0.2f, kInfinity, 0.0f), 3.0f);
    EXPECT_EQ(v3, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Vectors

TEST(MathVector, BasicsAndHandedness) {
    // Fixes the handedness with x right, y up and z forward. Swapping the operands would flip the
    // sign.
    EXPECT_EQ(Vec3::Cross(Vec3::Right(), Vec3::Up()), Vec3::Forward());
    EXPECT_EQ(Vec3::Cross(Vec3::Up(), Vec3::Forward()), Vec3::Right());
    EXPECT_EQ(Vec3(1, 2, 3) * 2.0f, 2.0f * Vec3(1, 2, 3));
    EXPECT_EQ(-Vec3(1, -2, 3), Vec3(-1, 2, -3));
    Vec3 v(1, 2, 3);
    v *= Vec3(2, 3, 4);
    EXPECT_EQ(v, Vec3(2, 6, 12));
    // The index operator gives write access to the components, in x, y, z order.
    v[2] = 5;
    EXPECT_EQ(v[0], 2.0f);
    EXPECT_EQ(v.z, 5.0f);
    EXPECT_EQ(Vec3::From(Vec2(1, 2)), Vec3(1, 2, 0));
    EXPECT_EQ(Vec2::From(Vec3(1, 2, 3)), Vec2(1, 2));

    EXPECT_EQ(Vec3(3, 0, 4).Magnitude(), 5.0f);
    EXPECT_TRUE(Near(Vec3(3, 0, 4).Normalized(), Vec3(0.6f, 0, 0.8f)));
    // A vector this short has no dependable direction, so it becomes zero instead of being scaled
    // up to length 1.
    EXPECT_EQ(Vec3(1e-6f, 0, 0).Normalized(), Vec3::Zero());
    EXPECT_EQ(Vec2(0, 0).Normalized(), Vec2::Zero());
    EXPECT_EQ(Vec3::Scale(Vec3(1, 2, 3), Vec3(2, 2, -1)), Vec3(2, 4, -3));
    EXPECT_EQ(Vec3::Min(Vec3(1, 5, 3), Vec3(2, 4, 3)), Vec3(1, 4, 3));
    // The fraction is clamped for vectors too: 2 gives the end point.
    EXPECT_EQ(Vec3::Lerp(Vec3(), Vec3(2, 4, 6), 2.0f), Vec3(2, 4, 6));
    EXPECT_NEAR(Vec4::Dot(Vec4(1, 2, 3, 4), Vec4::One()), 10.0f, kTol);
}

TEST(MathVector, AnglesProjectionsAndLimits) {
    EXPECT_NEAR(Vec3::Angle(Vec3::Forward(), Vec3::Right()), 90.0f, kTol);
    EXPECT_NEAR(Vec3::Angle(Vec3::Forward(), Vec3::Back()), 180.0f, kTol);
    // An angle of 0.001 radians. Its cosine differs from 1 by just 5e-7, a few float steps, so an
    // arccosine of the dot product could not meet this tolerance.
    EXPECT_NEAR(Vec3::Angle(Vec3(1, 0, 0), Vec3(1, 1e-3f, 0)), 0.0572958f, 1e-5f);
    // A zero vector has no direction; the angle is defined as 0.
    EXPECT_EQ(Vec3::Angle(Vec3::Zero(), Vec3::Up()), 0.0f);
    // Turning +z toward +x about up is a positive (yaw) turn.
    EXPECT_NEAR(Vec3::SignedAngle(Vec3::Forward(), Vec3::Right(), Vec3::Up()), 90.0f, kTol);
    EXPECT_NEAR(Vec3::SignedAngle(Vec3::Forward(), Vec3::Left(), Vec3::Up()), -90.0f, kTol);
    EXPECT_NEAR(Vec2::Angle(Vec2(1, 0), Vec2(-1, 1)), 135.0f, kTol);
    // In the plane, x toward y counts as positive.
    EXPECT_NEAR(Vec2::SignedAngle(Vec2(1, 0), Vec2(0, 1)), 90.0f, kTol);
    EXPECT_NEAR(Vec2::SignedAngle(Vec2(1, 0), Vec2(0, -1)), -90.0f, kTol);

    // The direction need not have length 1: 3 * 2 / 4 = 1.5 times (0, 2, 0) is (0, 3, 0).
    EXPECT_TRUE(Near(Vec3::Project(Vec3(2, 3, 4), Vec3(0, 2, 0)), Vec3(0, 3, 0)));
    EXPECT_TRUE(Near(Vec3::ProjectOnPlane(Vec3(2, 3, 4), Vec3(0, 2, 0)), Vec3(2, 0, 4)));
    // Projecting onto nothing gives zero instead of dividing by a squared length of 0.
    EXPECT_EQ(Vec3::Project(Vec3(2, 3, 4), Vec3::Zero()), Vec3::Zero());
    EXPECT_TRUE(Near(Vec3::Reflect(Vec3(1, -1, 0), Vec3::Up()), Vec3(1, 1, 0)));
    // The length is 5, so a limit of 2.5 halves each component; with a limit of 6 the vector comes
    // back unchanged.
    EXPECT_TRUE(Near(Vec3::ClampMagnitude(Vec3(0, 3, 4), 2.5f), Vec3(0, 1.5f, 2)));
    EXPECT_EQ(Vec3::ClampMagnitude(Vec3(0, 3, 4), 6.0f), Vec3(0, 3, 4));
    EXPECT_TRUE(Near(Vec3::MoveTowards(Vec3(), Vec3(0, 0, 10), 4.0f), Vec3(0, 0, 4)));
    // A step longer than the distance lands exactly on the target.
    EXPECT_EQ(Vec3::MoveTowards(Vec3(), Vec3(0, 0, 10), 40.0f), Vec3(0, 0, 10));
    EXPECT_NEAR(Vec2::Distance(Vec2(1, 1), Vec2(4, 5)), 5.0f, kTol);
}

// ---------------------------------------------------------------------------------------------
// Quaternions

TEST(MathQuat, RotationConventions) {
    EXPECT_TRUE(Near(Quat::Euler(0, 90, 0) * Vec3::Forward(), Vec3::Right()));   // yaw
    EXPECT_TRUE(Near(Quat::Euler(90, 0, 0) * Vec3::Forward(), Vec3::Down()));    // pitch: nose down
    EXPECT_TRUE(Near(Quat::Euler(0, 0, 90) * Vec3::Right(), Vec3::Up()));        // roll
    EXPECT_TRUE(Near(Quat::AngleAxis(90, Vec3::Up()) * Vec3::Forward(), Vec3::Right()));
    EXPECT_TRUE(Near(Quat::Euler(0, 90, 0).Forward(), Vec3::Right()));
    // Roll takes right to up, so up itself goes to left.
    EXPECT_TRUE(Near(Quat::Euler(0, 0, 90).Up(), Vec3::Left()));
    EXPECT_TRUE(Near(Quat::Euler(0, 90, 0).Right(), Vec3::Back()));

    // Roll is applied first, then pitch, then yaw: up -> (roll 90) left -> (yaw 90) forward.
    EXPECT_TRUE(Near(Quat::Euler(0, 90, 90) * Vec3::Up(), Vec3::Forward()));
    // Forward -> (pitch 90) down, which yaw leaves alone.
    EXPECT_TRUE(Near(Quat::Euler(90, 90, 0) * Vec3::Forward(), Vec3::Down()));

    // a * b applies b first.
    Quat yaw = Quat::AngleAxis(90, Vec3::Up()), pitch = Quat::AngleAxis(90, Vec3::Right());
    EXPECT_TRUE(Near((yaw * pitch) * Vec3::Up(), yaw * (pitch * Vec3::Up())));
    // Pitch takes up to forward, then yaw takes forward to right.
    EXPECT_TRUE(Near((yaw * pitch) * Vec3::Up(), Vec3::Right()));
    // Yaw leaves up alone, then pitch takes it to forward. The differing results prove that the
    // order matters.
    EXPECT_TRUE(Near((pitch * yaw) * Vec3::Up(), Vec3::Forward()));

    const Vec3 angles[] = {{10, 20, 30}, {-45, 200, 75}, {90, 30, 40}, {0, 0, 0}, {170, -10, 355}};
    for (Vec3 e : angles) {
        // Builds the same rotation from single turns. Roll stands on the right because the right
        // factor is applied first.
        Quat expected = Quat::AngleAxis(e.y, Vec3::Up()) * Quat::AngleAxis(e.x, Vec3::Right()) *
                        Quat::AngleAxis(e.z, Vec3::Forward());
        EXPECT_TRUE(SameRotation(Quat::Euler(e), expected)) << e.x << " " << e.y << " " << e.z;
    }
}

TEST(MathQuat, EulerReadBack) {
    struct Case { Vec3 in, out; };
    // Readings are given in 0..360. A pitch of 120 is past the pole, so it comes back as 60 with
    // yaw and roll turned by 180. At pitch 90 yaw and roll turn about the same line: 30 - 40 = -10
    // reads as 350. At -90 they add instead: 30 + 40 = 70.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{-30, 370, -45}, {330, 10, 315}},
        {{10, 20, 30}, {10, 20, 30}},
        {{0, -90, 0}, {0, 270, 0}},
        {{120, 0, 0}, {60, 180, 180}},
        // At the poles the whole vertical turn is yaw and roll is 0.
        {{90, 30, 40}, {90, 350, 0}},
        {{-90, 30, 40}, {270, 70, 0}},
        {{90, 0, 0}, {90, 0, 0}},
        {{270, 0, 25}, {270, 25, 0}},
    };
    for (const Case& c : cases) {
        Vec3 e = Quat::Euler(c.in).EulerAngles();
        // Compare as angles so that 359.99 and 0 agree.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(DeltaAngle(e[i], c.out[i]), 0.0f, 1e-2f) << "axis " << i;
    }
}

TEST(MathQuat, EulerRoundTripOverTable) {
    // Has values at the poles and just beside them, where yaw and roll are hardest to tell apart.
    // Fifteen values on three axes give 3375 rotations.
    const float values[] = {-270, -180, -90, -89.99f, -45, -0.5f, 0, 30, 89.999f, 90, 135, 180, 269, 270, 400};
    for (float px : values)
        for (float py : values)
            for (float pz : values) {
                Quat q = Quat::Euler(px, py, pz);
                Vec3 e = q.EulerAngles();
                for (int i = 0; i < 3; ++i) {
                    ASSERT_GE(e[i], 0.0f);
                    // Strictly below 360: a tiny negative angle plus 360 could round up to it.
                    ASSERT_LT(e[i], 360.0f);
                }
                // Compares rotations, not angles, since several triples describe the same
                // rotation.
                ASSERT_TRUE(SameRotation(Quat::Euler(e), q, 1e-5f)) << px << " " << py << " " << pz;
            }
    // Any unit quaternion, not just ones built from Euler angles.
    Quat q = Quat(0.3f, -0.5f, 0.7f, 0.2f).Normalized();
    EXPECT_TRUE(SameRotation(Quat::Euler(q.EulerAngles()), q, 1e-5f));
}

TEST(MathQuat, AngleAxisLookAndFromTo) {
    float deg = 0;
    Vec3 axis;
    // The axis is given with length 2 and must be read back with length 1.
    Quat::AngleAxis(75, Vec3(0, 2, 0)).ToAngleAxis(deg, axis);
    EXPECT_NEAR(deg, 75.0f, kTol);
    EXPECT_TRUE(Near(axis, Vec3::Up()));
    // With no turn the axis is arbitrary, so the test looks at the angle alone.
    Quat::Identity().ToAngleAxis(deg, axis);
    EXPECT_EQ(deg, 0.0f);
    // A zero axis names no direction, and the result is no rotation.
    EXPECT_EQ(Quat::AngleAxis(30, Vec3::Zero()), Quat::Identity());

    EXPECT_TRUE(SameRotation(Quat::LookRotation(Vec3::Forward()), Quat::Identity()));
    EXPECT_TRUE(SameRotation(Quat::LookRotation(Vec3::Right()), Quat::Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(Quat::LookRotation(Vec3::Back()), Quat::Euler(0, 180, 0)));
    EXPECT_TRUE(SameRotation(Quat::LookRotation(Vec3::Down()), Quat::Euler(90, 0, 0)));
    // A zero direction cannot be looked along; the identity is returned.
    EXPECT_EQ(Quat::LookRotation(Vec3::Zero()), Quat::Identity());
    // The second argument sets the roll: the object's up ends at world right while forward stays.
    Quat rolled = Quat::LookRotation(Vec3::Forward(), Vec3::Right());
    EXPECT_TRUE(Near(rolled * Vec3::Up(), Vec3::Right()));
    EXPECT_TRUE(Near(rolled * Vec3::Forward(), Vec3::Forward()));
    Vec3 f = Vec3(1, 2, 3).Normalized();
    Quat look = Quat::LookRotation(Vec3(1, 2, 3), Vec3::Up());
    EXPECT_TRUE(Near(look * Vec3::Forward(), f));
    EXPECT_NEAR((look * Vec3::Right()).y, 0.0f, kTol);  // no roll: right stays level
    EXPECT_GT((look * Vec3::Up()).y, 0.0f);
    // Up parallel to forward still looks the right way.
    EXPECT_TRUE(Near(Quat::LookRotation(Vec3(0, 5, 0)) * Vec3::Forward(), Vec3::Up()));

    struct Case { Vec3 from, to; };
    // Three pairs point in opposite directions. Their cross product is zero, so the axis has to
    // come from elsewhere. The lengths differ as well, which must not affect the rotation.
    const Case cases[] = {{Vec3::Forward(), Vec3::Right()}, {Vec3(1, 2, 3), Vec3(-3, 0.5f, 2)},
                          {Vec3::Forward(), Vec3::Back()},  {Vec3::Right(), Vec3::Left()},
                          {Vec3::Up(), Vec3::Down()},       {Vec3(1, 1, 0), Vec3(-2, -2, 0)}};
    for (const Case& c : cases) {
        Quat q = Quat::FromToRotation(c.from, c.to);
        // Confirms a unit quaternion before it is used to rotate.
        EXPECT_NEAR(Quat::Dot(q, q), 1.0f, kTol);
        EXPECT_TRUE(Near(q * c.from.Normalized(), c.to.Normalized()));
    }
    EXPECT_NEAR(Quat::Angle(Quat::Identity(), Quat::FromToRotation(Vec3::Forward(), Vec3::Right())), 90.0f, kTol);
}

TEST(MathQuat, InterpolationAndInverse) {
    Quat a = Quat::Identity(), b = Quat::Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(Quat::Slerp(a, b, 0.5f), Quat::Euler(0, 45, 0)));
    // Slerp stops at the end for a fraction of 2, while the unclamped form goes on to 180 degrees.
    EXPECT_TRUE(SameRotation(Quat::Slerp(a, b, 2.0f), b));
    EXPECT_TRUE(SameRotation(Quat::SlerpUnclamped(a, b, 2.0f), Quat::Euler(0, 180, 0)));
    // The short way round even when b comes with the other sign.
    Quat nb{-b.x, -b.y, -b.z, -b.w};
    // Negating the four parts leaves the rotation the same but turns the dot product negative.
    // Without allowing for that, the path would go the long way, through 270 degrees.
    EXPECT_TRUE(SameRotation(Quat::Slerp(a, nb, 0.5f), Quat::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Quat::Lerp(a, nb, 0.5f), Quat::Euler(0, 45, 0)));
    // The ends are a hundredth of a degree apart. The sine of the angle between them, a divisor in
    // the slerp formula, is almost zero there.
    EXPECT_TRUE(SameRotation(Quat::Slerp(Quat::Euler(0, 10, 0), Quat::Euler(0, 10.01f, 0), 0.5f),
                             Quat::Euler(0, 10.005f, 0), 1e-6f));

    EXPECT_NEAR(Quat::Angle(a, b), 90.0f, kTol);
    // The two signs count as no angle apart.
    EXPECT_NEAR(Quat::Angle(b, nb), 0.0f, 1e-2f);
    EXPECT_NEAR(Quat::Angle(Quat::Euler(0, 0, 10), Quat::Euler(0, 0, 10.5f)), 0.5f, 1e-3f);
    EXPECT_TRUE(SameRotation(Quat::RotateTowards(a, b, 30.0f), Quat::Euler(0, 30, 0)));
    // The step of 200 exceeds the 90 degrees left, so it ends on the target.
    EXPECT_TRUE(SameRotation(Quat::RotateTowards(a, b, 200.0f), b));

    Quat q = Quat::Euler(25, -60, 140);
    EXPECT_TRUE(SameRotation(Quat::Inverse(q) * q, Quat::Identity()));
    EXPECT_TRUE(Near(Quat::Inverse(q) * (q * Vec3(1, 2, 3)), Vec3(1, 2, 3)));
    // A zero quaternion cannot be scaled to length 1 and becomes the identity.
    EXPECT_EQ(Quat(0, 0, 0, 0).Normalized(), Quat::Identity());
    EXPECT_TRUE(SameRotation(Quat(0, 0, 0, 3).Normalized(), Quat::Identity(), 1e-6f));
}

// ---------------------------------------------------------------------------------------------
// Matrices

TEST(MathMat4, LayoutTrsAndInverse) {
    Mat4 t = Mat4::Translate(Vec3(1, 2, 3));
    // The translation sits in the last column, elements 12 to 14 of the array. At takes the row
    // first and then the column, so At(1, 3) is the y offset.
    EXPECT_EQ(t.m[12], 1.0f);
    EXPECT_EQ(t.At(1, 3), 2.0f);
    EXPECT_EQ(t.Col(3).z, 3.0f);
    EXPECT_EQ(t.Row(2).w, 3.0f);
    EXPECT_EQ(t.Transpose().At(3, 0), 1.0f);
    // A default-made matrix is the identity, not zeros.
    EXPECT_EQ(Mat4{}, Mat4::Identity());

    Vec3 pos(4, -2, 7), scale(2, 0.5f, 3);
    Quat rot = Quat::Euler(30, 45, -20);
    Mat4 trs = Mat4::TRS(pos, rot, scale);
    Vec3 p(1, 2, -3);
    // The order TRS stands for: scale, then rotate, then move.
    Vec3 expected = rot * Vec3::Scale(scale, p) + pos;
    EXPECT_TRUE(Near(trs.MultiplyPoint3x4(p), expected));
    EXPECT_TRUE(Near(trs.MultiplyPoint(p), expected));
    // A vector is a direction and ignores the translation, hence the position taken off again.
    EXPECT_TRUE(Near(trs.MultiplyVector(p), expected - pos));
    EXPECT_TRUE(NearMat(trs, Mat4::Translate(pos) * Mat4::Rotate(rot) * Mat4::Scale(scale)));
    Vec4 h = trs * Vec4(p.x, p.y, p.z, 1);
    EXPECT_TRUE(Near(Vec3(h.x, h.y, h.z), expected));

    EXPECT_TRUE(NearMat(trs.Inverse() * trs, Mat4::Identity()));
    EXPECT_TRUE(NearMat(trs * trs.Inverse(), Mat4::Identity()));
    Mat4 proj = Mat4::Perspective(60, 1.5f, 0.3f, 1000);
    // Looser, because the entries of a projection with a far plane at 1000 differ widely in size
    // and lose more to rounding.
    EXPECT_TRUE(NearMat(proj * proj.Inverse(), Mat4::Identity(), 1e-3f));
    // A zero scale flattens space, so no inverse exists. The zero matrix is the answer for that,
    // and callers can test for it.
    EXPECT_EQ(Mat4::TRS(pos, rot, Vec3(1, 0, 1)).Inverse(), Mat4::Zero());
    Mat4 rankTwo = trs;
    // Makes the third column twice the first. No row or column is zero, so the matrix has to be
    // recognised as singular from the relation between its columns, even if rounding leaves a
    // small remainder.
    for (int r = 0; r < 4; ++r) rankTwo.At(r, 2) = rankTwo.At(r, 0) * 2.0f;
    EXPECT_EQ(rankTwo.Inverse(), Mat4::Zero());
    EXPECT_NEAR(Mat4::Scale(Vec3(2, 3, 4)).Determinant(), 24.0f, kTol);

    EXPECT_TRUE(Near(trs.GetPosition(), pos));
    // The scales here are all positive, which lets the position, rotation and scale be read back
    // just as they were put in.
    EXPECT_TRUE(Near(trs.GetScale(), scale));
    EXPECT_TRUE(SameRotation(trs.GetRotation(), rot));
}

TEST(MathMat4, LookAtIsTheCameraWorldMatrix) {
    Vec3 eye(1, 2, 3), target(4, 2, -1);  // 5 m away, level
    Mat4 world = Mat4::LookAt(eye, target, Vec3::Up());
    // The third column is where the matrix sends the z axis, which is the way the camera looks.
    Vec4 fwd = world.Col(2);
    EXPECT_TRUE(Near(Vec3(fwd.x, fwd.y, fwd.z), (target - eye).Normalized()));
    EXPECT_TRUE(Near(world.GetPosition(), eye));
    // The view matrix is the inverse of the camera's world matrix. The target then lies straight
    // ahead on +z at its distance of 5.
    Mat4 view = world.Inverse();
    EXPECT_TRUE(Near(view.MultiplyPoint3x4(target), Vec3(0, 0, 5)));
    EXPECT_TRUE(Near(view.MultiplyPoint3x4(eye + Vec3::Up()), Vec3(0, 1, 0)));
}

TEST(MathMat4, ProjectionDepthConvention) {
    const float n = 0.5f, f = 100.0f, fov = 60.0f, aspect = 2.0f;
    Mat4 p = Mat4::Perspective(fov, aspect, n, f);
    // Depth runs from -1 at the near plane to 1 at the far plane, after the divide by w.
    EXPECT_NEAR(p.MultiplyPoint(Vec3(0, 0, n)).z, -1.0f, kTol);
    EXPECT_NEAR(p.MultiplyPoint(Vec3(0, 0, f)).z, 1.0f, kTol);
    Vec4 c = p * Vec4(0, 0, 10, 1);
    EXPECT_NEAR(c.w, 10.0f, kTol);  // w_clip = view z
    // Half the height seen at depth 10 is 10 * tan(30 degrees), about 5.77, and the width is twice
    // that. The point at this corner must land on (1, 1).
    float halfH = 10.0f * std::tan(fov * 0.5f * kDeg2Rad);
    Vec3 corner = p.MultiplyPoint(Vec3(halfH * aspect, halfH, 10));
    EXPECT_NEAR(corner.x, 1.0f, kTol);
    EXPECT_NEAR(corner.y, 1.0f, kTol);
    // Frustum planes: row3 + row2 is the near plane, row3 - row2 the far one.
    Vec4 nearPlane = p.Row(3) + p.Row(2), farPlane = p.Row(3) - p.Row(2);
    // A point on the plane gives 0 whatever its x and y, and points inside the frustum give a
    // positive value.
    EXPECT_NEAR(Vec4::Dot(nearPlane, Vec4(3, -1, n, 1)), 0.0f, kTol);
    EXPECT_GT(Vec4::Dot(nearPlane, Vec4(0, 0, 1, 1)), 0.0f);
    EXPECT_NEAR(Vec4::Dot(farPlane, Vec4(3, -1, f, 1)), 0.0f, 1e-2f);
    EXPECT_GT(Vec4::Dot(farPlane, Vec4(0, 0, 50, 1)), 0.0f);

    Mat4 o = Mat4::Ortho(-4, 4, -2, 2, 1, 11);
    // Opposite corners of the box go to -1 and 1 on each axis; its middle depth, 6, goes to 0.
    EXPECT_TRUE(Near(o.MultiplyPoint(Vec3(-4, -2, 1)), Vec3(-1, -1, -1)));
    EXPECT_TRUE(Near(o.MultiplyPoint(Vec3(4, 2, 11)), Vec3(1, 1, 1)));
    EXPECT_TRUE(Near(o.MultiplyPoint(Vec3(2, 0, 6)), Vec3(0.5f, 0, 0)));
}

// ---------------------------------------------------------------------------------------------
// Colours

TEST(MathColor, HsvAndConversions) {
    float h, s, v;
    Color::RGBToHSV(Color(1, 0.5f, 0), h, s, v);
    // Hue is a fraction of a full turn: orange is at 30 degrees, or 30 / 360.
    EXPECT_NEAR(h, 30.0f / 360.0f, kTol);
    EXPECT_NEAR(s, 1.0f, kTol);
    EXPECT_NEAR(v, 1.0f, kTol);
    Color::RGBToHSV(Color(0.4f, 0.4f, 0.4f), h, s, v);
    // Grey has no hue or saturation; both are defined as 0 instead of dividing by a zero colour
    // range.
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_NEAR(v, 0.4f, kTol);

    // The colour (0.9, 0.1, 0.3) has red on top with more blue than green, so its raw hue is
    // negative, (0.1 - 0.3) / 0.8 = -0.25 sixths of a turn. It must be wrapped to about 0.958 to
    // stay within 0..1.
    const Color colors[] = {Color::Red(),    Color::Green(),          Color(0.2f, 0.4f, 0.9f),
                            Color::Magenta(), Color(0.9f, 0.1f, 0.3f), Color(0.3f, 0.3f, 0.1f)};
    for (Color c : colors) {
        Color::RGBToHSV(c, h, s, v);
        ASSERT_GE(h, 0.0f);
        ASSERT_LT(h, 1.0f);
        Color back = Color::HSVToRGB(h, s, v);
        EXPECT_NEAR(back.r, c.r, kTol);
        EXPECT_NEAR(back.g, c.g, kTol);
        EXPECT_NEAR(back.b, c.b, kTol);
    }
    Color green = Color::HSVToRGB(1.0f / 3.0f, 1, 1);
    EXPECT_NEAR(green.g, 1.0f, kTol);
    EXPECT_NEAR(green.r, 0.0f, kTol);
    // The last argument allows values above 1; without it the result is clamped.
    EXPECT_NEAR(Color::HSVToRGB(0, 1, 2, true).r, 2.0f, kTol);
    EXPECT_EQ(Color::HSVToRGB(0, 1, 2, false).r, 1.0f);

    EXPECT_EQ(Color::Red() * Color(0.5f, 1, 1, 0.5f), Color(0.5f, 0, 0, 0.5f));
    EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 3.0f), Color::White());
    // The weights of the three channels add up to 1, so white stays 1.
    EXPECT_NEAR(Color::White().Grayscale(), 1.0f, kTol);
    EXPECT_EQ(Color::Clear().a, 0.0f);
    EXPECT_EQ(Color::FromVec4(Color(1, 2, 3, 4).ToVec4()), Color(1, 2, 3, 4));

    Color32 c32 = Color32::From(Color(0.5f, 1.2f, -1.0f, 0.999f));
    // Scaled by 255 and rounded to nearest: 127.5 gives 128 and 254.7 gives 255. Values outside
    // 0..1 are clamped first, since a byte would otherwise wrap.
    EXPECT_EQ(c32.r, 128);
    EXPECT_EQ(c32.g, 255);
    EXPECT_EQ(c32.b, 0);
    EXPECT_EQ(c32.a, 255);
    EXPECT_NEAR((Color32{51, 0, 255, 255}).ToColor().r, 0.2f, kTol);
}

// ---------------------------------------------------------------------------------------------
// Rays, planes, bounds

TEST(MathGeometry, RayAndPlane) {
    Ray ray(Vec3(0, 5, 0), Vec3(0, -2, 0));
    // The constructor brings the direction to length 1, so a ray parameter is a true distance.
    EXPECT_TRUE(Near(ray.direction, Vec3::Down()));
    EXPECT_TRUE(Near(ray.GetPoint(3), Vec3(0, 2, 0)));

    Plane ground(Vec3::Up(), Vec3(0, 1, 0));
    // The stored distance is minus the normal's dot product with a point on the plane, so a plane
    // at height 1 facing up holds -1.
    EXPECT_NEAR(ground.distance, -1.0f, kTol);
    EXPECT_NEAR(ground.GetDistanceToPoint(Vec3(7, 4, 2)), 3.0f, kTol);
    EXPECT_TRUE(ground.GetSide(Vec3(0, 2, 0)));
    EXPECT_FALSE(ground.GetSide(Vec3(0, 0, 0)));
    EXPECT_TRUE(Near(ground.ClosestPointOnPlane(Vec3(3, 9, -2)), Vec3(3, 1, -2)));

    float enter = 0;
    EXPECT_TRUE(ground.Raycast(ray, enter));
    EXPECT_NEAR(enter, 4.0f, kTol);
    // The plane lies behind this ray. The call reports a miss but still gives the signed distance,
    // -4.
    EXPECT_FALSE(ground.Raycast(Ray(Vec3(0, 5, 0), Vec3::Up()), enter));
    EXPECT_NEAR(enter, -4.0f, kTol);
    // A ray parallel to the plane never meets it and gets distance 0, which tells it apart from
    // the case before.
    EXPECT_FALSE(ground.Raycast(Ray(Vec3(0, 5, 0), Vec3::Right()), enter));
    EXPECT_EQ(enter, 0.0f);
    Ray slanted(Vec3(0, 3, 0), Vec3(1, -1, 0));
    EXPECT_TRUE(ground.Raycast(slanted, enter));
    // Falling 2 units along a diagonal also moves 2 units sideways.
    EXPECT_TRUE(Near(slanted.GetPoint(enter), Vec3(2, 1, 0)));

    // Three points: normal = Cross(b - a, c - a), so x then z winds toward -y in this system.
    Plane tri(Vec3(0, 2, 0), Vec3(1, 2, 0), Vec3(0, 2, 1));
    EXPECT_TRUE(Near(tri.normal, Vec3::Down()));
    EXPECT_NEAR(tri.GetDistanceToPoint(Vec3(0, 0, 0)), 2.0f, kTol);
    // Here too the normal is scaled to length 1, but the distance of 3 is kept as given, so the
    // plane passes through z = -3.
    Plane byDistance(Vec3(0, 0, 2), 3.0f);
    EXPECT_TRUE(Near(byDistance.normal, Vec3::Forward()));
    EXPECT_NEAR(byDistance.GetDistanceToPoint(Vec3(0, 0, -3)), 0.0f, kTol);
}

TEST(MathGeometry, Bounds) {
    Bounds b(Vec3(1, 0, 0), Vec3(2, 4, 6));
    // The constructor takes the full size, while the box stores half of it.
    EXPECT_EQ(b.extents, Vec3(1, 2, 3));
    EXPECT_EQ(b.Min(), Vec3(0, -2, -3));
    EXPECT_EQ(b.Max(), Vec3(2, 2, 3));
    EXPECT_EQ(b.Size(), Vec3(2, 4, 6));
    // The faces belong to the box, which is also why boxes that merely touch count as
    // intersecting.
    EXPECT_TRUE(b.Contains(Vec3(2, 2, 3)));
    EXPECT_FALSE(b.Contains(Vec3(2.01f, 0, 0)));
    EXPECT_TRUE(b.Intersects(Bounds(Vec3(3, 0, 0), Vec3(2, 2, 2))));  // touching faces
    EXPECT_FALSE(b.Intersects(Bounds(Vec3(3.5f, 0, 0), Vec3(2, 2, 2))));
    EXPECT_TRUE(Near(b.ClosestPoint(Vec3(5, 0, -10)), Vec3(2, 0, -3)));
    // Past the x face by 5 - 2 = 3 and past the z face by 7 - 3 = 4; the y distance is zero.
    EXPECT_NEAR(b.SqrDistance(Vec3(5, 0, -7)), 9.0f + 16.0f, kTol);
    EXPECT_EQ(b.SqrDistance(Vec3(1, 1, 1)), 0.0f);

    // A box of no size still contains its centre, so the origin remains covered as the box grows.
    Bounds e(Vec3::Zero(), Vec3::Zero());
    e.Encapsulate(Vec3(2, -1, 0));
    e.Encapsulate(Bounds(Vec3(0, 0, 5), Vec3(2, 2, 2)));
    EXPECT_TRUE(Near(e.Min(), Vec3(-1, -1, 0)));
    EXPECT_TRUE(Near(e.Max(), Vec3(2, 1, 6)));
    // The amount is added to the full size, so each face moves out by half of it, here 1.
    e.Expand(2.0f);
    EXPECT_TRUE(Near(e.Min(), Vec3(-2, -2, -1)));
    EXPECT_TRUE(Near(e.Max(), Vec3(3, 2, 7)));

    float d = -1;
    // The face at x = 0 is 5 away from the start. The distance pointer may be left out, as the
    // calls that expect a miss do.
    EXPECT_TRUE(b.IntersectRay(Ray(Vec3(-5, 0, 0), Vec3::Right()), &d));
    EXPECT_NEAR(d, 5.0f, kTol);
    EXPECT_TRUE(b.IntersectRay(Ray(Vec3(1, 0, 0), Vec3::Up()), &d));
    EXPECT_EQ(d, 0.0f);  // inside
    EXPECT_FALSE(b.IntersectRay(Ray(Vec3(-5, 0, 0), Vec3::Left())));   // behind
    EXPECT_FALSE(b.IntersectRay(Ray(Vec3(-5, 2.5f, 0), Vec3::Right())));  // passes above
    // The ray reaches x = 0 after 4 units of x and y = -2 after 5 units of y. It is inside only
    // once both are met, so the later one counts.
    EXPECT_TRUE(b.IntersectRay(Ray(Vec3(-4, -7, 0), Vec3(1, 1, 0)), &d));
    EXPECT_NEAR(d, 5.0f * std::sqrt(2.0f), kTol);  // enters through the bottom at (1, -2, 0)

    Bounds cube(Vec3(), Vec3(2, 2, 2));
    Bounds turned = Bounds::Transformed(cube, Mat4::Rotate(Quat::Euler(0, 45, 0)));
    EXPECT_TRUE(Near(turned.center, Vec3()));
    // A square turned by 45 degrees needs half its diagonal on each side: the root of 2.
    EXPECT_TRUE(Near(turned.extents, Vec3(std::sqrt(2.0f), 1, std::sqrt(2.0f))));
    Bounds moved = Bounds::Transformed(b, Mat4::TRS(Vec3(10, 0, 0), Quat::Euler(0, 90, 0), Vec3(1, 1, 2)));
    // Scaling makes the extents (1, 2, 6), and the quarter turn swaps x and z to give (6, 2, 1).
    // The centre at x = 1 turns to z = -1 before the move.
    EXPECT_TRUE(Near(moved.center, Vec3(10, 0, -1)));
    EXPECT_TRUE(Near(moved.extents, Vec3(6, 2, 1)));
    // A projective matrix goes corner by corner.
    Bounds viewed = Bounds::Transformed(Bounds(Vec3(0, 0, 10), Vec3(2, 2, 2)), Mat4::Perspective(90, 1, 1, 100));
    // With a 90 degree view, x on screen is x / z. The nearest corner, at z = 9, reaches furthest
    // out: 1 / 9.
    EXPECT_NEAR(viewed.Max().x, 1.0f / 9.0f, kTol);
}

// The box around an affine matrix's image of a box is, to the bit, the moved centre and each row's
// absolute entries times the extents; a matrix that is not affine goes corner by corner.
TEST(MathBounds, TransformedBoxesAreTheRowSumsToTheBit) {
    // Mixes in a quaternion that is not unit length, a zero scale, negative zeros and a tiny
    // entry, where a shortcut could change a sign bit or drop a small term.
    Mat4 skewed = Mat4::TRS(Vec3(-0.0f, 3, -7), Quat(0.1f, 0.7f, -0.2f, 0.5f), Vec3(-2, 0.5f, 0));
    skewed.At(0, 1) = -0.0f;
    skewed.At(2, 0) = 1e-30f;
    const Mat4 affine[] = {
        Mat4::Identity(),
        Mat4::TRS(Vec3(10, -4, 2.5f), Quat::Euler(30, -60, 15), Vec3(1, 2, 3)),
        Mat4::TRS(Vec3(1e5f, 0.001f, -1e5f), Quat::Euler(179, 1, -90), Vec3(-1, -1, -1)),
        skewed,
    };
    const Bounds boxes[] = {Bounds(Vec3(), Vec3()), Bounds(Vec3(1, -2, 3), Vec3(0.5f, 4, 1e3f)),
                            Bounds(Vec3(-0.0f, 1e-3f, -5e4f), Vec3(2, 2, 2))};
    // Goes by bytes, as == would accept 0 for -0.
    auto bits = [](const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const Mat4& m : affine)
        for (const Bounds& b : boxes) {
            const Bounds r = Bounds::Transformed(b, m);
            Vec3 extents;
            // The terms are added from left to right. Another order could round differently and
            // fail the bit comparison.
            for (int i = 0; i < 3; ++i)
                extents[i] = std::fabs(m.At(i, 0)) * b.extents.x + std::fabs(m.At(i, 1)) * b.extents.y +
                             std::fabs(m.At(i, 2)) * b.extents.z;
            EXPECT_TRUE(bits(r.center, m.MultiplyPoint3x4(b.center)));
            EXPECT_TRUE(bits(r.extents, extents));
        }
    // Not affine (w depends on the point): the eight corners, each divided by its w.
    Mat4 tilted = Mat4::Identity();
    // Makes w equal to 1 + x / 2. For x from 1 to 3 the divisor differs from corner to corner, and
    // y reaches furthest where w is smallest: 1 / 1.5.
    tilted.At(3, 0) = 0.5f;
    const Bounds r = Bounds::Transformed(Bounds(Vec3(2, 0, 0), Vec3(2, 2, 2)), tilted);
    EXPECT_TRUE(Near(r.Min(), Vec3(2.0f / 3, -2.0f / 3, -2.0f / 3)));  // x = 1 at w = 1.5
    EXPECT_TRUE(Near(r.Max(), Vec3(1.2f, 2.0f / 3, 2.0f / 3)));        // x = 3 at w = 2.5
}

// ---------------------------------------------------------------------------------------------
// Curves

TEST(MathCurve, Evaluate) {
    AnimationCurve empty;
    // A curve without keys gives 0 at any time.
    EXPECT_EQ(empty.Evaluate(1.0f), 0.0f);
    EXPECT_EQ(empty.length(), 0);
    // A key lists time, value, incoming and outgoing tangent. With a single key the tangents have
    // no segment to act on, so the value is constant.
    AnimationCurve one({{2.0f, 7.0f, 3.0f, 3.0f}});
    EXPECT_EQ(one.Evaluate(-5.0f), 7.0f);
    EXPECT_EQ(one.Evaluate(9.0f), 7.0f);

    AnimationCurve lin = AnimationCurve::Linear(1, 10, 3, 20);
    EXPECT_EQ(lin.length(), 2);
    EXPECT_NEAR(lin.Evaluate(1), 10.0f, kTol);
    EXPECT_NEAR(lin.Evaluate(3), 20.0f, kTol);
    EXPECT_NEAR(lin.Evaluate(1.5f), 12.5f, kTol);
    EXPECT_NEAR(lin.Evaluate(2.6f), 18.0f, kTol);
    // Outside the keys the end values are held; the slope is not continued.
    EXPECT_EQ(lin.Evaluate(0), 10.0f);
    EXPECT_EQ(lin.Evaluate(10), 20.0f);

    AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 2, 1);
    EXPECT_NEAR(ease.Evaluate(1), 0.5f, kTol);
    // A quarter of the way along, with flat tangents, gives the same 0.15625 as SmoothStep.
    EXPECT_NEAR(ease.Evaluate(0.5f), 0.15625f, kTol);
    EXPECT_NEAR(AnimationCurve::Constant(0, 5, 3).Evaluate(2.5f), 3.0f, kTol);

    // Tangents are per unit time and scale with the segment length: slope 1 out, -1 in over 2 s.
    AnimationCurve hump({{0, 0, 0, 1}, {2, 0, -1, 0}});
    // At the middle of a Hermite segment each tangent counts one eighth of itself times the
    // length: 2 / 8 for the first, and minus (-2) / 8 for the second.
    EXPECT_NEAR(hump.Evaluate(1), 0.5f, kTol);
    // Three keys: each segment uses its own pair.
    AnimationCurve three({{0, 0, 0, 0}, {1, 1, 0, 0}, {3, -1, 0, 0}});
    EXPECT_NEAR(three.Evaluate(1), 1.0f, kTol);
    EXPECT_NEAR(three.Evaluate(2), 0.0f, kTol);
    EXPECT_NEAR(three.Evaluate(0.5f), 0.5f, kTol);
    // Keys given out of order are put in time order.
    AnimationCurve unordered({{3, 30, 0, 0}, {1, 10, 0, 0}});
    EXPECT_EQ(unordered.keys.front().time, 1.0f);
    EXPECT_NEAR(unordered.Evaluate(0), 10.0f, kTol);
    // An infinite tangent holds the left value.
    AnimationCurve stepped({{0, 1, 0, kInfinity}, {1, 5, kInfinity, 0}});
    // Holds 1 right up to the second key, whose own value applies from its exact time on.
    EXPECT_EQ(stepped.Evaluate(0.7f), 1.0f);
    EXPECT_EQ(stepped.Evaluate(1.0f), 5.0f);
    // Times that are no number give the first key's value; infinite ones clamp to the ends.
    for (const AnimationCurve* c : {&one, &lin, &three, &stepped}) {
        // Both signs of NaN are tried, since comparing with NaN is false whichever way a search
        // asks.
        EXPECT_EQ(c->Evaluate(std::nanf("")), c->keys.front().value);
        EXPECT_EQ(c->Evaluate(-std::nanf("")), c->keys.front().value);
        EXPECT_EQ(c->Evaluate(kInfinity), c->keys.back().value);
        EXPECT_EQ(c->Evaluate(-kInfinity), c->keys.front().value);
    }
    // A key whose time is no number never leads outside the keys.
    AnimationCurve broken;
    // Assigns the keys directly, bypassing the sorting done by the constructor. The NaN time
    // compares false with everything, so a search by time must keep its index within the list by
    // itself.
    broken.keys = {{0, 1, 0, 0}, {std::nanf(""), 2, 0, 0}, {2, 3, 0, 0}};
    for (float t : {-1.0f, 0.5f, 1.0f, 1.5f, 3.0f, std::nanf("")}) EXPECT_TRUE(std::isfinite(broken.Evaluate(t))) << t;
}

TEST(MathCurve, AddKeyKeepsTimeOrder) {
    AnimationCurve c;
    // Returns the index where the key ended up. Time 0 goes in ahead of 2, time 1 between them at
    // index 1, and time 5 at the end at index 3.
    EXPECT_EQ(c.AddKey(2, 20), 0);
    EXPECT_EQ(c.AddKey(0, 0), 0);
    EXPECT_EQ(c.AddKey(1, 10), 1);
    EXPECT_EQ(c.AddKey(5, 50), 3);
    ASSERT_EQ(c.length(), 4);
    for (int i = 1; i < c.length(); ++i) EXPECT_LT(c.keys[i - 1].time, c.keys[i].time);
    EXPECT_NEAR(c.Evaluate(1), 10.0f, kTol);
    // Past the last key, so its value is held.
    EXPECT_NEAR(c.Evaluate(6), 50.0f, kTol);
}
