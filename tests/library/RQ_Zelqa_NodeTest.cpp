// The light transform tree.
#include <gtest/gtest.h>
#include "support/ExpectMath.h"

#include <stdexcept>

#include "library/RQ_Zelqa_Node.h"

using eng::Quat;
using eng::Vec3;
using N = RQ_Zelqa_Node;

namespace {
// The tolerance is for poses that pass through a rotation. Results made only of simple sums and
// scales are compared exactly with EXPECT_EQ.
void ExpectVec(Vec3 a, Vec3 b, float tol = 1e-4f) { eng::test::ExpectVec(a, b, tol); }
}  // namespace

TEST(RQ_Zelqa_Node, RootWorldIsLocalAndChildComposes) {
    N root;
    root.SetPos({1, 2, 3});
    root.SetRot(Quat::Euler(0, 90, 0));
    EXPECT_EQ(root.GetPosW(), Vec3(1, 2, 3));
    EXPECT_EQ(root.GetRotW(), root.GetRot());

    N parent, child;
    parent.SetScale({2, 2, 2});
    parent.SetPos({10, 0, 0});
    child.SetParentNode(&parent);
    // The world position is converted into the parent's space before it is stored: (12 - 10) / 2 =
    // 1.
    child.SetPosW({12, 0, 0});
    EXPECT_EQ(child.GetPos(), Vec3(1, 0, 0));
    EXPECT_EQ(child.GetPosW(), Vec3(12, 0, 0));
    // World scale is divided by the parent's in the same way: 4 / 2 = 2.
    child.SetScaleW({4, 4, 4});
    EXPECT_EQ(child.GetScale(), Vec3(2, 2, 2));

    parent.SetRot(Quat::Euler(0, 90, 0));  // child's world pose follows
    // Local (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2) and moved by the parent's 10 on
    // x.
    ExpectVec(child.GetPosW(), {10, 0, -2});
    child.SetRotW(Quat::Identity());
    ExpectVec(child.GetRotW() * Vec3(0, 0, 1), {0, 0, 1});
}

TEST(RQ_Zelqa_Node, DirtyMarkingStopsAtDirtyNodesAndQueriesClean) {
    N a, b, c;
    b.SetParentNode(&a);
    c.SetParentNode(&b);
    (void)c.GetGlobalTransform();
    // Asking the deepest node brings its ancestors up to date first, so one query cleans all
    // three.
    EXPECT_FALSE(a.is_dirty_tr || b.is_dirty_tr || c.is_dirty_tr);
    a.Translate({1, 0, 0});
    EXPECT_TRUE(b.is_dirty_tr && c.is_dirty_tr);
    // A marked subtree is not walked again: a child cleaned behind its parent's back stays clean.
    c.is_dirty_tr = false;
    // b is still dirty from the first move, so the marking stops there and does not reach c.
    a.Translate({1, 0, 0});
    EXPECT_FALSE(c.is_dirty_tr);
    // The flag is put back by hand because a clean c under a dirty parent would answer with its
    // old position. Both moves then show: 1 + 1 = 2.
    c.is_dirty_tr = true;
    EXPECT_EQ(c.GetPosW(), Vec3(2, 0, 0));
    EXPECT_FALSE(a.is_dirty_tr || b.is_dirty_tr);  // the whole chain was cleaned

    // Same parent, or itself: nothing changes and nothing is marked.
    c.SetParentNode(&b);
    // Making a node its own parent has to be ignored, since walking up the parents would otherwise
    // never end.
    c.SetParentNode(&c);
    EXPECT_FALSE(c.is_dirty_tr);
    EXPECT_EQ(b.childs.size(), 1u);
}

TEST(RQ_Zelqa_Node, RotationsInEachSpace) {
    N n;
    n.SetYaw(90, N::TS_LOCAL);
    n.SetYaw(90, N::TS_LOCAL);  // adds: 180 in total
    ExpectVec(n.GetRotW() * Vec3(0, 0, 1), {0, 0, -1});

    N parent, child;
    parent.SetRot(Quat::Euler(0, 90, 0));
    child.SetParentNode(&parent);
    // Pitch and Rotate take radians, whereas SetYaw above takes degrees.
    child.Pitch(eng::kPi / 2, N::TS_WORLD);  // about world x
    // A world-space turn is applied after the existing rotation, hence on the left. The parent's
    // yaw already points forward along x, so a turn about x leaves it at (1, 0, 0).
    ExpectVec(child.GetRotW() * Vec3(0, 0, 1), Quat::AngleAxis(90, {1, 0, 0}) * (Quat::Euler(0, 90, 0) * Vec3(0, 0, 1)));
    N c2;
    c2.SetParentNode(&parent);
    c2.Rotate(Vec3(0, 1, 0), eng::kPi / 2, N::TS_PARENT);
    // The parent's 90 degrees and the node's own 90 about the same axis add up to half a turn.
    ExpectVec(c2.GetRotW() * Vec3(0, 0, 1), {0, 0, -1});
    Quat before = c2.GetRot();
    c2.Rotate(Quat::Euler(0, 10, 0), N::TransformSpace(7));  // unknown space: unchanged
    EXPECT_EQ(c2.GetRot(), before);
}

TEST(RQ_Zelqa_Node, SetDirectionAndLookAt) {
    N n;
    // The last argument names the node's own axis that is to point in the given direction, here
    // its z axis.
    n.SetDirection({1, 0, 0}, N::TS_WORLD, {0, 0, 1});
    ExpectVec(n.GetRotW() * Vec3(0, 0, 1), {1, 0, 0});
    // Exactly opposite: half a turn about the node's own up axis (up stays up).
    N o;
    // The roll tilts up away from world y. Half a turn about world y would flip the sideways part
    // of up, so the check below can tell the two axes apart.
    o.SetRot(Quat::Euler(0, 0, 30));
    Vec3 up = o.GetRotW() * Vec3(0, 1, 0);
    Vec3 fwd = o.GetRotW() * Vec3(0, 0, 1);
    o.SetDirection(-fwd, N::TS_WORLD, {0, 0, 1});
    ExpectVec(o.GetRotW() * Vec3(0, 0, 1), -fwd);
    ExpectVec(o.GetRotW() * Vec3(0, 1, 0), up);
    // Zero direction: no change, no marking.
    (void)o.GetGlobalTransform();
    // The node was cleaned just before, so a mark left by the zero direction could not hide behind
    // an older one.
    Quat r = o.GetRot();
    o.SetDirection({0, 0, 0}, N::TS_WORLD, {0, 0, 1});
    EXPECT_EQ(o.GetRot(), r);
    EXPECT_FALSE(o.is_dirty_tr);

    N parent, child;
    parent.SetPos({0, 0, 10});
    parent.SetRot(Quat::Euler(0, 90, 0));
    child.SetParentNode(&parent);
    // The child sits at the parent's origin (0, 0, 10), so the target lies straight along world x
    // although the parent is turned.
    child.SetLookAt({20, 0, 10}, N::TS_WORLD, {0, 0, 1});
    ExpectVec(child.GetRotW() * Vec3(0, 0, 1), {1, 0, 0});
    EXPECT_THROW(child.SetLookAtPointByZ({}), std::runtime_error);
}

TEST(RQ_Zelqa_Node, BlendAndTakingATreeApart) {
    N::mTr a, b;
    a.Reset();
    b.Reset();
    b.pos = {10, 0, 0};
    b.scale = {3, 3, 3};
    b.rot = Quat::Euler(0, 90, 0);
    EXPECT_EQ(a.Blend(0, b).pos, a.pos);
    EXPECT_EQ(a.Blend(1, b).pos, b.pos);
    // The factor is not clamped: 0 + 2 * (10 - 0) = 20 for the position and 1 + 2 * (3 - 1) = 5
    // for the scale.
    EXPECT_EQ(a.Blend(2, b).pos, Vec3(20, 0, 0));  // extrapolates
    EXPECT_EQ(a.Blend(2, b).scale, Vec3(5, 5, 5));
    EXPECT_EQ(b.TransformIt(a).pos, b.pos);

    N root, mid, leaf;
    mid.SetParentNode(&root);
    leaf.SetParentNode(&mid);
    // The whole subtree is unlinked, not just the direct children. The nodes are locals of this
    // test, so taking the tree apart must not free them.
    root.DestoroyIt();
    EXPECT_TRUE(root.childs.empty());
    EXPECT_TRUE(mid.childs.empty());
    EXPECT_EQ(mid.parent, nullptr);
    EXPECT_EQ(leaf.parent, nullptr);
}

TEST(RQ_Zelqa_Node, ANodeGoingAwayDetachesItself) {
    N parent;
    {
        // The child dies before its parent here and the parent before its child below. Each
        // destructor clears the link held by the other side, so either order leaves no dangling
        // pointer.
        N child;
        child.SetParentNode(&parent);
        EXPECT_EQ(parent.childs.size(), 1u);
    }
    EXPECT_TRUE(parent.childs.empty());
    N orphan;
    {
        N p;
        orphan.SetParentNode(&p);
    }
    EXPECT_EQ(orphan.parent, nullptr);
}
