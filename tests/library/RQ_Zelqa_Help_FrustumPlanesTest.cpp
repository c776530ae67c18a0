#include <gtest/gtest.h>

#include "library/RQ_Zelqa_Help.h"
#include "platform/core/App.h"
#include "platform/render/Camera.h"
#include "support/TestWorld.h"

namespace {

TEST(RQ_Zelqa_Help_FrustumPlanes, PlanesBoundTheCameraView) {
    eng::App::SetScreen(400, 200, 96);
    eng::test::TestWorld tw;
    eng::SceneObject* o = tw.world().CreateObject("Cam");
    o->transform()->SetPosition({1, 2, 3});
    o->transform()->SetEulerAngles({0, 90, 0});  // looking along +x
    eng::Camera* c = o->AddComponent<eng::Camera>();
    c->nearClipPlane = 0.5f;
    c->farClipPlane = 100;
    eng::Plane p[6];
    RQ_Zelqa_Help::FrustumPlanes(c, p);
    for (const eng::Plane& pl : p) EXPECT_NEAR(pl.normal.Magnitude(), 1, 1e-4f);
    // Normals point inward: a point ahead is on the positive side of all six.
    eng::Vec3 ahead{11, 2, 3};
    for (const eng::Plane& pl : p) EXPECT_GT(pl.GetDistanceToPoint(ahead), 0);
    // Near and far: along the view axis at their distances.
    EXPECT_NEAR(p[4].GetDistanceToPoint({1.5f, 2, 3}), 0, 1e-3f);
    EXPECT_NEAR(p[5].GetDistanceToPoint({101, 2, 3}), 0, 1e-2f);
    EXPECT_LT(p[4].GetDistanceToPoint({1, 2, 3}), 0);  // the eye is before the near plane
    // Left and right: a point far to the camera's right (-z here) is outside the right plane only.
    eng::Vec3 right{11, 2, 3 - 100};
    EXPECT_LT(p[1].GetDistanceToPoint(right), 0);
    EXPECT_GT(p[0].GetDistanceToPoint(right), 0);
    // Bottom and top: below the view.
    EXPECT_LT(p[2].GetDistanceToPoint({11, -50, 3}), 0);
    EXPECT_GT(p[3].GetDistanceToPoint({11, -50, 3}), 0);
}

TEST(RQ_Zelqa_Help_FrustumPlanes, ZeroRowsGiveZeroNormalsAndNoInfinity) {
    eng::Mat4 m = eng::Mat4::Zero();
    m.At(3, 3) = 1;  // every plane is row 3 alone: (0, 0, 0, 1)
    eng::Plane p[6];
    RQ_Zelqa_Help::FrustumPlanes(m, p);
    for (const eng::Plane& pl : p) {
        EXPECT_EQ(pl.normal, eng::Vec3());
        EXPECT_TRUE(std::isfinite(pl.distance));
    }
    // A tiny but non-zero normal is still stored as zero, its distance divided as written.
    eng::Mat4 t = eng::Mat4::Zero();
    t.At(3, 0) = 1e-6f;
    t.At(3, 3) = 1;
    RQ_Zelqa_Help::FrustumPlanes(t, p);
    EXPECT_EQ(p[0].normal, eng::Vec3());
    EXPECT_NEAR(p[4].distance, 1e6f, 1.0f);
}

}  // namespace
