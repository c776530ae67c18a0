// Contacts after the step: the touching pairs from Bullet's manifolds, enter/stay/exit and
// delivery to the components.
#include "platform/physics/backend/bullet/BulletWorld.h"

#include <algorithm>

namespace eng {

using detail::BodyState;
using detail::ColliderState;
using detail::ObjectRec;
using detail::RecOf;

void BulletWorld::CollectPairs() {
    nowCount_ = 0;
    nowIndex_.clear();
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
            bool swap = c0->id > c1->id;
            ColliderState* a = swap ? c1 : c0;
            ColliderState* b = swap ? c0 : c1;
            uint64_t key = (uint64_t(a->id) << 32) | b->id;
            size_t idx;
            auto it = nowIndex_.find(key);
            if (it == nowIndex_.end()) {
                idx = nowCount_++;
                if (now_.size() < nowCount_) now_.emplace_back();
                PairNow& p = now_[idx];
                p.key = key;
                p.a = a;
                p.b = b;
                p.trigger = trig;
                p.aIsBody0 = !swap;
                p.pointsA.clear();
                p.impulseA = Vec3();
                nowIndex_.emplace(key, idx);
            } else {
                idx = it->second;
            }
            if (trig) continue;
            PairNow& p = now_[idx];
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
    std::sort(now_.begin(), now_.begin() + long(nowCount_),
              [](const PairNow& x, const PairNow& y) { return x.key < y.key; });
}

void BulletWorld::Dispatch() {
    events_.clear();
    for (auto it = active_.begin(); it != active_.end();) {
        if (nowIndex_.count(it->first)) {
            ++it;
            continue;
        }
        events_.push_back({Ev::Exit, it->first, 0, it->second});
        it = active_.erase(it);
    }
    for (size_t i = 0; i < nowCount_; ++i) {
        PairNow& p = now_[i];
        auto it = active_.find(p.key);
        if (it != active_.end()) {
            events_.push_back({Ev::Stay, p.key, i, {}});
        } else {
            PairRec r{p.a->ref, p.b->ref, p.a, p.b, p.trigger};
            active_.emplace(p.key, r);
            events_.push_back({Ev::Enter, p.key, i, {}});
        }
    }
    dispatching_ = true;
    // Callbacks may start queries or change colliders; events is not touched by either.
    for (size_t i = 0; i < events_.size(); ++i) {
        Event e = events_[i];
        if (e.ev == Ev::Exit) {
            Send(Ev::Exit, e.rec, nullptr);
            continue;
        }
        auto it = active_.find(e.key);
        if (it == active_.end()) continue;  // one side left during an earlier callback
        PairRec r = it->second;
        Send(e.ev, r, &now_[e.now]);
    }
    dispatching_ = false;
}

void BulletWorld::SendExitsFor(ColliderState* s) {
    std::vector<PairRec> gone;
    for (auto it = active_.begin(); it != active_.end();) {
        if (it->second.sa == s || it->second.sb == s) {
            gone.push_back(it->second);
            it = active_.erase(it);
        } else {
            ++it;
        }
    }
    for (const PairRec& r : gone) Send(Ev::Exit, r, nullptr);
}

void BulletWorld::Send(Ev ev, const PairRec& p, const PairNow* now) {
    Collider* ca = p.a.get();
    Collider* cb = p.b.get();
    if (!ca || !cb) return;
    if (p.trigger) {
        SendSide(ev, true, p.sa, p.sb, nullptr);
        if (p.b.get() && p.a.get()) SendSide(ev, true, p.sb, p.sa, nullptr);
        return;
    }
    Vec3 va = p.sa->body ? p.sa->body->preVelocity : Vec3();
    Vec3 vb = p.sb->body ? p.sb->body->preVelocity : Vec3();
    // A callback may raise another notification (a collider disabled from inside one sends its
    // exits at once): nested sends use records of their own.
    ++sendDepth_;
    Collision localA, localB;
    Collision& ra = sendDepth_ == 1 ? scratchA_ : localA;
    Collision& rb = sendDepth_ == 1 ? scratchB_ : localB;
    ra.collider = cb;
    ra.body = cb->attachedBody();
    ra.thisCollider = ca;
    ra.thisBody = ca->attachedBody();
    ra.relativeVelocity = vb - va;
    ra.impulse = now ? now->impulseA : Vec3();
    ra.contacts.clear();
    if (now) ra.contacts.assign(now->pointsA.begin(), now->pointsA.end());
    rb.collider = ca;
    rb.body = ra.thisBody;
    rb.thisCollider = cb;
    rb.thisBody = ra.body;
    rb.relativeVelocity = va - vb;
    rb.impulse = ra.impulse * -1.0f;
    rb.contacts.clear();
    for (const ContactPoint& c : ra.contacts) {
        ContactPoint m = c;
        m.normal = c.normal * -1.0f;
        m.thisCollider = c.otherCollider;
        m.otherCollider = c.thisCollider;
        rb.contacts.push_back(m);
    }
    SendSide(ev, false, p.sa, p.sb, &ra);
    if (p.a.get() && p.b.get()) SendSide(ev, false, p.sb, p.sa, &rb);
    --sendDepth_;
}

void BulletWorld::SendSide(Ev ev, bool trigger, ColliderState* self, ColliderState* other, const Collision* col) {
    Collider* me = self->ref.get();
    Collider* them = other->ref.get();
    if (!me || !them) return;
    uint32_t bit = trigger ? kCbTrigger : kCbContact;
    auto deliver = [&](SceneObject* o) {
        if (!o || o->IsDestroyed()) return;
        for (size_t i = 0; i < o->components().size(); ++i) {
            Component* comp = o->components()[i];
            if (!(comp->Type().callbacks & bit) || comp->IsDestroyed() || !comp->IsActiveAndEnabled()) continue;
            if (trigger) {
                if (ev == Ev::Enter) GuardedCall(comp, "OnTriggerEnter", [&] { comp->OnTriggerEnter(them); });
                else if (ev == Ev::Stay) GuardedCall(comp, "OnTriggerStay", [&] { comp->OnTriggerStay(them); });
                else GuardedCall(comp, "OnTriggerExit", [&] { comp->OnTriggerExit(them); });
            } else {
                if (ev == Ev::Enter) GuardedCall(comp, "OnContactEnter", [&] { comp->OnContactEnter(*col); });
                else if (ev == Ev::Stay) GuardedCall(comp, "OnContactStay", [&] { comp->OnContactStay(*col); });
                else GuardedCall(comp, "OnContactExit", [&] { comp->OnContactExit(*col); });
            }
        }
    };
    SceneObject* own = me->object();
    BodyState* bs = self->body;
    SceneObject* bodyObj = bs && bs->b ? bs->b->object() : nullptr;
    deliver(own);
    if (bodyObj && bodyObj != own) deliver(bodyObj);
}

}  // namespace eng
