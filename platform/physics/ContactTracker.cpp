/*
 * Turns the list of pairs touching after a step into enter, stay and exit callbacks on components.
 * Deliver merges that list with active_, the pairs remembered from before, into events_, and then
 * sends the events one by one; Forget ends a departing collider's pairs at once. Both go through
 * Send, which builds one mirrored record per side, and SendSide, which finds the components to
 * call. Callbacks can come back into Forget, so active_ may change during any send, and the code
 * copies records or looks them up again around each one.
 */
#include "platform/physics/ContactTracker.h"

#include <algorithm>
#include <iterator>

#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"

namespace eng {

void ContactTracker::Deliver(std::span<const TouchingPair> now, const ContactWorld& world) {
    world_ = &world;
    events_.clear();
    // Both lists run in key order: one walk finds the pairs that ended, stayed and began.
    auto it = active_.begin();
    // With pairs 3 and 5 active and 5 and 7 touching now, 3 exits, 5 stays and 7 enters. Unsorted
    // input would break the walk.
    for (const TouchingPair& p : now) {
        while (it != active_.end() && it->first < p.key) {
            // The event takes a copy of the record, because the entry is erased next and the exit
            // still needs its colliders.
            events_.push_back({Ev::Exit, it->first, nullptr, it->second});
            it = active_.erase(it);
        }
        if (it != active_.end() && it->first == p.key) {
            events_.push_back({Ev::Stay, p.key, &p, {}});
            ++it;
        } else {
            // it stands at the first key above p.key, so the hint is exact; stepping past the new
            // entry keeps the walk in place.
            it = std::next(active_.emplace_hint(it, p.key, Active{p.a, p.b, p.a, p.b, p.trigger, false}));
            events_.push_back({Ev::Enter, p.key, &p, {}});
        }
    }
    while (it != active_.end()) {
        events_.push_back({Ev::Exit, it->first, nullptr, it->second});
        it = active_.erase(it);
    }
    // Exits first, then stays and enters, each group in key order.
    std::stable_partition(events_.begin(), events_.end(), [](const Event& e) { return e.ev == Ev::Exit; });
    // Callbacks may forget colliders and start queries; neither touches the event list.
    for (size_t i = 0; i < events_.size(); ++i) {
        const Event& e = events_[i];
        if (e.ev == Ev::Exit) {
            Send(Ev::Exit, e.rec, nullptr);
            continue;
        }
        auto found = active_.find(e.key);
        if (found == active_.end()) continue;  // one side left during an earlier callback
        // Marked before sending, so that a callback which makes one of these colliders leave still
        // gets the exit that Forget owes.
        found->second.entered = true;
        // A copy, since Forget may erase the map entry while Send is still using the record.
        Active rec = found->second;
        Send(e.ev, rec, e.now);
    }
}

void ContactTracker::Forget(const Collider* c, const ContactWorld& world) {
    if (!c) return;
    world_ = &world;
    std::vector<Active> gone;
    for (auto it = active_.begin(); it != active_.end();) {
        if (it->second.rawA == c || it->second.rawB == c) {
            if (it->second.entered) gone.push_back(it->second);
            it = active_.erase(it);
        } else {
            ++it;
        }
    }
    // Sent only after the walk: a callback may call Forget again and erase entries, which could
    // invalidate the iterator above.
    for (const Active& r : gone) Send(Ev::Exit, r, nullptr);
}

void ContactTracker::Send(Ev ev, const Active& p, const TouchingPair* now) {
    Collider* ca = p.a.get();
    Collider* cb = p.b.get();
    if (!ca || !cb) return;
    if (p.trigger) {
        SendSide(ev, true, ca, cb, nullptr);
        // The first side's callbacks may have destroyed either collider, so both references are
        // resolved again before the second side is told.
        if (p.a.get() && p.b.get()) SendSide(ev, true, cb, ca, nullptr);
        return;
    }
    Vec3 va = world_->VelocityBeforeStep(*ca);
    Vec3 vb = world_->VelocityBeforeStep(*cb);
    // A callback may raise another notification (a collider disabled from inside one sends its
    // exits at once): nested sends use records of their own.
    ++sendDepth_;
    Collision localA, localB;
    // The outermost send reuses the scratch records, whose contact lists keep their storage
    // between sends.
    Collision& ra = sendDepth_ == 1 ? scratchA_ : localA;
    Collision& rb = sendDepth_ == 1 ? scratchB_ : localB;
    ra.collider = cb;
    ra.body = world_->BodyOf(*cb);
    ra.thisCollider = ca;
    ra.thisBody = world_->BodyOf(*ca);
    // The other side's velocity as seen from this one: if a falls at (0, -5, 0) onto a static b, a
    // is told (0, 5, 0) and b is told (0, -5, 0).
    ra.relativeVelocity = vb - va;
    // An exit has no current pair, so it carries a zero impulse and no contacts.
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
        // pointsA has its normals toward a; b gets them reversed, with the two colliders swapped
        // to match.
        m.normal = c.normal * -1.0f;
        m.thisCollider = c.otherCollider;
        m.otherCollider = c.thisCollider;
        rb.contacts.push_back(m);
    }
    SendSide(ev, false, ca, cb, &ra);
    if (p.a.get() && p.b.get()) SendSide(ev, false, cb, ca, &rb);
    --sendDepth_;
}

void ContactTracker::SendSide(Ev ev, bool trigger, Collider* me, Collider* them, const Collision* col) {
    uint32_t bit = trigger ? kCbTrigger : kCbContact;
    auto deliver = [&](SceneObject* o) {
        if (!o || o->IsDestroyed()) return;
        // The size is read again on every pass because a callback may add or remove components.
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
    Body* body = world_->BodyOf(*me);
    SceneObject* bodyObj = body ? body->object() : nullptr;
    deliver(own);
    // A body on the collider's own object is skipped here, or its components would hear the same
    // event twice.
    if (bodyObj && bodyObj != own) deliver(bodyObj);
}

}  // namespace eng
