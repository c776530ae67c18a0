// Synchronisation between the scene and Bullet (structure, poses both ways) and the step.
#include "platform/physics/backend/bullet/BulletWorld.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Layers.h"

namespace eng {

using detail::BodyState;
using detail::ColliderState;

// ---- synchronisation ----------------------------------------------------------------------------

void BulletWorld::SyncStructure() {
    if (Layers::Version() != layersVersion_) {
        layersVersion_ = Layers::Version();
        for (auto& c : colliders_)
            if (c->inWorld && c->object) ReAddObject(c->object.get());
        for (auto& b : bodies_)
            if (b->inWorld) ReAddObject(b->rb.get());
    }
    if (attachDirty_) ResolveAttachments();
    if (!dirtyColliders_.empty()) {
        std::vector<ColliderState*> list;
        list.swap(dirtyColliders_);
        for (ColliderState* c : list) {
            c->queued = false;
            if (c->c) RebuildCollider(*c);
        }
    }
    if (!dirtyBodies_.empty()) {
        std::vector<BodyState*> list;
        list.swap(dirtyBodies_);
        for (BodyState* b : list) {
            b->queued = false;
            if (b->b) RebuildBody(*b);
        }
    }
    if (orderDirty_) {
        orderDirty_ = false;
        bodyOrder_.clear();
        for (auto& b : bodies_) {
            int d = 0;
            for (Transform* t = b->b->transform()->parent(); t; t = t->parent()) ++d;
            b->depth = d;
            bodyOrder_.push_back(b.get());
        }
        std::stable_sort(bodyOrder_.begin(), bodyOrder_.end(),
                         [](const BodyState* x, const BodyState* y) { return x->depth < y->depth; });
    }
    if (jointsDirty_) {
        jointsDirty_ = false;
        for (auto& j : joints_)
            if (j->dirty) RebuildJoint(*j);
    }
}

void BulletWorld::SyncPoses() { SyncPoses(true); }

namespace {

// The scales of transform chains the pose sync worked out in its current pass, by transform.
// Nothing moves or scales a transform during the pass, and a transform scaled by exactly one
// changes neither the evenness nor the product of the scales above it: a bone whose parent bone
// was looked at in the pass, with only unscaled transforms between, has that bone's chain scale.
struct ChainScaleSeen {
    const Transform* t = nullptr;
    uint32_t pass = 0;
    bool even = false;
    float scale = 1;
};
ChainScaleSeen chainScaleSeen[128];
uint32_t chainScalePass = 0;

void NextChainScalePass() {
    if (++chainScalePass == 0) {
        for (ChainScaleSeen& e : chainScaleSeen) e = ChainScaleSeen();
        chainScalePass = 1;
    }
}

ChainScaleSeen& ChainScaleSlot(const Transform* t) {
    return chainScaleSeen[(uint64_t(reinterpret_cast<uintptr_t>(t)) * 0x9E3779B97F4A7C15ull) >> 57];
}

// detail::EvenChainScale, the same answer, from what the pass saw of a transform above.
bool PassChainScale(const Transform* t, float& scale) {
    bool even = true;
    float f = 1;
    bool known = false;
    for (const Transform* u = t;;) {
        const Vec3 l = u->localScale();
        if (l.x != 1 || l.y != 1 || l.z != 1) break;
        u = u->parent();
        if (!u) {
            known = true;
            break;
        }
        const ChainScaleSeen& above = ChainScaleSlot(u);
        if (above.t == u && above.pass == chainScalePass) {
            even = above.even;
            f = above.scale;
            known = true;
            break;
        }
    }
    if (!known) even = detail::EvenChainScale(t, f);
    ChainScaleSeen& seen = ChainScaleSlot(t);
    seen.t = t;
    seen.pass = chainScalePass;
    seen.even = even;
    seen.scale = f;
    if (even) scale = f;
    return even;
}

}  // namespace

void BulletWorld::SyncPoses(bool bounds, float stepDt) {
    NextChainScalePass();
    for (auto& bp : bodies_) {
        BodyState& s = *bp;
        if (!s.inWorld) {
            if (stepDt > 0) s.preVelocity = Vec3();
            continue;
        }
        Transform* t = s.tr;
        const bool moved = t->PoseVersion() != s.poseVersion;
        if (moved) {
            s.poseVersion = t->PoseVersion();
            // A body of the query world without a move of its own (an animated bone) takes its
            // place when something looks at it. A step readies it over the place it takes, so
            // an earlier place and readying left waiting change nothing then; an explicit sync
            // leaves what the last readying did to be seen, so that goes on the body first.
            if (s.rec.queryOnly && !s.moveTarget) {
                if (stepDt <= 0 && s.placeStepped) Place(s);
                s.placePending = true;
                s.placeStepped = false;
                s.placePos = t->position();
                s.placeRot = t->rotation();
                StaleBounds(s);
            } else {
                TeleportBody(s, t->position(), t->rotation(), bounds);
            }
        }
        // A part on the body's own transform keeps its place in the body while the body moves
        // and turns, unless the scale of its frame changed; the others are looked at one by one.
        if (moved && s.ownChild && !s.childPoses) {
            float scale = 0;
            if (!s.ownScaleKnown || !PassChainScale(t, scale) || scale != s.ownScale) s.childPoses = true;
        }
        if (!s.childPoses)
            for (ColliderState* c : s.otherChildren)
                if (c->c && c->tr->PoseVersion() != c->poseVersion) s.childPoses = true;
        if (s.childPoses) UpdateChildPoses(s, bounds);
        if (s.moveTarget) ApplyKinematicTarget(s);
        if (stepDt > 0) {
            if (s.placePending) {
                s.placeStepped = true;
                s.placeDt = stepDt;
            } else {
                ReadyForStep(s, stepDt);
            }
        }
    }
    // Colliders of their own (static ones, triggers): only those whose transform moved.
    movedScratch_.swap(movedColliders_);
    for (ColliderState* cp : movedScratch_) {
        ColliderState& c = *cp;
        c.movedQueued = false;
        if (!c.inWorld || !c.object || !c.c) continue;
        c.tr->SetWatched(WatchBit(), true);  // the next move is news again
        uint32_t v = c.tr->PoseVersion();
        if (v == c.poseVersion) continue;
        c.poseVersion = v;
        btCollisionObject* o = c.object.get();
        o->setWorldTransform(ColliderWorld(c));
        UpdateSingleAabb(o);
        if (stepDt > 0 && !c.rec.queryOnly && o->isActive()) {
            o->setUserIndex2(detail::kBoxSetForStep);
            o->setUserIndex3(o->getUpdateRevisionInternal());
        }
    }
    movedScratch_.clear();
}

int BulletWorld::WatchBit() {
    static const int bit = Transform::AddWatchHook(&BulletWorld::OnColliderTransform);
    return bit;
}

namespace {

// The watch hook's recent answers (the ten thousand colliders' table is too big to stay in the
// cache, the hundred or so that move every step are not): by transform, until any collider
// registers or leaves.
struct RecentOn {
    const Transform* t = nullptr;
    ColliderState* one = nullptr;
    int count = 0;
    uint32_t epoch = 0;
};
RecentOn recentOn[256];
uint32_t registeredEpoch = 1;

}  // namespace

std::unordered_map<const Transform*, BulletWorld::CollidersOn>& BulletWorld::RegisteredOn() {
    static std::unordered_map<const Transform*, CollidersOn> on;
    return on;
}

void BulletWorld::NoteRegistered(ColliderState* s, bool registered) {
    ++registeredEpoch;
    auto& on = RegisteredOn();
    if (registered) {
        CollidersOn& e = on[s->tr];
        e.one = ++e.count == 1 ? s : nullptr;
        return;
    }
    auto it = on.find(s->tr);
    if (it == on.end()) return;
    if (--it->second.count <= 0) on.erase(it);
    else it->second.one = nullptr;
}

void BulletWorld::OnColliderTransform(Transform* t) {
    auto queue = [](ColliderState* s) {
        if (!s || !s->owner || s->movedQueued) return;
        s->movedQueued = true;
        s->owner->movedColliders_.push_back(s);
    };
    RecentOn& r = recentOn[(uint64_t(reinterpret_cast<uintptr_t>(t)) * 0x9E3779B97F4A7C15ull) >> 56];
    if (r.t != t || r.epoch != registeredEpoch) {
        auto& on = RegisteredOn();
        auto it = on.find(t);
        r.t = t;
        r.epoch = registeredEpoch;
        r.one = it != on.end() ? it->second.one : nullptr;
        r.count = it != on.end() ? it->second.count : 0;
    }
    if (r.one) {
        queue(r.one);
    } else if (r.count > 0) {
        // Several (or not known which): in their object's order.
        for (Component* comp : t->object()->components()) {
            auto* col = ComponentAs<Collider>(comp);
            queue(col ? col->state_ : nullptr);
        }
    }
    // Its colliders are queued: further moves before the sync reads them need no word (the sync
    // watches the transform again).
    t->SetWatched(WatchBit(), false);
}

void BulletWorld::WriteBackPoses() {
    for (BodyState* s : bodyOrder_) {
        if (!s->inWorld || !s->b) continue;
        // Kinematic bodies (the animated bones above all) without a move of their own are passed
        // over without a look at their Bullet body: its kind is the one the body was built as.
        if (!s->rec.dynamic && !s->moveTarget) continue;
        btRigidBody* rb = s->rb.get();
        if (s->rec.dynamic && !rb->isActive()) continue;
        s->moveTarget = false;
        s->wroteBack = true;
        const btTransform& w = rb->getCenterOfMassTransform();
        Quat r = FromBt(w.getRotation());
        Vec3 p = FromBt(w.getOrigin()) - r * s->com;
        s->tr->SetPositionAndRotation(p, r);
    }
    // After every write (a body re-parented since the order was worked out may come before its
    // parent), the bodies written are where Bullet has them. The others moved with a body above
    // them keep their news for the next sync (an animated bone under a moving body whose
    // animation holds its pose). Parts on the body's own transform are judged by the body's
    // version (SyncPoses).
    for (BodyState* s : bodyOrder_) {
        if (!s->inWorld || !s->b || !s->wroteBack) continue;
        s->wroteBack = false;
        s->poseVersion = s->tr->PoseVersion();
        for (ColliderState* c : s->otherChildren)
            if (c->c) c->poseVersion = c->tr->PoseVersion();
    }
}

void BulletWorld::FreeGraveyard() {
    deadColliders_.clear();
    deadBodies_.clear();
    deadJoints_.clear();
}

// ---- the step -----------------------------------------------------------------------------------

void BulletWorld::PlaceNow(BodyState& s) {
    s.placePending = false;
    const btTransform t(ToBt(s.placeRot), ToBt(s.placePos + s.placeRot * s.com));
    btRigidBody* rb = s.rb.get();
    s.kinSettled = false;
    if (rb->isKinematicObject()) {
        rb->setWorldTransform(t);
        rb->setInterpolationWorldTransform(t);
    } else {
        rb->setCenterOfMassTransform(t);
    }
    rb->activate(true);
    if (s.placeStepped) ReadyForStep(s, s.placeDt);
    s.placeStepped = false;
}

void BulletWorld::ReadyForStep(BodyState& b, float dt) {
    if (b.rec.queryOnly) {
        // What the simulated world's step does for its kinematic bodies: their velocity from the
        // move since the last step (worked out when asked for), and no force kept. Their velocity
        // before the step is not kept: they touch nothing. A bone that stays where it is (its move
        // of the last step nothing, its velocity not yet asked for) is left as it is.
        if (b.kinSettled && b.kinPending && b.kinDt == dt && !b.forcesMaybe) return;
        btRigidBody* rb = b.rb.get();
        b.kinSettled = false;
        if (rb->isKinematicObject() && rb->getActivationState() != ISLAND_SLEEPING) {
            b.kinFrom = rb->getInterpolationWorldTransform();
            b.kinTo = rb->getWorldTransform();
            b.kinDt = dt;
            b.kinPending = true;
            rb->setInterpolationWorldTransform(b.kinTo);
            b.kinSettled = std::memcmp(&b.kinFrom, &b.kinTo, sizeof(btTransform)) == 0;
        }
        if (b.forcesMaybe) rb->clearForces();
        b.forcesMaybe = false;
        return;
    }
    b.preVelocity = FromBt(b.rb->getLinearVelocity());
}

void BulletWorld::Step(float dt) {
    if (dt <= 0) return;
    lastDt_ = dt;
    SyncStructure();
    FreeGraveyard();
    // The bodies are awake after a move (TeleportBody wakes them), and the step refreshes the
    // bounds of every awake object before it looks for contacts: no need to do it twice.
    SyncPoses(false, dt);
    // The solver reads the bodies at either end of its joints: a bone of the query world held by
    // one takes its place now.
    if (solvedJoints_ > 0)
        for (auto& j : joints_)
            if (j->inWorld && !j->parked && j->constraint) {
                if (j->a) Place(*j->a);
                if (j->b) Place(*j->b);
            }
    dyn_->stepSimulation(dt, 0, dt);
    ++steps_;
    for (auto& j : joints_) {
        if (!j->inWorld || !j->breakable || !j->constraint || j->constraint->isEnabled()) continue;
        RemoveJoint(*j);
        if (j->j) {
            j->j->broken_ = true;
            if (World* w = j->j->object()->world()) w->Destroy(j->j);
        }
    }
    WriteBackPoses();
    CollectPairs();
}

}  // namespace eng
