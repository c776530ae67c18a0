// The filtered nearest-hit ray query on the Bullet world.
#include <cmath>
#include <vector>

#include "platform/physics/RaycastFiltered.h"
#include "platform/physics/backend/bullet/BulletWorld.h"

namespace eng {

namespace {

using detail::BodyState;
using detail::ColliderState;
using detail::ObjectRec;

constexpr float kMaxRay = 100000.0f;
constexpr int kOrderSlots = 32;

struct FilteredNearest : btCollisionWorld::RayResultCallback {
    const Body* skip;
    const RayHitFilter& filter;
    btVector3 from, to;
    float length;
    RaycastHit best;
    bool found = false;
    int bestOrder = kOrderSlots;
    // First-report order of the colliders met so far (ties go to the earlier one); only the
    // first nSeen are ever read.
    const Collider* seen[kOrderSlots];
    int nSeen = 0;

    FilteredNearest(const Body* s, const RayHitFilter& f, const btVector3& a, const btVector3& b, float len)
        : skip(s), filter(f), from(a), to(b), length(len) {
        m_flags = detail::kRayTestFlags;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ObjectRec* rec = detail::RecOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (!rec || rec->empty || rec->trigger) return false;
        if (skip && rec->body && rec->body->b == skip) return false;
        return true;
    }

    int OrderOf(const Collider* c) {
        for (int i = 0; i < nSeen; ++i)
            if (seen[i] == c) return i;
        if (nSeen < kOrderSlots) {
            seen[nSeen] = c;
            return nSeen++;
        }
        return kOrderSlots;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        const ObjectRec* rec = detail::RecOf(r.m_collisionObject);
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderState* cs = BulletWorld::Resolve(rec, index);
        if (!cs || !cs->c || cs->c->isTrigger()) return m_closestHitFraction;
        // The collider's first-report order counts whether or not this hit is taken.
        const int order = OrderOf(cs->c);
        const float distance = r.m_hitFraction * length;
        // A hit that cannot beat the best one is dropped before it is filled in and filtered
        // (the filter has no side effects, so the answer is the same).
        if (found && !(distance < best.distance) && !(distance == best.distance && order < bestOrder))
            return m_closestHitFraction;
        RaycastHit h;
        h.distance = distance;
        h.collider = cs->c;
        h.body = cs->body ? cs->body->b : nullptr;
        h.layer = cs->c->object()->layer();
        h.isTrigger = false;
        h.material = cs->c->material().get();
        h.triangleIndex = (rec->collider && cs->c->kind() == Collider::Kind::Mesh) ? index : -1;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.length2() > 0) n.normalize();
        h.point = BulletWorld::FromBt(from.lerp(to, r.m_hitFraction));
        h.normal = BulletWorld::FromBt(n);
        if (!filter.Accept(h)) return m_closestHitFraction;
        best = h;
        bestOrder = order;
        found = true;
        m_collisionObject = r.m_collisionObject;
        // Hits farther than this one need not be looked at; one at the same distance still may be
        // (an earlier collider wins the tie).
        m_closestHitFraction = std::nextafter(r.m_hitFraction, btScalar(2));
        return m_closestHitFraction;
    }
};

// The segment a ray query searches; false when it searches nothing.
bool Segment(const Ray& ray, float maxDistance, btVector3& from, btVector3& to, float& len) {
    len = std::fmin(maxDistance, kMaxRay);
    if (!(len > 0) || ray.direction.SqrMagnitude() < 0.5f) return false;
    from = BulletWorld::ToBt(ray.origin);
    to = BulletWorld::ToBt(ray.origin + ray.direction * len);
    return true;
}

}  // namespace

bool BulletWorld::RaycastFiltered(const Ray& ray, RaycastHit& hit, float maxDistance, const Body* skipBody,
                                  const RayHitFilter& filter) {
    // A group of one: searching the broadphase's trees over the ray's box finds what their walk
    // along the ray finds, with cheaper tests on the way down.
    GroupRay g;
    g.ray = ray;
    g.maxDistance = maxDistance;
    RaycastFilteredGroup({&g, 1}, skipBody, filter);
    if (!g.found) return false;
    hit = g.hit;
    return true;
}

void BulletWorld::RaycastFilteredGroup(std::span<GroupRay> rays, const Body* skipBody, const RayHitFilter& filter) {
    SyncStructure();
    btVector3 lo(0, 0, 0), hi(0, 0, 0);
    bool any = false;
    for (const GroupRay& g : rays) {
        btVector3 from, to;
        float len;
        if (!Segment(g.ray, g.maxDistance, from, to, len)) continue;
        if (!any) lo = hi = from;
        any = true;
        lo.setMin(from);
        lo.setMin(to);
        hi.setMax(from);
        hi.setMax(to);
    }
    if (!any) return;
    // The walk's box test of a leaf rounds within micrometres of the segment; a leaf it lets
    // through lies well inside this margin.
    btScalar reach = 0;
    for (int i = 0; i < 3; ++i) reach = std::fmax(reach, std::fmax(std::fabs(lo[i]), std::fabs(hi[i])));
    const btScalar m = btScalar(0.01) + reach * btScalar(1e-5);
    const btVector3 margin(m, m, m);
    thread_local std::vector<const btDbvtNode*> candidates;
    const bool gathered = detail::GatherRayCandidates(*dyn_, lo - margin, hi + margin, candidates);
    const uint32_t layers = ~filter.RejectedLayers();
    for (GroupRay& g : rays) {
        btVector3 from, to;
        float len;
        if (!Segment(g.ray, g.maxDistance, from, to, len)) continue;
        FilteredNearest cb(skipBody, filter, from, to, len);
        if (gathered) {
            detail::RayTestCandidates(candidates, from, to, cb);
            RayTestQueryWorld(from, to, cb, layers);
        } else {
            RayTestAll(from, to, cb, layers);
        }
        if (!cb.found) continue;
        g.hit = cb.best;
        g.found = true;
    }
}

}  // namespace eng
