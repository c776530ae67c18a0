// The ground footprint of an actor and its intersection rules.
#include <gtest/gtest.h>

#include "players/RQ_Control.h"
#include "support/TestWorld.h"
#include "vehicles/RQ_CarLines2D.h"

using namespace eng;

namespace {

struct Footprints {
    eng::test::TestWorld tw;
    // The pose and velocity go straight into the cached fields that the footprint reads, so these
    // actors need no physics body.
    RQ_Control* Actor(Vec3 pos, float yaw = 0, Vec3 velocity = {}) {
        SceneObject* o = tw.world().CreateObject("Actor");
        auto* c = o->AddComponent<RQ_Control>();
        c->body_pos = pos;
        c->body_rot = Quat::Euler(0, yaw, 0);
        c->body_linearW = velocity;
        return c;
    }
    static RQ_CarLines2D Of(RQ_Control* c, float ow = 0, float oh = 0, float look = 0) {
        RQ_CarLines2D l(c);
        // Offsets and look-ahead must be set before Update, which computes the corners from them.
        l.offset_w = ow;
        l.offset_h = oh;
        l.mul_linear = look;
        l.Update();
        return l;
    }
};

// Footprint points are seen from above: x is world x and y is world z.
void ExpectV2(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
}

}  // namespace

TEST(CarFootprint, TwoPointSixByFourPointEightAroundTheCachedPose) {
    Footprints fp;
    RQ_CarLines2D l = Footprints::Of(fp.Actor({10, 3, -5}));
    // Half sizes are 1.3 and 2.4: 10 - 1.3 = 8.7 and -5 + 2.4 = -2.6. The height 3 plays no part.
    ExpectV2(l.car_up_left, {8.7f, -2.6f});
    ExpectV2(l.car_up_right, {11.3f, -2.6f});
    ExpectV2(l.car_back_left, {8.7f, -7.4f});
    ExpectV2(l.car_back_right, {11.3f, -7.4f});
    // The edges run front, right, back, left, each starting where the last one ended.
    ExpectV2(l.lines[0].a, l.car_up_left);
    ExpectV2(l.lines[0].b, l.car_up_right);
    ExpectV2(l.lines[1].b, l.car_back_right);
    ExpectV2(l.lines[2].b, l.car_back_left);
    ExpectV2(l.lines[3].b, l.car_up_left);
    // Turned by 90 degrees (nose toward +x), with offsets and look-ahead.
    RQ_CarLines2D t = Footprints::Of(fp.Actor({0, 0, 0}, 90, {2, 0, 0}), 0.2f, 0.6f, 0.5f);
    // The offsets widen each side, to 1.3 + 0.2 = 1.5 and 2.4 + 0.6 = 3. Look-ahead moves the
    // centre by velocity x 0.5, here 1 along x, so the nose is at 4 and the car's left is +z.
    ExpectV2(t.car_up_left, {1 + 3.0f, 1.5f});
    ExpectV2(t.car_back_right, {1 - 3.0f, -1.5f});
    // The point lies 0.1 inside the nose and the left side, and its height of 7 is ignored; the
    // next one is 0.1 beyond the nose.
    EXPECT_TRUE(t.Intersection(Vec3{3.9f, 7, 1.4f}));
    EXPECT_FALSE(t.Intersection(Vec3{4.1f, 0, 0}));
}

TEST(CarFootprint, IntersectionNeedsCrossingEdges) {
    Footprints fp;
    RQ_CarLines2D a = Footprints::Of(fp.Actor({0, 0, 0}));
    RQ_CarLines2D crossing = Footprints::Of(fp.Actor({1, 0, 1}));
    RQ_CarLines2D same = Footprints::Of(fp.Actor({0, 0, 0}));
    // Negative offsets shrink the rectangle to half sizes 0.8 and 1.4, well inside 1.3 and 2.4, so
    // no edges meet.
    RQ_CarLines2D inside = Footprints::Of(fp.Actor({0, 0, 0}), -0.5f, -1);
    RQ_CarLines2D apart = Footprints::Of(fp.Actor({5, 0, 0}));
    // Same centre, but the long sides now reach 2.4 along x, past the other's 1.3, so the edges
    // cross.
    RQ_CarLines2D turned = Footprints::Of(fp.Actor({0, 0, 0}, 90));
    EXPECT_TRUE(a.Intersection(crossing));
    EXPECT_TRUE(crossing.Intersection(a));
    EXPECT_FALSE(a.Intersection(same));     // collinear edges do not cross
    EXPECT_FALSE(a.Intersection(inside));   // wholly inside: use the point test
    EXPECT_TRUE(a.Intersection(Vec3{0, 0, 0}));
    EXPECT_FALSE(a.Intersection(apart));
    EXPECT_TRUE(a.Intersection(turned));
}

TEST(CarFootprint, NoActorLeavesTheFootprintUnchanged) {
    RQ_CarLines2D l;
    // An offset of 3 would move the corners away from zero if Update computed anything without an
    // actor.
    l.offset_w = 3;
    l.Update();
    EXPECT_EQ(l.car_up_left, (Vec2{0, 0}));
    EXPECT_EQ(l.car_back_right, (Vec2{0, 0}));
}
