// Transform helpers and the ray-triangle test of the shared toolbox.
#include <gtest/gtest.h>
#include "support/ExpectMath.h"

#include "library/RQ_Zelqa_Help.h"
#include "platform/core/World.h"
#include "support/TestWorld.h"

using eng::Quat;
using eng::Transform;
using eng::Vec3;

namespace {
void ExpectVec(Vec3 a, Vec3 b, float tol = 1e-4f) { eng::test::ExpectVec(a, b, tol); }

class RQ_TransformHelp : public ::testing::Test {
protected:
    eng::test::TestWorld tw;
    // Position, rotation and scale are set as local values, so with a parent they are relative to
    // it; without one they are world values.
    Transform* Make(const char* name, Vec3 pos, Quat rot = {}, Vec3 scale = {1, 1, 1}, Transform* parent = nullptr) {
        Transform* t = tw.world().CreateObject(name, parent)->transform();
        t->SetLocalPosition(pos);
        t->SetLocalRotation(rot);
        t->SetLocalScale(scale);
        return t;
    }
};
}  // namespace

TEST_F(RQ_TransformHelp, GlobalRecordRoundTripAndCopies) {
    Transform* parent = Make("parent", {10, 0, 0}, Quat::Euler(0, 90, 0), {2, 2, 2});
    // In the world this is (16, 4, -2): the parent doubles the offset to (2, 4, 6), turns it to
    // (6, 4, -2) and adds 10 in x.
    Transform* a = Make("a", {1, 2, 3}, Quat::Euler(0, 30, 0), {3, 3, 3}, parent);
    // The record mixes spaces: position and rotation are global, but scale is the local 3, not the
    // combined 6. It restores the same size only under a parent with equal scale.
    RQ_Zelqa_Node::mTr g = RQ_Zelqa_Help::GetGlobalTr(a);
    ExpectVec(g.pos, a->position());
    EXPECT_EQ(g.scale, Vec3(3, 3, 3));  // the local scale

    Transform* b = Make("b", {0, 0, 0});
    RQ_Zelqa_Help::SetGlobalTr(b, g);
    ExpectVec(b->position(), a->position());
    ExpectVec(b->forward(), a->forward());
    EXPECT_EQ(b->localScale(), Vec3(3, 3, 3));

    Transform* c = Make("c", {5, 5, 5});
    // Copies the raw local values. As c has no parent, it lands at (1, 2, 3) and not where a is in
    // the world.
    RQ_Zelqa_Help::SetPosRotScaleFromLocal(c, a);
    EXPECT_EQ(c->localPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(c->localScale(), Vec3(3, 3, 3));
    // This one copies the world pose, so c now coincides with a although their parents differ.
    RQ_Zelqa_Help::SetPosRotFrom(c, a);
    ExpectVec(c->position(), a->position());
    ExpectVec(c->forward(), a->forward());
}

TEST_F(RQ_TransformHelp, ResetsAndReparenting) {
    Transform* scaled = Make("scaled", {4, 0, 0}, Quat::Euler(0, 45, 0), {3, 3, 3});
    Transform* target = Make("target", {0, 7, 0}, Quat::Euler(0, 90, 0));
    // Starts under a scaled and turned parent, so anything kept from the old parent would show up
    // in the checks after the move.
    Transform* t = Make("t", {1, 1, 1}, Quat::Euler(10, 0, 0), {1, 1, 1}, scaled);
    RQ_Zelqa_Help::SetParentResetLocal(t, target);
    EXPECT_EQ(t->parent(), target);
    // Zero local position under the new parent means the parent's own position.
    ExpectVec(t->position(), {0, 7, 0});
    EXPECT_EQ(t->localScale(), Vec3(1, 1, 1));
    ExpectVec(t->lossyScale(), {1, 1, 1});
    ExpectVec(t->forward(), target->forward());

    // Moves the object to the world origin while it remains a child of target; ResetLocal
    // afterwards brings it back onto the parent.
    RQ_Zelqa_Help::ResetGlobal(t);
    ExpectVec(t->position(), {0, 0, 0});
    ExpectVec(t->forward(), {0, 0, 1});
    RQ_Zelqa_Help::ResetLocal(t);
    ExpectVec(t->position(), {0, 7, 0});
}

TEST_F(RQ_TransformHelp, RelativePosesIgnoreScale) {
    // The scale of 5 is there to be ignored: a full inverse transform would divide by it and give
    // -0.6 instead of -3.
    Transform* main = Make("main", {10, 0, 0}, Quat::Euler(0, 90, 0), {5, 5, 5});
    Transform* tr = Make("tr", {10, 0, 3}, Quat::Euler(0, 180, 0));
    // Main faces +x; a point 3 m along world +z lies to Main's left (-x local).
    ExpectVec(RQ_Zelqa_Help::worldPositionToLocal(main, {10, 0, 3}), {-3, 0, 0});
    ExpectVec(RQ_Zelqa_Help::localPositionByTransform(tr, main), {-3, 0, 0});
    // The relative yaw is 180 - 90 = 90 degrees.
    ExpectVec(RQ_Zelqa_Help::localRotationByTransform(tr, main) * Vec3(0, 0, 1), Quat::Euler(0, 90, 0) * Vec3(0, 0, 1));
    ExpectVec(RQ_Zelqa_Help::worldRotationToLocal(main, tr->rotation()) * Vec3(0, 0, 1), {1, 0, 0});
    RQ_Zelqa_Node::mTr m = RQ_Zelqa_Help::LocalByTransform(tr, main);
    ExpectVec(m.pos, {-3, 0, 0});
    // The scale of this record is left at zero, so it must be filled in before the record goes to
    // SetGlobalTr, which applies the scale as well.
    EXPECT_EQ(m.scale, Vec3(0, 0, 0));
}

TEST_F(RQ_TransformHelp, RemoveChildsKeepsOnlyTheIgnoredChild) {
    Transform* root = Make("root", {});
    Transform* keep = Make("keep", {}, {}, {1, 1, 1}, root);
    Make("x", {}, {}, {1, 1, 1}, root);
    Make("y", {}, {}, {1, 1, 1}, root);
    RQ_Zelqa_Help::RemoveChildsIgnoreIt(root, keep);
    // Removed children leave the hierarchy once the world steps, so the count is taken after that.
    tw.Step();
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->GetChild(0), keep);
}

TEST(RQ_Zelqa_Help, RayTriangleIsTwoSided) {
    // A right triangle in the plane z = 5; a point is inside when x and y are not negative and x +
    // y is at most 2.
    Vec3 a(0, 0, 5), b(0, 2, 5), c(2, 0, 5);
    float d = -1;
    EXPECT_TRUE(RQ_Zelqa_Help::isIntersects(eng::Ray({0.5f, 0.5f, 0}, {0, 0, 1}), a, b, c, d));
    EXPECT_NEAR(d, 5, 1e-5f);
    EXPECT_TRUE(RQ_Zelqa_Help::isIntersects(eng::Ray({0.5f, 0.5f, 9}, {0, 0, -1}), a, b, c, d));  // from behind
    // The distance is measured from the ray's own start: 9 - 5 = 4.
    EXPECT_NEAR(d, 4, 1e-5f);
    EXPECT_FALSE(RQ_Zelqa_Help::isIntersects(eng::Ray({0.5f, 0.5f, 9}, {0, 0, 1}), a, b, c, d));  // starts beyond
    // Here x + y = 3, beyond the slanted edge, although the point is still within the triangle's
    // bounding square.
    EXPECT_FALSE(RQ_Zelqa_Help::isIntersects(eng::Ray({1.5f, 1.5f, 0}, {0, 0, 1}), a, b, c, d));  // outside
    EXPECT_FALSE(RQ_Zelqa_Help::isIntersects(eng::Ray({0, 0, 0}, {1, 0, 0}), a, b, c, d));        // parallel
}

TEST(RQ_Zelqa_Help, AABBFromEngineBounds) {
    // Engine bounds are given as centre and full size, so the corners are (1, 2, 3) minus and plus
    // (1, 2, 3). The flag must be set as well, or the box would act like the inert default one.
    RQ_AABB box = RQ_Zelqa_Help::AABB(eng::Bounds({1, 2, 3}, {2, 4, 6}));
    EXPECT_TRUE(box.is_init);
    EXPECT_EQ(box.GetMin(), Vec3(0, 0, 0));
    EXPECT_EQ(box.GetMax(), Vec3(2, 4, 6));
}
