// Camera conversions: world, screen and viewport points and rays, for both projections.
#include <gtest/gtest.h>

#include "platform/core/App.h"
#include "platform/render/Camera.h"
#include "support/TestWorld.h"

using namespace eng;

namespace {

struct CameraCase {
    bool ortho;
    Vec4 rect;
    Vec3 pos;
    Vec3 euler;
};

class CameraConversions : public ::testing::TestWithParam<CameraCase> {
protected:
    void SetUp() override { App::SetScreen(640, 480, 96); }
    test::TestWorld tw;
};

TEST_P(CameraConversions, PointsSurviveProjectAndUnproject) {
    const CameraCase& k = GetParam();
    SceneObject* o = tw.world().CreateObject("Cam");
    o->transform()->SetPosition(k.pos);
    o->transform()->SetEulerAngles(k.euler);
    Camera* c = o->AddComponent<Camera>();
    c->orthographic = k.ortho;
    c->rect = k.rect;
    for (Vec3 local : {Vec3(0, 0, 5), Vec3(1.5f, -0.7f, 12), Vec3(-3, 2, 40)}) {
        Vec3 world = o->transform()->TransformPoint(local);
        Vec3 s = c->WorldToScreenPoint(world);
        EXPECT_NEAR(s.z, local.z, 1e-3f);
        Vec3 back = c->ScreenToWorldPoint(s);
        EXPECT_NEAR(Vec3::Distance(back, world), 0, 2e-3f * local.z);
        // The ray from that screen point passes through the world point.
        Ray r = c->ScreenPointToRay(s);
        Vec3 toPoint = world - r.origin;
        float along = Vec3::Dot(toPoint, r.direction);
        EXPECT_NEAR(Vec3::Distance(r.GetPoint(along), world), 0, 2e-3f * local.z);
        Vec3 v = c->WorldToViewportPoint(world);
        Vec3 s2 = c->ViewportToScreenPoint(v);
        EXPECT_NEAR(s2.x, s.x, 1e-3f);
        EXPECT_NEAR(s2.y, s.y, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Projections, CameraConversions,
                         ::testing::Values(CameraCase{false, {0, 0, 1, 1}, {0, 0, 0}, {0, 0, 0}},
                                           CameraCase{false, {0.5f, 0, 0.5f, 1}, {3, 2, -4}, {20, 35, 0}},
                                           CameraCase{true, {0, 0.25f, 1, 0.5f}, {-1, 5, 2}, {60, -90, 10}}));

TEST(Camera, ScreenSpaceHasItsOriginBottomLeftWithYUp) {
    App::SetScreen(640, 480, 96);
    test::TestWorld tw;
    Camera* c = tw.world().CreateObject("Cam")->AddComponent<Camera>();
    // Looking along +z from the origin: +x is right, +y is up on the screen.
    Vec3 centre = c->WorldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(centre.x, 320, 1e-3f);
    EXPECT_NEAR(centre.y, 240, 1e-3f);
    Vec3 rightUp = c->WorldToScreenPoint({1, 1, 10});
    EXPECT_GT(rightUp.x, 320);
    EXPECT_GT(rightUp.y, 240);
    // The top edge of a 60 degree view at 10 m is at y = 10 tan 30.
    Vec3 top = c->WorldToScreenPoint({0, 10 * std::tan(30 * kDeg2Rad), 10});
    EXPECT_NEAR(top.y, 480, 1e-2f);
    // Behind the camera the depth is negative.
    EXPECT_LT(c->WorldToScreenPoint({0, 0, -3}).z, 0);
}

TEST(Camera, PixelRectFollowsRectAndTarget) {
    App::SetScreen(800, 600, 96);
    test::TestWorld tw;
    Camera* c = tw.world().CreateObject("Cam")->AddComponent<Camera>();
    c->rect = {0.5f, 0, 0.5f, 0.5f};
    Vec4 r = c->pixelRect();
    EXPECT_EQ(r.x, 400);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.z, 400);
    EXPECT_EQ(r.w, 300);
    c->targetTexture = std::make_shared<RenderTexture>(128, 64);
    EXPECT_EQ(c->pixelRect().z, 64);
    EXPECT_FLOAT_EQ(c->aspect(), 2.0f);
}

}  // namespace
