// The physics world on Bullet: its life, registration of bodies, colliders and joints, gravity
// and the world's own notifications (layers, freed objects).
#include "platform/physics/backend/bullet/BulletWorld.h"

#include <LinearMath/btTransformUtil.h>

#include <algorithm>

#include "platform/core/Layers.h"

namespace eng {

using detail::BodyState;
using detail::ColliderState;
using detail::JointState;
using detail::ObjectRec;
using detail::MaterialOf;
using detail::RecOf;

namespace {

// Which pairs of collision objects meet at all: layers that collide, never two parts of one
// body, and at least one dynamic body (or, for triggers, one side that moves with a body).
struct LayerFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const ObjectRec* r0 = RecOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        const ObjectRec* r1 = RecOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!r0 || !r1 || r0->empty || r1->empty) return false;
        BodyState* b0 = r0->OwnerBody();
        BodyState* b1 = r1->OwnerBody();
        if (b0 && b0 == b1) return false;
        if (!Layers::Collides(r0->layer, r1->layer)) return false;
        if (r0->trigger || r1->trigger) return b0 || b1;
        return r0->dynamic || r1->dynamic;
    }
};

bool MaterialCallback(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                      const btCollisionObjectWrapper* w1, int, int i1) {
    const ColliderState* c0 = BulletWorld::Resolve(RecOf(w0->getCollisionObject()), i0);
    const ColliderState* c1 = BulletWorld::Resolve(RecOf(w1->getCollisionObject()), i1);
    const PhysicMaterial& m0 = MaterialOf(c0);
    const PhysicMaterial& m1 = MaterialOf(c1);
    cp.m_combinedFriction = PhysicMaterial::Combine(m0.dynamicFriction, m0.frictionCombine, m1.dynamicFriction,
                                                    m1.frictionCombine);
    cp.m_combinedRestitution =
        PhysicMaterial::Combine(m0.bounciness, m0.bounceCombine, m1.bounciness, m1.bounceCombine);
    return true;
}

// The simulated world. Before each step Bullet saves the pose of every awake kinematic body (for
// its velocity over the step) by walking every collision object, the city's ten thousand still
// colliders among them; this world walks only the rigid bodies it holds, with the same test for
// each (the saves are independent of one another, so their order does not matter).
class StepWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void addRigidBody(btRigidBody* body) override {
        btDiscreteDynamicsWorld::addRigidBody(body);
        Held(body);
    }
    void addRigidBody(btRigidBody* body, int group, int mask) override {
        btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
        Held(body);
    }
    void removeRigidBody(btRigidBody* body) override {
        btDiscreteDynamicsWorld::removeRigidBody(body);
        auto it = std::find(rigid_.begin(), rigid_.end(), body);
        if (it != rigid_.end()) {
            *it = rigid_.back();
            rigid_.pop_back();
        }
    }
    // Bullet's pass over the awake objects before it looks for contacts, leaving those whose box
    // the pose sync set for this step from the pose they still have (triggers riding on bodies):
    // setting the same box again would change nothing but its place in the broadphase's list of
    // recently moved boxes, from which only boxes left unmoved for two steps are taken.
    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); i++) {
            btCollisionObject* o = m_collisionObjects[i];
            if (!m_forceUpdateAllAabbs && !o->isActive()) continue;
            if (o->getUserIndex2() == detail::kBoxSetForStep) {
                o->setUserIndex2(-1);
                if (o->getUserIndex3() == o->getUpdateRevisionInternal()) continue;
            }
            updateSingleAabb(o);
        }
    }
    void saveKinematicState(btScalar timeStep) override {
        for (btRigidBody* body : rigid_)
            if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
                body->saveKinematicState(timeStep);
    }

private:
    // Bullet leaves a body without a shape out of the world.
    void Held(btRigidBody* body) {
        if (body->getCollisionShape() && body->getWorldArrayIndex() >= 0 &&
            std::find(rigid_.begin(), rigid_.end(), body) == rigid_.end())
            rigid_.push_back(body);
    }
    std::vector<btRigidBody*> rigid_;
};

uint32_t LayerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

template <class T>
void EraseValue(std::vector<T*>& v, T* p) {
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

template <class T>
std::unique_ptr<T> Take(std::vector<std::unique_ptr<T>>& v, T* p) {
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->get() == p) {
            std::unique_ptr<T> out = std::move(*it);
            v.erase(it);
            return out;
        }
    return nullptr;
}

}  // namespace

namespace detail {
namespace {

// The simulated world's broadphase. A box that leaves its fattened box in the tree is looked for
// new pairs at once, against the resting set and then the moving one; Bullet walks each tree
// against the leaf as a pair of trees. This walk meets the same leaves in the same order (depth
// first, the second child before the first) and pairs them the same way, with the leaf's box
// held at hand.
class StepBroadphase final : public btDbvtBroadphase {
public:
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override {
        // With the search deferred, Bullet's update marks a clean-up exactly when it would search.
        const bool cleanup = m_needcleanup;
        m_needcleanup = false;
        m_deferedcollide = true;
        btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
        m_deferedcollide = false;
        if (m_needcleanup) {
            const btDbvtNode* leaf = static_cast<btDbvtProxy*>(proxy)->leaf;
            PairWith(m_sets[1].m_root, leaf);
            PairWith(m_sets[0].m_root, leaf);
        }
        m_needcleanup = m_needcleanup || cleanup;
    }

private:
    void PairWith(const btDbvtNode* root, const btDbvtNode* leaf) {
        if (!root) return;
        const btDbvtVolume box = leaf->volume;
        btDbvtProxy* const moved = static_cast<btDbvtProxy*>(leaf->data);
        stack_.clear();
        stack_.push_back(root);
        while (!stack_.empty()) {
            const btDbvtNode* n = stack_.back();
            stack_.pop_back();
            if (n == leaf || !Intersect(n->volume, box)) continue;
            if (n->isinternal()) {
                stack_.push_back(n->childs[0]);
                stack_.push_back(n->childs[1]);
            } else {
                m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(n->data), moved);
                ++m_newpairs;
            }
        }
    }
    std::vector<const btDbvtNode*> stack_;
};

}  // namespace

std::unique_ptr<btDbvtBroadphase> MakeStepBroadphase() { return std::make_unique<StepBroadphase>(); }

}  // namespace detail

BodyState* ObjectRec::OwnerBody() const {
    if (body) return body;
    return collider ? collider->body : nullptr;
}

bool ColliderState::Moving() const { return body != nullptr; }

// ---- life --------------------------------------------------------------------------------------

BulletWorld::BulletWorld(World* world, ContactTracker* contacts) : world_(world), contacts_(contacts) {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = detail::MakeStepBroadphase();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    dyn_ = std::make_unique<StepWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    dyn_->setGravity(ToBt(gravity_));
    dyn_->setForceUpdateAllAabbs(false);
    filter_ = std::make_unique<LayerFilter>();
    dyn_->getPairCache()->setOverlapFilterCallback(filter_.get());
    queryBroadphase_ = std::make_unique<btDbvtBroadphase>();
    queryBroadphase_->m_deferedcollide = true;  // a move never walks the trees for pairs
    query_ = std::make_unique<btCollisionWorld>(dispatcher_.get(), queryBroadphase_.get(), config_.get());
    query_->setForceUpdateAllAabbs(false);
    gContactAddedCallback = &MaterialCallback;
    layersVersion_ = Layers::Version();
    if (world_) {
        world_->AddListener(this);
        for (Body* b : world_->FindObjectsOfType<Body>()) Register(b);
        for (Collider* c : world_->FindObjectsOfType<Collider>()) Register(c);
        for (Joint* j : world_->FindObjectsOfType<Joint>()) Register(j);
    }
}

BulletWorld::~BulletWorld() {
    if (world_) world_->RemoveListener(this);
    for (auto& j : joints_) {
        RemoveJoint(*j);
        if (j->j) j->j->state_ = nullptr;
    }
    for (auto& b : bodies_) {
        FlushKinematic(*b);
        if (b->b) {
            b->b->velocity_ = FromBt(b->rb->getLinearVelocity());
            b->b->angularVelocity_ = FromBt(b->rb->getAngularVelocity());
            b->b->state_ = nullptr;
        }
        RemoveBodyObject(*b);
    }
    for (auto& c : colliders_) {
        if (c->c) {
            c->c->state_ = nullptr;
            NoteRegistered(c.get(), false);
        }
        RemoveColliderObject(*c);
    }
    for (auto& b : deadBodies_) RemoveBodyObject(*b);
    for (auto& c : deadColliders_) RemoveColliderObject(*c);
    if (gContactAddedCallback == &MaterialCallback) gContactAddedCallback = nullptr;
    query_.reset();
    dyn_.reset();
    joints_.clear();
    deadJoints_.clear();
    bodies_.clear();
    deadBodies_.clear();
    colliders_.clear();
    deadColliders_.clear();
}

// ---- registration -------------------------------------------------------------------------------

void BulletWorld::Register(Body* b) {
    if (!b || b->state_) return;
    auto s = std::make_unique<BodyState>();
    s->b = b;
    s->tr = b->transform();
    s->ref = b;
    s->id = nextId_++;
    s->rec.body = s.get();
    s->emptyShape = std::make_unique<btEmptyShape>();
    btRigidBody::btRigidBodyConstructionInfo ci(std::max(b->mass_, 1e-4f), nullptr, s->emptyShape.get());
    s->rb = std::make_unique<btRigidBody>(ci);
    s->rb->setUserPointer(&s->rec);
    s->rb->setLinearVelocity(ToBt(b->velocity_));
    s->rb->setAngularVelocity(ToBt(b->angularVelocity_));
    b->state_ = s.get();
    BodyState* raw = s.get();
    bodies_.push_back(std::move(s));
    Queue(raw);
    attachDirty_ = true;
    orderDirty_ = true;
}

void BulletWorld::Unregister(Body* b) {
    BodyState* s = b ? b->state_ : nullptr;
    if (!s) return;
    FlushKinematic(*s);
    b->velocity_ = FromBt(s->rb->getLinearVelocity());
    b->angularVelocity_ = FromBt(s->rb->getAngularVelocity());
    RemoveJointsOf(s);
    RemoveBodyObject(*s);
    for (auto& c : colliders_)
        if (c->body == s) {
            c->body = nullptr;
            c->childIndex = -1;
            Queue(c.get());
        }
    for (auto& j : joints_)
        if (j->a == s || j->b == s) {
            j->a = j->b = nullptr;
            j->dirty = true;
            jointsDirty_ = true;
        }
    b->state_ = nullptr;
    s->b = nullptr;
    EraseValue(dirtyBodies_, s);
    EraseValue(bodyOrder_, s);
    s->queued = false;
    attachDirty_ = true;
    orderDirty_ = true;
    if (auto dead = Take(bodies_, s)) deadBodies_.push_back(std::move(dead));
}

void BulletWorld::Register(Collider* c) {
    if (!c || c->state_) return;
    auto s = std::make_unique<ColliderState>();
    s->c = c;
    s->tr = c->transform();
    s->ref = c;
    s->id = nextId_++;
    s->rec.collider = s.get();
    s->owner = this;
    c->state_ = s.get();
    s->body = FindBodyFor(c);
    NoteRegistered(s.get(), true);
    ColliderState* raw = s.get();
    colliders_.push_back(std::move(s));
    Queue(raw);
}

void BulletWorld::Unregister(Collider* c) {
    ColliderState* s = c ? c->state_ : nullptr;
    if (!s) return;
    if (contacts_) contacts_->Forget(c, *this);
    if (s->body && s->childIndex >= 0) {
        RemoveJointsOf(s->body);
        RemoveBodyObject(*s->body);
        Queue(s->body);
    }
    RemoveColliderObject(*s);
    NoteRegistered(s, false);
    c->state_ = nullptr;
    s->c = nullptr;
    EraseValue(dirtyColliders_, s);
    s->queued = false;
    if (s->movedQueued) EraseValue(movedColliders_, s);
    s->movedQueued = false;
    if (auto dead = Take(colliders_, s)) deadColliders_.push_back(std::move(dead));
}

void BulletWorld::Register(Joint* j) {
    if (!j || j->state_) return;
    auto s = std::make_unique<JointState>();
    s->j = j;
    s->ref = j;
    j->state_ = s.get();
    joints_.push_back(std::move(s));
    jointsDirty_ = true;
}

void BulletWorld::Unregister(Joint* j) {
    JointState* s = j ? j->state_ : nullptr;
    if (!s) return;
    RemoveJoint(*s);
    j->state_ = nullptr;
    s->j = nullptr;
    if (auto dead = Take(joints_, s)) deadJoints_.push_back(std::move(dead));
}

void BulletWorld::MarkDirty(Body* b) {
    if (!b || !b->state_) return;
    Queue(b->state_);
    // Mesh parts switch between triangles and hull with the body's kind.
    for (auto& c : colliders_)
        if (c->c && c->body == b->state_ && c->c->kind() == Collider::Kind::Mesh) Queue(c.get());
}

void BulletWorld::MarkDirty(Collider* c) {
    if (c && c->state_) Queue(c->state_);
}

void BulletWorld::MarkDirty(Joint* j) {
    if (j && j->state_) {
        j->state_->dirty = true;
        jointsDirty_ = true;
    }
}

void BulletWorld::Queue(ColliderState* s) {
    s->dirty = true;
    if (s->queued) return;
    s->queued = true;
    dirtyColliders_.push_back(s);
}

void BulletWorld::Queue(BodyState* s) {
    s->dirty = true;
    if (s->queued) return;
    s->queued = true;
    dirtyBodies_.push_back(s);
}

BodyState* BulletWorld::FindBodyFor(Collider* c, const std::unordered_set<const Transform*>* withBody) const {
    for (Transform* t = c->transform(); t; t = t->parent()) {
        if (withBody && !withBody->count(t)) continue;
        for (Component* comp : t->object()->components())
            if (auto* b = ComponentAs<Body>(comp))
                if (b->state_ && !b->IsDestroyed()) return b->state_;
    }
    return nullptr;
}

void BulletWorld::ResolveAttachments() {
    attachDirty_ = false;
    // Every collider's parents are walked (a collider may have been moved under a body or away
    // from one since): among ~10,000 still colliders, only the transforms with a body need their
    // components looked at.
    std::unordered_set<const Transform*> withBody;
    withBody.reserve(bodies_.size());
    for (auto& b : bodies_)
        if (b->b) withBody.insert(b->tr);
    for (auto& c : colliders_) {
        if (!c->c) continue;
        BodyState* nb = FindBodyFor(c->c, &withBody);
        if (nb == c->body) continue;
        if (c->body) {
            RemoveJointsOf(c->body);
            RemoveBodyObject(*c->body);
            Queue(c->body);
        }
        c->body = nb;
        c->childIndex = -1;
        if (nb) Queue(nb);
        Queue(c.get());
    }
}

ColliderState* BulletWorld::Resolve(const ObjectRec* rec, int index) {
    if (!rec) return nullptr;
    if (rec->collider) return rec->collider->c ? rec->collider : nullptr;
    if (rec->body) {
        const auto& ch = rec->body->children;
        if (ch.empty()) return nullptr;
        ColliderState* s = ch[(index >= 0 && index < int(ch.size())) ? size_t(index) : 0];
        return s->c ? s : nullptr;
    }
    return nullptr;
}

void BulletWorld::SetGravity(const Vec3& g) {
    gravity_ = g;
    dyn_->setGravity(ToBt(g));
    for (auto& b : bodies_)
        if (b->b && b->b->useGravity()) b->rb->setGravity(ToBt(g));
}


// ---- the query world ----------------------------------------------------------------------------

void BulletWorld::NoteLayer(int layer) {
    const uint32_t bit = LayerBit(layer);
    if (seenLayers_ & bit) return;
    seenLayers_ |= bit;
    RefreshQueryLayers();
}

void BulletWorld::RefreshQueryLayers() {
    queryLayersVersion_ = Layers::Version();
    uint32_t q = 0;
    for (int a = 0; a < Layers::kCount; ++a) {
        bool meets = false;
        for (int b = 0; b < Layers::kCount && !meets; ++b)
            if ((seenLayers_ & LayerBit(b)) && Layers::Collides(a, b)) meets = true;
        if (!meets) q |= LayerBit(a);
    }
    const uint32_t lost = queryLayers_ & ~q;
    queryLayers_ = q;
    if (!lost) return;
    // Objects whose layer now meets one in use go back to the simulated world.
    for (auto& c : colliders_)
        if (c->inWorld && c->object && c->rec.queryOnly && (lost & LayerBit(c->rec.layer))) ReAddObject(c->object.get());
    for (auto& b : bodies_)
        if (b->inWorld && b->rec.queryOnly && (lost & LayerBit(b->rec.layer))) ReAddObject(b->rb.get());
}

bool BulletWorld::QueryOnly(const ObjectRec& rec) {
    if (rec.dynamic || rec.trigger) return false;
    NoteLayer(rec.layer);
    if (queryLayersVersion_ != Layers::Version()) RefreshQueryLayers();
    return (queryLayers_ & LayerBit(rec.layer)) != 0;
}

void BulletWorld::AddObject(btCollisionObject* o, ObjectRec& rec) {
    NoteLayer(rec.layer);  // every object's layer is in use, whichever world it goes to
    rec.queryOnly = QueryOnly(rec);
    btRigidBody* rb = btRigidBody::upcast(o);
    if (rec.body) {
        // Forces reach simulated bodies only: those left from before it was animated are cleared
        // before its next step in the query world.
        rec.body->forcesMaybe = true;
        rec.body->kinSettled = false;
    }
    if (rec.queryOnly) {
        queryColliderLayers_ |= LayerBit(rec.layer);
        if (rec.body)
            for (const ColliderState* c : rec.body->children)
                if (c->c) queryColliderLayers_ |= LayerBit(c->c->object()->layer());
        query_->addCollisionObject(o, 1, -1);
    } else if (rb) {
        dyn_->addRigidBody(rb, 1, -1);
    } else {
        dyn_->addCollisionObject(o, 1, -1);
    }
}

void BulletWorld::RemoveObject(btCollisionObject* o, ObjectRec& rec) {
    if (rec.queryOnly && rec.body) FlushKinematic(*rec.body);
    if (rec.queryOnly) {
        query_->removeCollisionObject(o);
        queryColliderLayersStale_ = true;
    }
    else if (btRigidBody* rb = btRigidBody::upcast(o)) dyn_->removeRigidBody(rb);
    else dyn_->removeCollisionObject(o);
    rec.queryOnly = false;
}

void BulletWorld::UpdateSingleAabb(btCollisionObject* o) {
    const ObjectRec* rec = RecOf(o);
    if (rec && rec->queryOnly) query_->updateSingleAabb(o);
    else dyn_->updateSingleAabb(o);
}

void BulletWorld::RayTestAll(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb,
                             uint32_t layers) {
    detail::RayTest(*dyn_, from, to, cb);
    RayTestQueryWorld(from, to, cb, layers);
}

void BulletWorld::RayTestQueryWorld(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb,
                                    uint32_t layers) {
    if (query_->getNumCollisionObjects() > 0 && cb.m_closestHitFraction > 0 && (layers & QueryColliderLayers())) {
        RefreshQueryBounds();
        detail::RayTest(*query_, from, to, cb);
    }
}

uint32_t BulletWorld::QueryColliderLayers() {
    if (!queryColliderLayersStale_) return queryColliderLayers_;
    queryColliderLayersStale_ = false;
    uint32_t layers = 0;
    const btCollisionObjectArray& objects = query_->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        const ObjectRec* rec = RecOf(objects[i]);
        if (!rec) continue;
        layers |= LayerBit(rec->layer);
        if (rec->collider && rec->collider->c) layers |= LayerBit(rec->collider->c->object()->layer());
        if (rec->body)
            for (const ColliderState* c : rec->body->children)
                if (c->c) layers |= LayerBit(c->c->object()->layer());
    }
    queryColliderLayers_ = layers;
    return layers;
}

void BulletWorld::StaleBounds(BodyState& s) {
    s.boundsStale = true;
    queryBoundsStale_ = true;
}

void BulletWorld::RefreshQueryBounds() {
    if (!queryBoundsStale_) return;
    queryBoundsStale_ = false;
    for (auto& b : bodies_)
        if (b->boundsStale) {
            b->boundsStale = false;
            Place(*b);
            if (b->inWorld && b->rec.queryOnly) query_->updateSingleAabb(b->rb.get());
        }
}

void BulletWorld::FlushKinematic(BodyState& s) {
    Place(s);
    if (!s.kinPending) return;
    s.kinPending = false;
    btRigidBody* rb = s.rb.get();
    btVector3 lin, ang;
    btTransformUtil::calculateVelocity(s.kinFrom, s.kinTo, s.kinDt, lin, ang);
    rb->setLinearVelocity(lin);
    rb->setAngularVelocity(ang);
    rb->setInterpolationLinearVelocity(lin);
    rb->setInterpolationAngularVelocity(ang);
}

// ---- world listener -----------------------------------------------------------------------------

void BulletWorld::OnLayerChanged(SceneObject* o) {
    for (Component* comp : o->components()) {
        if (auto* c = ComponentAs<Collider>(comp)) {
            ColliderState* s = c->state_;
            if (!s) continue;
            // A part of a body's compound keeps its body where it is: the query world may now
            // hold a collider on this layer.
            queryColliderLayersStale_ = true;
            s->rec.layer = o->layer();
            if (s->inWorld && s->object) ReAddObject(s->object.get());
        } else if (auto* b = ComponentAs<Body>(comp)) {
            BodyState* s = b->state_;
            if (!s) continue;
            s->rec.layer = o->layer();
            if (s->inWorld) ReAddObject(s->rb.get());
        }
    }
}

void BulletWorld::OnObjectFreed(SceneObject* o) {
    // Normally every piece has left already (OnDisable); make sure nothing of o stays behind.
    for (Component* comp : o->components()) {
        if (auto* c = ComponentAs<Collider>(comp)) Unregister(c);
        else if (auto* b = ComponentAs<Body>(comp)) Unregister(b);
        else if (auto* j = ComponentAs<Joint>(comp)) Unregister(j);
    }
}

std::unique_ptr<Simulation> MakeSimulation(World* world, ContactTracker& contacts) {
    return std::make_unique<BulletWorld>(world, &contacts);
}

}  // namespace eng
