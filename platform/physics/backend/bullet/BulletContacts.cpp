// The touching pairs after a step, from Bullet's contact manifolds, for the physics layer's
// contact tracker; and what the tracker asks about a collider.
#include "platform/physics/backend/bullet/BulletWorld.h"

#include <algorithm>

namespace eng {

using detail::ColliderState;
using detail::ObjectRec;
using detail::RecOf;

// Turns Bullet's contact manifolds into one TouchingPair per pair of colliders, with contact
// points and a summed impulse for pairs that are not triggers. Several manifold points, possibly
// from different manifolds, can belong to the same two colliders, so touchingIndex_ maps a pair's
// key to its entry while the list is built. Entries of touching_ are reused from call to call, and
// only the first touchingCount_ are valid. The list ends up sorted by key, so its order does not
// depend on Bullet's manifold order.
void BulletWorld::CollectPairs() {
    touchingCount_ = 0;
    touchingIndex_.clear();
    int nm = dispatcher_->getNumManifolds();
    for (int i = 0; i < nm; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        int np = m->getNumContacts();
        if (np == 0) continue;
        const ObjectRec* r0 = RecOf(m->getBody0());
        const ObjectRec* r1 = RecOf(m->getBody1());
        if (!r0 || !r1) continue;
        bool trig = r0->trigger || r1->trigger;
        for (int k = 0; k < np; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            if (trig && pt.getDistance() > 0) continue;  // triggers report overlap only
            ColliderState* c0 = Resolve(r0, pt.m_index0);
            ColliderState* c1 = Resolve(r1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            // The collider with the lower id becomes a, so a pair gets the same key whichever way
            // round Bullet reports it.
            bool swap = c0->id > c1->id;
            ColliderState* a = swap ? c1 : c0;
            ColliderState* b = swap ? c0 : c1;
            uint64_t key = TouchingPair::Key(a->id, b->id);
            size_t idx;
            auto it = touchingIndex_.find(key);
            if (it == touchingIndex_.end()) {
                idx = touchingCount_++;
                if (touching_.size() < touchingCount_) touching_.emplace_back();
                TouchingPair& p = touching_[idx];
                p.key = key;
                p.a = a->c;
                p.b = b->c;
                p.trigger = trig;
                p.pointsA.clear();
                p.impulseA = Vec3();
                touchingIndex_.emplace(key, idx);
            } else {
                idx = it->second;
            }
            if (trig) continue;
            TouchingPair& p = touching_[idx];
            // Bullet's normal points from its second object towards its first. Negating it after a
            // swap keeps it pointing towards a, the side that pointsA and impulseA describe.
            Vec3 n = FromBt(pt.m_normalWorldOnB) * (swap ? -1.0f : 1.0f);
            ContactPoint cp;
            cp.point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
            cp.normal = n;
            cp.separation = pt.getDistance();
            cp.impulse = pt.getAppliedImpulse();
            cp.thisCollider = a->c;
            cp.otherCollider = b->c;
            p.pointsA.push_back(cp);
            p.impulseA += n * pt.getAppliedImpulse();
        }
    }
    // Entries past touchingCount_ are leftovers and stay out of the sort. Sorting moves entries,
    // so the positions in touchingIndex_ hold only up to here.
    std::sort(touching_.begin(), touching_.begin() + long(touchingCount_),
              [](const TouchingPair& x, const TouchingPair& y) { return x.key < y.key; });
}

Body* BulletWorld::BodyOf(const Collider& c) const {
    return c.state_ && c.state_->body ? c.state_->body->b : nullptr;
}

Vec3 BulletWorld::VelocityBeforeStep(const Collider& c) const {
    return c.state_ && c.state_->body ? c.state_->body->preVelocity : Vec3();
}

}  // namespace eng
