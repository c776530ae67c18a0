// Ray casts through the Bullet world with boxes met exactly.
//
// Bullet meets a box with a convex caster in single precision: on boxes of a few hundred metres
// and more it misses the face or comes back centimetres off with a tilted normal, and near an edge
// it meets the rounded collision margin instead of the face. Where two flat boxes meet that is a
// dip and a slope a wheel feels. So boxes, alone or inside a body's compound, are met here by an
// exact slab test in double precision; every other shape goes through Bullet's own single-object
// ray test.
#include <algorithm>
#include <cmath>
#include <memory>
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

// A ray in a triangle mesh's frame as Bullet's ray test of the mesh sets it up: the segment, the
// inverse direction and its signs for the slab test, and the segment's box in the tree's units.
struct MeshRay {
    btVector3 from, to;
    btVector3 inverse;
    unsigned sign[3];
    btScalar lambdaMax;
    unsigned short lo[3], hi[3];
};

// False for a segment too short for its direction to come out as in Bullet's walk.
bool ToMesh(const btTransform& frame, const btQuantizedBvh& tree, const btVector3& from, const btVector3& to, MeshRay& r) {
    const btTransform toMesh = frame.inverse();
    r.from = toMesh * from;
    r.to = toMesh * to;
    btVector3 dir = r.to - r.from;
    if (!(dir.length2() > btScalar(1e-12))) return false;
    dir.normalize();
    r.lambdaMax = dir.dot(r.to - r.from);
    for (int i = 0; i < 3; ++i) r.inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
    for (int i = 0; i < 3; ++i) r.sign[i] = r.inverse[i] < btScalar(0);
    const btVector3 none(0, 0, 0);
    btVector3 lo = r.from, hi = r.from;
    lo.setMin(r.to);
    hi.setMax(r.to);
    lo += none;
    hi += none;
    tree.quantizeWithClamp(r.lo, lo, 0);
    tree.quantizeWithClamp(r.hi, hi, 1);
    return true;
}

// Hands a triangle's hit on to the ray's callback as Bullet's ray test of a mesh does: with the
// triangle's index and the normal turned into world space.
struct MeshHitBridge : btTriangleRaycastCallback {
    btCollisionWorld::RayResultCallback& cb;
    const btCollisionObject* object;
    btTransform frame;
    MeshHitBridge(const MeshRay& r, btCollisionWorld::RayResultCallback& c, const btCollisionObject* o)
        : btTriangleRaycastCallback(r.from, r.to, c.m_flags), cb(c), object(o), frame(o->getWorldTransform()) {
        m_hitFraction = c.m_closestHitFraction;
    }
    btScalar reportHit(const btVector3& normalLocal, btScalar fraction, int part, int triangle) override {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = part;
        info.m_triangleIndex = triangle;
        const btVector3 normal = frame.getBasis() * normalLocal;
        btCollisionWorld::LocalRayResult r(object, &info, normal, fraction);
        return cb.addSingleResult(r, true);
    }
};

constexpr float kCellMetres = 2.0f;
constexpr size_t kMaxCells = 4096;  // past this the cells met so far are dropped

void PrepareCells(btBvhTriangleMeshShape& mesh, MeshRayCells& cells) {
    btOptimizedBvh* tree = mesh.getOptimizedBvh();
    const btStridingMeshInterface* source = mesh.getMeshInterface();
    if (!tree || !tree->isQuantized() || tree->getQuantizedNodeArray().size() == 0 || !source ||
        source->getNumSubParts() != 1)
        return;
    const unsigned char* vertices;
    const unsigned char* indices;
    int numVerts, numFaces;
    PHY_ScalarType vertexType, indexType;
    source->getLockedReadOnlyVertexIndexBase(&vertices, numVerts, vertexType, cells.vertexStride, &indices,
                                             cells.indexStride, numFaces, indexType, 0);
    source->unLockReadOnlyVertexBase(0);
    if (vertexType != PHY_FLOAT || indexType != PHY_INTEGER) return;
    cells.vertices = vertices;
    cells.indices = indices;
    const unsigned short none[3] = {0, 0, 0}, some[3] = {1000, 1000, 1000};
    const btVector3 span = tree->unQuantize(some) - tree->unQuantize(none);
    // At most half the tree's range: along a thin mesh's short side (a flat road's height) any
    // ray lies within two cells.
    for (int i = 0; i < 3; ++i) {
        const float units = span[i] > 0 ? 1000.0f * kCellMetres / float(span[i]) : 2.0f;
        cells.cell[i] = static_cast<unsigned short>(std::clamp(units, 2.0f, 32768.0f));
    }
    cells.usable = true;
}

// The leaves whose quantized boxes meet lo..hi, in the tree's order.
void GatherMeshLeaves(const btQuantizedBvh& tree, const unsigned short* lo, const unsigned short* hi,
                      std::vector<const btQuantizedBvhNode*>& out) {
    const auto& nodes = const_cast<btQuantizedBvh&>(tree).getQuantizedNodeArray();
    const btQuantizedBvhNode* all = &nodes[0];
    const int end = all[0].isLeafNode() ? 1 : all[0].getEscapeIndex();
    for (int i = 0; i < end;) {
        const btQuantizedBvhNode& n = all[i];
        const bool meets = testQuantizedAabbAgainstQuantizedAabb(lo, hi, n.m_quantizedAabbMin, n.m_quantizedAabbMax);
        if (n.isLeafNode()) {
            if (meets) out.push_back(&n);
            ++i;
        } else {
            i += meets ? 1 : n.getEscapeIndex();
        }
    }
}

// Bullet's ray test of a triangle mesh, meeting the same triangles in the same order, with the
// tree's walk from its root replaced by the leaves of the cell the ray lies in. The walk reports a
// leaf when the leaf and every node above it pass the ray's box and slab tests; a node's box holds
// its leaves' boxes and both tests pass a larger box whenever they pass a smaller one, so that is
// every leaf that passes them itself. False: the ray is left to Bullet (a long or tiny one).
bool CastMesh(btCollisionObject* o, btBvhTriangleMeshShape& mesh, MeshRayCells& cells, const btVector3& from,
              const btVector3& to, btCollisionWorld::RayResultCallback& cb) {
    if (!cells.usable) return false;
    const btQuantizedBvh& tree = *mesh.getOptimizedBvh();
    MeshRay r;
    if (!ToMesh(o->getWorldTransform(), tree, from, to, r)) return false;
    unsigned first[3], last[3];
    for (int i = 0; i < 3; ++i) {
        first[i] = r.lo[i] / cells.cell[i];
        last[i] = r.hi[i] / cells.cell[i];
        if (last[i] - first[i] > 1) return false;
    }
    const uint64_t key = uint64_t(first[0]) | uint64_t(first[1]) << 16 | uint64_t(first[2]) << 32 |
                         uint64_t((last[0] - first[0]) | (last[1] - first[1]) << 1 | (last[2] - first[2]) << 2) << 48;
    auto it = cells.leaves.find(key);
    if (it == cells.leaves.end()) {
        if (cells.leaves.size() >= kMaxCells) cells.leaves.clear();
        unsigned short lo[3], hi[3];
        for (int i = 0; i < 3; ++i) {
            lo[i] = static_cast<unsigned short>(first[i] * cells.cell[i]);
            hi[i] = static_cast<unsigned short>(std::min<unsigned>((last[i] + 1) * cells.cell[i] - 1, 0xffff));
        }
        it = cells.leaves.emplace(key, std::vector<const btQuantizedBvhNode*>()).first;
        GatherMeshLeaves(tree, lo, hi, it->second);
    }
    MeshHitBridge bridge(r, cb, o);
    const btVector3& scale = mesh.getMeshInterface()->getScaling();
    const btVector3 none(0, 0, 0);
    for (const btQuantizedBvhNode* n : it->second) {
        if (!testQuantizedAabbAgainstQuantizedAabb(r.lo, r.hi, n->m_quantizedAabbMin, n->m_quantizedAabbMax)) continue;
        btVector3 bounds[2] = {tree.unQuantize(n->m_quantizedAabbMin), tree.unQuantize(n->m_quantizedAabbMax)};
        bounds[0] -= none;
        bounds[1] -= none;
        btScalar param = 1;
        if (!btRayAabb2(r.from, r.inverse, r.sign, bounds, param, 0, r.lambdaMax)) continue;
        const auto* index = reinterpret_cast<const unsigned int*>(cells.indices + n->getTriangleIndex() * cells.indexStride);
        btVector3 triangle[3];
        for (int j = 2; j >= 0; --j) {
            const auto* v = reinterpret_cast<const float*>(cells.vertices + int(index[j]) * cells.vertexStride);
            triangle[j] = btVector3(v[0] * scale.getX(), v[1] * scale.getY(), v[2] * scale.getZ());
        }
        bridge.processTriangle(triangle, n->getPartId(), n->getTriangleIndex());
    }
    return true;
}

void TestObject(btCollisionObject* o, const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb,
                bool meshCells = false) {
    const btCollisionShape* shape = o->getCollisionShape();
    if (meshCells && shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
        const ObjectRec* rec = RecOf(o);
        if (ColliderState* c = rec ? rec->collider : nullptr; c && c->shape.get() == shape) {
            auto& mesh = *static_cast<btBvhTriangleMeshShape*>(c->shape.get());
            if (!c->rayCells) {
                c->rayCells = std::make_unique<MeshRayCells>();
                PrepareCells(mesh, *c->rayCells);
            }
            if (CastMesh(o, mesh, *c->rayCells, from, to, cb)) return;
        }
    }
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
    bool meshCells = false;  // triangle meshes met through their cells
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
        if (cb.needsCollision(o->getBroadphaseHandle())) TestObject(o, from, to, cb, meshCells);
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
    walk.meshCells = true;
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
