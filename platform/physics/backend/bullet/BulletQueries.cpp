// Queries: nearest ray, all rays and sphere overlaps.
#include "platform/physics/backend/bullet/BulletWorld.h"

#include <algorithm>

namespace eng {

using detail::ColliderState;
using detail::ObjectRec;
using detail::RecOf;

namespace {

// Answers ray and sphere queries by running Bullet's tests with callbacks that filter and collect
// the hits. Filtering has two stages: needsCollision discards whole collision objects cheaply,
// then each hit is resolved to its own collider and checked for layer and trigger, since one
// compound object can hold colliders that differ in both. Each query calls SyncStructure before it
// searches, so pending changes to components are seen. Results go into storage supplied by the
// caller, with one entry per collider.
bool Visible(const ObjectRec* rec, bool triggers) {
    if (!rec || rec->empty) return false;
    if (rec->trigger && !triggers) return false;
    return true;
}

// The range test comes before the shift, because shifting by a negative amount or by 32 or more is
// undefined. Mask 5 has bits 0 and 2 set, so layer 2 passes and layer 1 does not.
bool LayerIn(uint32_t mask, int layer) { return layer >= 0 && layer < 32 && (mask & (1u << layer)); }

}  // namespace

// ---- queries ------------------------------------------------------------------------------------

namespace {

struct RayBase : btCollisionWorld::RayResultCallback {
    uint32_t mask;
    bool triggers;
    btVector3 from, to;
    float length;
    RayBase(uint32_t m, bool t, const btVector3& f, const btVector3& e, float len)
        : mask(m), triggers(t), from(f), to(e), length(len) {
        m_flags = detail::kRayTestFlags;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ObjectRec* rec = RecOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return Visible(rec, triggers) && MayMeet(rec);
    }
    // Whether any collider of the object is on a layer of the mask: the exact test per collider
    // follows each hit, this one spares the narrow phase for objects the query never reports.
    bool MayMeet(const ObjectRec* rec) const {
        if (mask == Physics::kAllLayers) return true;
        // A collider state without a component is let through here; Fill rejects it afterwards.
        if (rec->collider) return !rec->collider->c || LayerIn(mask, rec->collider->c->object()->layer());
        if (!rec->body) return true;
        for (const ColliderState* c : rec->body->children)
            if (c->c && LayerIn(mask, c->c->object()->layer())) return true;
        return false;
    }
    // Turns a Bullet hit into a RaycastHit, or returns false and leaves h alone when the collider
    // is filtered out. Callers must run it before they tighten the closest fraction, or a filtered
    // hit would hide a valid one behind it.
    bool Fill(RaycastHit& h, btCollisionWorld::LocalRayResult& r, bool normalInWorld) const {
        const ObjectRec* rec = RecOf(r.m_collisionObject);
        // For a compound the index selects the child collider, which Resolve needs; -1 stands for
        // no shape information.
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderState* cs = BulletWorld::Resolve(rec, index);
        if (!cs || !cs->c) return false;
        int layer = cs->c->object()->layer();
        if (!LayerIn(mask, layer)) return false;
        if (cs->c->isTrigger() && !triggers) return false;
        // Bullet may give the normal in the object's own frame; the object's rotation then takes
        // it to world space.
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.length2() > 0) n.normalize();
        // Bullet reports hits as a fraction of the segment: 0.25 on a ray of length 40 is a
        // distance of 10.
        h.distance = r.m_hitFraction * length;
        h.point = BulletWorld::FromBt(from.lerp(to, r.m_hitFraction));
        h.normal = BulletWorld::FromBt(n);
        h.collider = cs->c;
        h.body = cs->body ? cs->body->b : nullptr;
        h.layer = layer;
        h.isTrigger = cs->c->isTrigger();
        h.material = cs->c->material().get();
        // The index is a triangle only when a mesh collider has its own collision object; inside a
        // body's compound it names the child instead, so -1 is reported.
        h.triangleIndex = (rec->collider && cs->c->kind() == Collider::Kind::Mesh) ? index : -1;
        return true;
    }
};

// Keeps the best hit so far and lowers m_closestHitFraction to it, which lets Bullet skip whatever
// lies farther. Hits may arrive in any order. One at exactly the same fraction replaces the
// earlier one.
struct NearestRay : RayBase {
    using RayBase::RayBase;
    RaycastHit hit;
    bool found = false;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        RaycastHit h;
        if (!Fill(h, r, normalInWorld)) return m_closestHitFraction;
        hit = h;
        found = true;
        m_collisionObject = r.m_collisionObject;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

// Keeps the nearest hit of each collider, in the order the colliders were first met, not by
// distance. The closest fraction is never lowered, as that would cut off colliders farther away.
// Once the span is full, new colliders are dropped, but those already stored can still get a
// nearer hit.
struct AllRay : RayBase {
    std::span<RaycastHit> out;
    int n = 0;
    AllRay(uint32_t m, bool t, const btVector3& f, const btVector3& e, float len, std::span<RaycastHit> o)
        : RayBase(m, t, f, e, len), out(o) {}
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        RaycastHit h;
        if (!Fill(h, r, normalInWorld)) return m_closestHitFraction;
        for (int i = 0; i < n; ++i)
            if (out[size_t(i)].collider == h.collider) {
                if (h.distance < out[size_t(i)].distance) out[size_t(i)] = h;
                return m_closestHitFraction;
            }
        if (size_t(n) < out.size()) out[size_t(n++)] = h;
        m_collisionObject = r.m_collisionObject;
        return m_closestHitFraction;
    }
};

// Collects each overlapping collider once, up to the size of the span. Several contact points can
// name the same collider, hence the search through the entries already stored.
struct Overlap : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* query;
    uint32_t mask;
    bool triggers;
    std::span<Collider*> out;
    int n = 0;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Visible(RecOf(static_cast<btCollisionObject*>(proxy->m_clientObject)), triggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // A positive distance is a gap between the shapes, which Bullet can report for near
        // misses; only touching or overlapping counts.
        if (cp.getDistance() > 0) return 0;
        // The query sphere can be on either side of the contact, so the other object and its
        // matching index are picked together.
        bool first = w0->getCollisionObject() == query;
        const btCollisionObject* o = first ? w1->getCollisionObject() : w0->getCollisionObject();
        ColliderState* cs = BulletWorld::Resolve(RecOf(o), first ? i1 : i0);
        if (!cs || !cs->c || !LayerIn(mask, cs->c->object()->layer())) return 0;
        if (cs->c->isTrigger() && !triggers) return 0;
        for (int i = 0; i < n; ++i)
            if (out[size_t(i)] == cs->c) return 0;
        if (size_t(n) < out.size()) out[size_t(n++)] = cs->c;
        return 0;
    }
};

// Caps endless rays: an infinite maxDistance would otherwise give an end point that is not finite.
constexpr float kMaxRay = 100000.0f;

}  // namespace

bool BulletWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t mask, bool triggers) {
    SyncStructure();
    float len = std::min(maxDistance, kMaxRay);
    // Written as a negated comparison so that a NaN length is refused as well. The direction is
    // expected to be of unit length, as distances are fractions of len; the test on its square
    // turns away zero and very short vectors but does not normalise the rest.
    if (!(len > 0) || ray.direction.SqrMagnitude() < 0.5f) return false;
    btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + ray.direction * len);
    NearestRay cb(mask, triggers, from, to, len);
    RayTestAll(from, to, cb, mask);
    if (!cb.found) return false;
    hit = cb.hit;
    return true;
}

int BulletWorld::RaycastAll(const Ray& ray, std::span<RaycastHit> hits, float maxDistance, uint32_t mask,
                            bool triggers) {
    SyncStructure();
    float len = std::min(maxDistance, kMaxRay);
    // An empty span returns before any search, since there is nowhere to put a hit.
    if (!(len > 0) || hits.empty() || ray.direction.SqrMagnitude() < 0.5f) return 0;
    btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + ray.direction * len);
    AllRay cb(mask, triggers, from, to, len, hits);
    RayTestAll(from, to, cb, mask);
    return cb.n;
}

int BulletWorld::OverlapSphere(const Vec3& c, float r, std::span<Collider*> out, uint32_t mask, bool triggers) {
    SyncStructure();
    if (!(r > 0) || out.empty()) return 0;
    btSphereShape sphere(r);
    // A temporary object that is never added to a world; the contact tests only need its shape and
    // transform.
    btCollisionObject q;
    q.setCollisionShape(&sphere);
    q.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(c)));
    Overlap cb;
    cb.query = &q;
    cb.mask = mask;
    cb.triggers = triggers;
    cb.out = out;
    dyn_->contactTest(&q, cb);
    // The second world is searched only if it holds objects on a wanted layer. It shares the
    // callback, so the duplicate check and the span's limit cover both worlds together, and its
    // bounds are refreshed before the test relies on them.
    if (query_->getNumCollisionObjects() > 0 && (mask & QueryColliderLayers())) {
        RefreshQueryBounds();
        query_->contactTest(&q, cb);
    }
    return cb.n;
}

}  // namespace eng
