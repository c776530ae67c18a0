/*
 * Checks component by component with non-fatal expectations, so one call can report several
 * mismatches and the test still goes on.
 */
#pragma once
// Component-wise comparisons of vectors and quaternions for tests.
#include <gtest/gtest.h>

#include "platform/core/Math.h"

namespace eng::test {

inline void ExpectVec(Vec3 a, Vec3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
inline void ExpectVec(Vec2 a, Vec2 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}
// Compares components, not rotations: q and -q turn alike but fail here.
inline void ExpectQuat(Quat a, Quat b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

}  // namespace eng::test
