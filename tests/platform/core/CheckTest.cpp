// Checked entry points: a value no caller may pass stops a checked build at the call, naming the
// rule and the place; an unchecked build does not even evaluate the condition.
#include "platform/core/Check.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "support/TestWorld.h"

namespace eng::test {

#if defined(QV_CHECKS)

// With QV_CHECKS defined, death tests run each forbidden call in a child process and match what it
// prints before dying against the rule's text. Without it, one test puts a side effect in the
// condition and expects it not to happen. So callers may not rely on anything a condition does:
// the same line changes the counter in one build and leaves it alone in the other.
TEST(CheckDeathTest, AFailedCheckStopsNamingTheRuleTheConditionAndThePlace) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int evaluated = 0;
    QV_CHECK(++evaluated == 1, "evaluated once");
    EXPECT_EQ(evaluated, 1);
    EXPECT_DEATH(QV_CHECK(evaluated == 2, "sums add up"),
                 "Check failed: sums add up \\(evaluated == 2\\) at .*CheckTest\\.cpp:[0-9]+");
}

TEST(CheckDeathTest, PhysicsSettersRefuseValuesNoCallerMayPass) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestWorld tw;
    SceneObject* o = tw.world().CreateObject("Crate");
    Body* body = o->AddComponent<Body>();
    BoxCollider* box = o->AddComponent<BoxCollider>();
    SphereCollider* ball = o->AddComponent<SphereCollider>();
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* rule;
    };
    // Each call is held in a lambda so that it first runs inside EXPECT_DEATH, in the child. The
    // parent's components stay untouched, and the good values below are set on them.
    const std::vector<Case> cases = {
        {"zero mass", [&] { body->SetMass(0); }, "mass is a positive number"},
        {"NaN mass", [&] { body->SetMass(nan); }, "mass is a positive number"},
        {"NaN velocity", [&] { body->SetVelocity({0, nan, 0}); }, "a velocity is finite"},
        {"infinite force", [&] { body->AddForce({INFINITY, 0, 0}); }, "a force is finite"},
        {"negative box", [&] { box->SetSize({1, -1, 1}); }, "size is finite and not negative"},
        {"NaN radius", [&] { ball->SetRadius(nan); }, "a radius is finite"},
    };
    for (const Case& c : cases) EXPECT_DEATH(c.call(), c.rule) << c.what;
    // Good values pass.
    body->SetMass(2);
    // A side of zero is accepted; the rule refuses negative and non-finite sizes, so a flat box is
    // valid.
    box->SetSize({2, 0, 2});
    EXPECT_EQ(body->mass(), 2);
    EXPECT_EQ(box->size(), Vec3(2, 0, 2));
}

#else

TEST(Check, AnUncheckedBuildDoesNotEvaluateTheCondition) {
    int evaluated = 0;
    QV_CHECK(++evaluated == 1, "evaluated once");
    EXPECT_EQ(evaluated, 0);
}

#endif

}  // namespace eng::test
