// Ray casts through the Bullet world with boxes met exactly.
//
// Bullet meets a box with a convex caster in single precision: on boxes of a few hundred metres
// and more it misses the face or comes back centimetres off with a tilted normal, and near an edge
// it meets the rounded collision margin instead of the face. Where two flat boxes meet that is a
// dip and a slope a wheel feels. So boxes, alone or inside a body's compound, are met here by an
// exact slab test in double precision; every other shape goes through Bullet's own single-object
// ray test.
#include <cmath>
#include <vector>

#include "platform/physics/backend/bullet/BulletWorld.h"

namespace eng::detail {

namespace {

// Entry of the segment from -> to into the box of half extents `half` placed at `frame`: the
// fraction along the segment and the outward normal of the face it enters through, in world
// space. A segment starting inside the box does not meet it; one starting on its surface meets it
// at fraction 0.
bool SegmentBox(const btTransform& frame, const btVector3& half, const btVector3& from, const btVector3& to,
                double& fraction, btVector3& normal) {
    const btMatrix3x3& basis = frame.getBasis();
    const btVector3& centre = frame.getOrigin();
    const double a[3] = {double(from.x()) - centre.x(), double(from.y()) - centre.y(), double(from.z()) - centre.z()};
    const double b[3] = {double(to.x()) - centre.x(), double(to.y()) - centre.y(), double(to.z()) - centre.z()};
    const double length = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]));
    if (!(length > 0)) return false;
    const double slack = 1e-6 / length;  // a micrometre, as a fraction of the segment
    double enter = -1e300, leave = 1e300;
    int enterAxis = -1;
    double enterSign = 0;
    for (int i = 0; i < 3; ++i) {
        // Local coordinate i: the dot product with column i of the basis.
        const double ci[3] = {basis[0][i], basis[1][i], basis[2][i]};
        const double o = ci[0] * a[0] + ci[1] * a[1] + ci[2] * a[2];
        const double e = ci[0] * b[0] + ci[1] * b[1] + ci[2] * b[2];
        const double d = e - o;
        const double h = half[i];
        // Points on a face count as inside, with a tolerance far below a millimetre, so a ray
        // along the line where two boxes meet finds one of them.
        const double tol = 1e-6 + h * 1e-9;
        if (std::fabs(d) < 1e-300) {
            if (o < -h - tol || o > h + tol) return false;
            continue;
        }
        double t0 = (-h - o) / d, t1 = (h - o) / d;
        double s = -1;  // the face entered is the -h one when moving towards +
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        if (t0 > enter) {
            enter = t0;
            enterAxis = i;
            enterSign = s;
        }
        leave = std::min(leave, t1);
        if (enter > leave + slack) return false;
    }
    if (enterAxis < 0 || enter < -slack || enter > 1 || leave < 0) return false;
    fraction = std::max(enter, 0.0);
    normal = btVector3(basis[0][enterAxis], basis[1][enterAxis], basis[2][enterAxis]) * btScalar(enterSign);
    return true;
}

// Adds the part of a compound to what the caller's callback sees, as Bullet does for its own
// compound ray tests.
struct ChildIndexAdder : btCollisionWorld::RayResultCallback {
    btCollisionWorld::RayResultCallback& outer;
    int child;
    ChildIndexAdder(btCollisionWorld::RayResultCallback& o, int i) : outer(o), child(i) {
        m_closestHitFraction = o.m_closestHitFraction;
        m_flags = o.m_flags;
        m_collisionFilterGroup = o.m_collisionFilterGroup;
        m_collisionFilterMask = o.m_collisionFilterMask;
    }
    bool needsCollision(btBroadphaseProxy* p) const override { return outer.needsCollision(p); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = child;
        if (!r.m_localShapeInfo) r.m_localShapeInfo = &info;
        const btScalar f = outer.addSingleResult(r, normalInWorld);
        m_closestHitFraction = outer.m_closestHitFraction;
        return f;
    }
};

void Report(btCollisionWorld::RayResultCallback& cb, const btCollisionObject* o, int child, double fraction,
            const btVector3& normal) {
    const btScalar f = btScalar(fraction);
    if (!(f < cb.m_closestHitFraction)) return;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    btCollisionWorld::LocalRayResult r(o, child >= 0 ? &info : nullptr, normal, f);
    cb.addSingleResult(r, true);
}

void TestObject(btCollisionObject* o, const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb) {
    const btCollisionShape* shape = o->getCollisionShape();
    const btTransform& frame = o->getWorldTransform();
    double fraction;
    btVector3 normal;
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        const auto* box = static_cast<const btBoxShape*>(shape);
        if (SegmentBox(frame, box->getHalfExtentsWithMargin(), from, to, fraction, normal))
            Report(cb, o, -1, fraction, normal);
        return;
    }
    btTransform rayFrom, rayTo;
    rayFrom.setIdentity();
    rayFrom.setOrigin(from);
    rayTo.setIdentity();
    rayTo.setOrigin(to);
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            if (cb.m_closestHitFraction <= 0) return;
            const btCollisionShape* childShape = compound->getChildShape(i);
            const btTransform childFrame = frame * compound->getChildTransform(i);
            if (childShape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
                const auto* box = static_cast<const btBoxShape*>(childShape);
                if (SegmentBox(childFrame, box->getHalfExtentsWithMargin(), from, to, fraction, normal))
                    Report(cb, o, i, fraction, normal);
            } else {
                ChildIndexAdder adder(cb, i);
                btCollisionWorld::rayTestSingle(rayFrom, rayTo, o, childShape, childFrame, adder);
            }
        }
        return;
    }
    btCollisionWorld::rayTestSingle(rayFrom, rayTo, o, shape, frame, cb);
}

// The broadphase walk of Bullet's own world ray test, with the objects met by TestObject.
struct BroadphaseRay : btBroadphaseRayCallback {
    btVector3 from, to;
    btCollisionWorld::RayResultCallback& cb;
    BroadphaseRay(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& c) : from(f), to(t), cb(c) {
        btVector3 dir = (to - from).normalized();
        m_rayDirectionInverse[0] = dir[0] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[0];
        m_rayDirectionInverse[1] = dir[1] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[1];
        m_rayDirectionInverse[2] = dir[2] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[2];
        m_signs[0] = m_rayDirectionInverse[0] < 0;
        m_signs[1] = m_rayDirectionInverse[1] < 0;
        m_signs[2] = m_rayDirectionInverse[2] < 0;
        m_lambda_max = dir.dot(to - from);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        if (cb.m_closestHitFraction == btScalar(0)) return false;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (cb.needsCollision(o->getBroadphaseHandle())) TestObject(o, from, to, cb);
        return true;
    }
};

// The leaves of one tree whose box meets `box`, in the order of the broadphase's ray walk: depth
// first, the second child before the first (the walk pushes both and pops the second).
void GatherLeaves(const btDbvt& tree, const btDbvtVolume& box, std::vector<const btDbvtNode*>& out) {
    if (!tree.m_root) return;
    thread_local std::vector<const btDbvtNode*> stack;
    stack.clear();
    stack.push_back(tree.m_root);
    while (!stack.empty()) {
        const btDbvtNode* n = stack.back();
        stack.pop_back();
        if (!Intersect(n->volume, box)) continue;
        if (n->isleaf()) {
            out.push_back(n);
        } else {
            stack.push_back(n->childs[0]);
            stack.push_back(n->childs[1]);
        }
    }
}

}  // namespace

void RayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb) {
    BroadphaseRay walk(from, to, cb);
    world.getBroadphase()->rayTest(from, to, walk, btVector3(0, 0, 0), btVector3(0, 0, 0));
}

bool GatherRayCandidates(btCollisionWorld& world, const btVector3& lo, const btVector3& hi,
                         std::vector<const btDbvtNode*>& out) {
    out.clear();
    const auto* tree = dynamic_cast<const btDbvtBroadphase*>(world.getBroadphase());
    if (!tree) return false;
    const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    // The ray walk searches the moving set, then the resting one.
    GatherLeaves(tree->m_sets[0], box, out);
    GatherLeaves(tree->m_sets[1], box, out);
    return true;
}

void RayTestCandidates(std::span<const btDbvtNode* const> candidates, const btVector3& from, const btVector3& to,
                       btCollisionWorld::RayResultCallback& cb) {
    BroadphaseRay walk(from, to, cb);
    // A leaf's test as the tree walk makes it (the walk's ray has no box of its own). A tree's
    // inner boxes hold their leaves' boxes, so the walk reaches exactly the leaves that pass it.
    const btVector3 none(0, 0, 0);
    for (const btDbvtNode* leaf : candidates) {
        btVector3 bounds[2] = {leaf->volume.Mins() - none, leaf->volume.Maxs() - none};
        btScalar tmin = 1;
        if (btRayAabb2(from, walk.m_rayDirectionInverse, walk.m_signs, bounds, tmin, 0, walk.m_lambda_max))
            walk.process(static_cast<const btDbvtProxy*>(leaf->data));
    }
}

}  // namespace eng::detail
