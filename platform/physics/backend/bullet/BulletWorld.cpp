// The physics world on Bullet: registration of bodies, colliders and joints, structural and pose
// synchronisation, the step, contact and trigger dispatch, and queries.
#include "platform/physics/backend/bullet/BulletWorld.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace eng {

using detail::BodyState;
using detail::ColliderState;
using detail::JointState;
using detail::ObjectRec;

BodyState* ObjectRec::OwnerBody() const {
    if (body) return body;
    return collider ? collider->body : nullptr;
}

bool ColliderState::Moving() const { return body != nullptr; }

namespace {

const ObjectRec* RecOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjectRec*>(o->getUserPointer()) : nullptr;
}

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

const PhysicMaterial& DefaultMaterial() {
    static const PhysicMaterial m("Default");
    return m;
}

const PhysicMaterial& MaterialOf(const ColliderState* s) {
    if (s && s->c && s->c->material()) return *s->c->material();
    return DefaultMaterial();
}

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

// Bullet's damping is the fraction lost per second, applied as (1 - d)^dt; our drag is the
// fraction lost per second applied per step as (1 - drag * dt).
float DampingFor(float drag, float dt) {
    if (drag <= 0 || dt <= 0) return 0;
    float keep = 1.0f - drag * dt;
    if (keep <= 0) return 1;
    return Clamp01(1.0f - std::pow(keep, 1.0f / dt));
}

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

bool Visible(const ObjectRec* rec, bool triggers) {
    if (!rec || rec->empty) return false;
    if (rec->trigger && !triggers) return false;
    return true;
}

bool LayerIn(uint32_t mask, int layer) { return layer >= 0 && layer < 32 && (mask & (1u << layer)); }

}  // namespace

// ---- life --------------------------------------------------------------------------------------

BulletWorld::BulletWorld(World* world) : world_(world) {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    dyn_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                     config_.get());
    dyn_->setGravity(ToBt(gravity_));
    dyn_->setForceUpdateAllAabbs(false);
    filter_ = std::make_unique<LayerFilter>();
    dyn_->getPairCache()->setOverlapFilterCallback(filter_.get());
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
        if (b->b) {
            b->b->velocity_ = FromBt(b->rb->getLinearVelocity());
            b->b->angularVelocity_ = FromBt(b->rb->getAngularVelocity());
            b->b->state_ = nullptr;
        }
        RemoveBodyObject(*b);
    }
    for (auto& c : colliders_) {
        if (c->c) c->c->state_ = nullptr;
        RemoveColliderObject(*c);
    }
    for (auto& b : deadBodies_) RemoveBodyObject(*b);
    for (auto& c : deadColliders_) RemoveColliderObject(*c);
    if (gContactAddedCallback == &MaterialCallback) gContactAddedCallback = nullptr;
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
    s->ref = c;
    s->id = nextId_++;
    s->rec.collider = s.get();
    c->state_ = s.get();
    s->body = FindBodyFor(c);
    ColliderState* raw = s.get();
    colliders_.push_back(std::move(s));
    Queue(raw);
}

void BulletWorld::Unregister(Collider* c) {
    ColliderState* s = c ? c->state_ : nullptr;
    if (!s) return;
    SendExitsFor(s);
    if (s->body && s->childIndex >= 0) {
        RemoveJointsOf(s->body);
        RemoveBodyObject(*s->body);
        Queue(s->body);
    }
    RemoveColliderObject(*s);
    c->state_ = nullptr;
    s->c = nullptr;
    EraseValue(dirtyColliders_, s);
    s->queued = false;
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

BodyState* BulletWorld::FindBodyFor(Collider* c) const {
    for (Transform* t = c->transform(); t; t = t->parent()) {
        for (Component* comp : t->object()->components())
            if (auto* b = dynamic_cast<Body*>(comp))
                if (b->state_ && !b->IsDestroyed()) return b->state_;
    }
    return nullptr;
}

void BulletWorld::ResolveAttachments() {
    attachDirty_ = false;
    for (auto& c : colliders_) {
        if (!c->c) continue;
        BodyState* nb = FindBodyFor(c->c);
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

// ---- shapes and objects -------------------------------------------------------------------------

void BulletWorld::BuildShape(ColliderState& s) {
    Collider* c = s.c;
    Vec3 sc = c->transform()->lossyScale();
    sc = {std::fabs(sc.x), std::fabs(sc.y), std::fabs(sc.z)};
    s.shape.reset();
    s.meshData.reset();
    s.verts.clear();
    s.tris.clear();
    s.emptyShape = false;
    s.volume = 0;
    switch (c->kind()) {
        case Collider::Kind::Box: {
            Vec3 size = static_cast<BoxCollider*>(c)->size();
            Vec3 half = Vec3::Scale({std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)}, sc) * 0.5f;
            half = Vec3::Max(half, {1e-4f, 1e-4f, 1e-4f});
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            float minHalf = std::min(half.x, std::min(half.y, half.z));
            box->setMargin(std::min(0.04f, minHalf * 0.25f));
            s.shape = std::move(box);
            s.volume = 8 * half.x * half.y * half.z;
            break;
        }
        case Collider::Kind::Sphere: {
            float r = std::fabs(static_cast<SphereCollider*>(c)->radius()) * std::max(sc.x, std::max(sc.y, sc.z));
            r = std::max(r, 1e-4f);
            s.shape = std::make_unique<btSphereShape>(r);
            s.volume = 4.18879f * r * r * r;
            break;
        }
        case Collider::Kind::Capsule: {
            auto* cap = static_cast<CapsuleCollider*>(c);
            int axis = std::clamp(cap->direction(), 0, 2);
            float along = sc[axis];
            float across = std::max(sc[(axis + 1) % 3], sc[(axis + 2) % 3]);
            float r = std::max(std::fabs(cap->radius()) * across, 1e-4f);
            float h = std::max(std::fabs(cap->height()) * along, 2 * r);
            float cyl = h - 2 * r;
            if (axis == 0) s.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (axis == 2) s.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            else s.shape = std::make_unique<btCapsuleShape>(r, cyl);
            s.volume = kPi * r * r * cyl + 4.18879f * r * r * r;
            break;
        }
        case Collider::Kind::Mesh: {
            auto* mc = static_cast<MeshCollider*>(c);
            const Mesh* mesh = mc->mesh().get();
            int nv = mesh ? mesh->VertexCount() : 0;
            if (mesh) {
                for (int sub = 0; sub < mesh->SubMeshCount(); ++sub) {
                    const auto& idx = mesh->Triangles(sub);
                    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                        if (idx[i] >= uint32_t(nv) || idx[i + 1] >= uint32_t(nv) || idx[i + 2] >= uint32_t(nv))
                            continue;
                        s.tris.push_back(int(idx[i]));
                        s.tris.push_back(int(idx[i + 1]));
                        s.tris.push_back(int(idx[i + 2]));
                    }
                }
            }
            if (s.tris.empty()) {
                s.shape = std::make_unique<btEmptyShape>();
                s.emptyShape = true;
                break;
            }
            bool convex = mc->convex() || (s.body && s.body->b && !s.body->b->isKinematic() && !c->isTrigger());
            Bounds bb = mesh->bounds;
            Vec3 ext = Vec3::Scale(bb.Size(), sc);
            s.volume = ext.x * ext.y * ext.z;
            if (convex) {
                auto hull = std::make_unique<btConvexHullShape>();
                for (const Vec3& v : mesh->vertices) hull->addPoint(ToBt(Vec3::Scale(v, sc)), false);
                hull->recalcLocalAabb();
                hull->optimizeConvexHull();
                s.shape = std::move(hull);
            } else {
                s.verts.reserve(size_t(nv) * 3);
                for (const Vec3& v : mesh->vertices) {
                    Vec3 p = Vec3::Scale(v, sc);
                    s.verts.push_back(p.x);
                    s.verts.push_back(p.y);
                    s.verts.push_back(p.z);
                }
                s.meshData = std::make_unique<btTriangleIndexVertexArray>(
                    int(s.tris.size() / 3), s.tris.data(), int(3 * sizeof(int)), nv, s.verts.data(),
                    int(3 * sizeof(float)));
                s.shape = std::make_unique<btBvhTriangleMeshShape>(s.meshData.get(), true);
            }
            break;
        }
    }
}

btTransform BulletWorld::ColliderWorld(const ColliderState& s) const {
    Transform* t = s.c->transform();
    return btTransform(ToBt(t->rotation()), ToBt(t->TransformPoint(s.c->center())));
}

btTransform BulletWorld::ChildTransform(const BodyState& b, const ColliderState& c) const {
    Transform* bt = b.b->transform();
    Quat inv = Quat::Inverse(bt->rotation());
    Transform* ct = c.c->transform();
    Vec3 local = inv * (ct->TransformPoint(c.c->center()) - bt->position());
    Quat rot = inv * ct->rotation();
    return btTransform(ToBt(rot), ToBt(local - b.com));
}

void BulletWorld::RemoveColliderObject(ColliderState& s) {
    if (s.object && s.inWorld) dyn_->removeCollisionObject(s.object.get());
    s.inWorld = false;
    s.object.reset();
}

void BulletWorld::RemoveBodyObject(BodyState& s) {
    if (s.inWorld && dyn_) dyn_->removeRigidBody(s.rb.get());
    s.inWorld = false;
}

void BulletWorld::ReAddObject(btCollisionObject* o) {
    if (btRigidBody* rb = btRigidBody::upcast(o)) {
        dyn_->removeRigidBody(rb);
        dyn_->addRigidBody(rb, 1, -1);
        auto* rec = const_cast<ObjectRec*>(RecOf(rb));
        if (rec && rec->body) ApplyBodySettings(*rec->body);
    } else {
        dyn_->removeCollisionObject(o);
        dyn_->addCollisionObject(o, 1, -1);
    }
}

void BulletWorld::RebuildCollider(ColliderState& s) {
    s.dirty = false;
    Collider* c = s.c;
    if (s.body && s.body->inWorld) {
        // The body's compound still holds the old shape: take the body out before freeing it.
        RemoveJointsOf(s.body);
        RemoveBodyObject(*s.body);
    }
    if (s.body) Queue(s.body);
    RemoveColliderObject(s);
    BuildShape(s);
    s.rec.trigger = c->isTrigger();
    s.rec.layer = c->object()->layer();
    s.rec.empty = s.emptyShape;
    s.rec.dynamic = false;
    s.childIndex = -1;
    if (s.body && !c->isTrigger()) return;  // a part of the body's compound
    s.object = std::make_unique<btCollisionObject>();
    btCollisionObject* o = s.object.get();
    o->setCollisionShape(s.shape.get());
    o->setUserPointer(&s.rec);
    o->setWorldTransform(ColliderWorld(s));
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    flags |= s.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);
    const PhysicMaterial& m = MaterialOf(&s);
    o->setFriction(m.dynamicFriction);
    o->setRestitution(m.bounciness);
    // Static objects sleep (their bounds change only when we move them); triggers riding on a
    // body stay awake so that they meet static colliders too.
    o->forceActivationState(s.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    dyn_->addCollisionObject(o, 1, -1);
    s.inWorld = true;
    s.poseVersion = c->transform()->PoseVersion();
}

void BulletWorld::RebuildBody(BodyState& s) {
    s.dirty = false;
    Body* b = s.b;
    RemoveJointsOf(&s);
    RemoveBodyObject(s);
    for (auto& j : joints_)
        if (j->j && (j->j->object() == b->object() || j->j->connectedBody() == b)) {
            j->dirty = true;
            jointsDirty_ = true;
        }
    s.children.clear();
    for (auto& c : colliders_)
        if (c->c && c->body == &s && !c->c->isTrigger()) {
            c->childIndex = int(s.children.size());
            s.children.push_back(c.get());
        }
    Transform* t = b->transform();
    Vec3 pos = t->position();
    Quat rot = t->rotation();
    Quat inv = Quat::Inverse(rot);
    if (b->comSet_) {
        s.com = b->com_;
    } else {
        Vec3 sum;
        float total = 0;
        for (ColliderState* c : s.children) {
            Vec3 centre = inv * (c->c->transform()->TransformPoint(c->c->center()) - pos);
            float w = std::max(c->volume, 1e-9f);
            sum += centre * w;
            total += w;
        }
        s.com = total > 0 ? sum / total : Vec3();
    }
    s.compound = std::make_unique<btCompoundShape>(true, int(s.children.size()));
    for (ColliderState* c : s.children) {
        s.compound->addChildShape(ChildTransform(s, *c), c->shape.get());
        c->poseVersion = c->c->transform()->PoseVersion();
    }
    bool empty = s.children.empty();
    btRigidBody* rb = s.rb.get();
    rb->setCollisionShape(empty ? static_cast<btCollisionShape*>(s.emptyShape.get()) : s.compound.get());
    bool kinematic = b->isKinematic();
    float mass = kinematic ? 0.0f : std::max(b->mass(), 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (!kinematic) {
        if (empty) {
            float i = 0.1f * mass;
            inertia = {i, i, i};
        } else {
            s.compound->calculateLocalInertia(mass, inertia);
        }
    }
    rb->setMassProps(mass, inertia);
    int flags = rb->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    else flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
    rb->setCollisionFlags(flags);
    rb->setCenterOfMassTransform(btTransform(ToBt(rot), ToBt(pos + rot * s.com)));
    rb->updateInertiaTensor();
    if (kinematic) {
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    s.rec.layer = b->object()->layer();
    s.rec.dynamic = !kinematic;
    s.rec.empty = empty;
    s.rec.trigger = false;
    dyn_->addRigidBody(rb, 1, -1);
    s.inWorld = true;
    ApplyBodySettings(s);
    rb->activate(true);
    s.poseVersion = t->PoseVersion();
    s.childPoses = false;
    s.teleported = false;
}

void BulletWorld::ApplyBodySettings(BodyState& s) {
    Body* b = s.b;
    btRigidBody* rb = s.rb.get();
    if (!b) return;
    if (b->useGravity()) {
        rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb->setGravity(ToBt(gravity_));
    } else {
        rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb->setGravity(btVector3(0, 0, 0));
    }
    float dt = Time::FixedStep() > 0 ? Time::FixedStep() : lastDt_;
    rb->setDamping(DampingFor(b->drag(), dt), DampingFor(b->angularDrag(), dt));
    uint32_t c = b->constraints();
    rb->setAngularFactor(btVector3(c & Body::kFreezeRotationX ? 0.0f : 1.0f, c & Body::kFreezeRotationY ? 0.0f : 1.0f,
                                   c & Body::kFreezeRotationZ ? 0.0f : 1.0f));
    rb->setSleepingThresholds(0.1f, 0.1f);
    if (b->isKinematic() || b->neverSleep()) {
        rb->forceActivationState(DISABLE_DEACTIVATION);
    } else if (rb->getActivationState() == DISABLE_DEACTIVATION) {
        rb->forceActivationState(ACTIVE_TAG);
        rb->setDeactivationTime(0);
    }
}

void BulletWorld::UpdateChildPoses(BodyState& s) {
    s.childPoses = false;
    if (!s.compound || s.children.empty()) return;
    for (size_t i = 0; i < s.children.size(); ++i) {
        ColliderState* c = s.children[i];
        if (!c->c) continue;
        s.compound->updateChildTransform(int(i), ChildTransform(s, *c), false);
        c->poseVersion = c->c->transform()->PoseVersion();
    }
    s.compound->recalculateLocalAabb();
    if (s.inWorld) dyn_->updateSingleAabb(s.rb.get());
}

void BulletWorld::TeleportBody(BodyState& s, const Vec3& pos, const Quat& rot) {
    btTransform t(ToBt(rot), ToBt(pos + rot * s.com));
    btRigidBody* rb = s.rb.get();
    if (rb->isKinematicObject()) {
        rb->setWorldTransform(t);
        rb->setInterpolationWorldTransform(t);
    } else {
        rb->setCenterOfMassTransform(t);
    }
    rb->activate(true);
    if (s.inWorld) dyn_->updateSingleAabb(rb);
}

void BulletWorld::ApplyKinematicTarget(BodyState& s) {
    btTransform t(ToBt(s.targetRot), ToBt(s.targetPos + s.targetRot * s.com));
    s.rb->setWorldTransform(t);
    s.rb->activate(true);
}

// ---- joints -------------------------------------------------------------------------------------

void BulletWorld::RemoveJoint(JointState& s) {
    if (s.constraint && s.inWorld && dyn_) dyn_->removeConstraint(s.constraint.get());
    s.inWorld = false;
    s.constraint.reset();
}

void BulletWorld::RemoveJointsOf(BodyState* b) {
    for (auto& j : joints_)
        if (j->inWorld && (j->a == b || j->b == b)) {
            RemoveJoint(*j);
            j->dirty = true;
            jointsDirty_ = true;
        }
}

void BulletWorld::RebuildJoint(JointState& s) {
    RemoveJoint(s);
    s.dirty = false;
    Joint* j = s.j;
    if (!j || j->broken_) return;
    Body* ba = j->object()->GetComponent<Body>();
    BodyState* a = ba ? ba->state_ : nullptr;
    Body* bb = j->connectedBody();
    BodyState* b = bb ? bb->state_ : nullptr;
    s.a = a;
    s.b = b;
    if (!a || !a->inWorld || (bb && (!b || !b->inWorld)) || a == b) return;
    Transform* t = j->transform();
    btVector3 pW = ToBt(t->TransformPoint(j->anchor()));
    Vec3 axisW = t->TransformDirection(j->axis()).Normalized();
    if (axisW.SqrMagnitude() < 1e-8f) axisW = Vec3::Right();
    btTransform wa = a->rb->getCenterOfMassTransform();
    btTransform wb = b ? b->rb->getCenterOfMassTransform() : btTransform::getIdentity();
    std::unique_ptr<btTypedConstraint> c;
    if (auto* h = dynamic_cast<HingeJoint*>(j)) {
        btVector3 pivotA = wa.inverse() * pW;
        btVector3 axisA = wa.getBasis().transpose() * ToBt(axisW);
        std::unique_ptr<btHingeConstraint> hc;
        if (b) {
            btVector3 pivotB = wb.inverse() * pW;
            btVector3 axisB = wb.getBasis().transpose() * ToBt(axisW);
            hc = std::make_unique<btHingeConstraint>(*a->rb, *b->rb, pivotA, pivotB, axisA, axisB);
        } else {
            hc = std::make_unique<btHingeConstraint>(*a->rb, pivotA, axisA);
        }
        if (h->useLimits()) hc->setLimit(h->minAngle() * kDeg2Rad, h->maxAngle() * kDeg2Rad);
        c = std::move(hc);
    } else if (auto* ct = dynamic_cast<ConeTwistJoint*>(j)) {
        Vec3 x = axisW;
        Vec3 sw = t->TransformDirection(ct->swingAxis());
        Vec3 y = sw - x * Vec3::Dot(sw, x);
        if (y.SqrMagnitude() < 1e-8f) {
            y = Vec3::Cross(x, std::fabs(x.y) < 0.9f ? Vec3::Up() : Vec3::Right());
        }
        y.Normalize();
        Vec3 z = Vec3::Cross(x, y);
        btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
        btTransform frameW(basis, pW);
        btTransform fa = wa.inverse() * frameW;
        std::unique_ptr<btConeTwistConstraint> cc;
        if (b) cc = std::make_unique<btConeTwistConstraint>(*a->rb, *b->rb, fa, wb.inverse() * frameW);
        else cc = std::make_unique<btConeTwistConstraint>(*a->rb, fa);
        cc->setLimit(ct->swing1() * kDeg2Rad, ct->swing2() * kDeg2Rad, ct->twist() * kDeg2Rad);
        c = std::move(cc);
    } else {
        return;
    }
    if (std::isfinite(j->breakForce())) c->setBreakingImpulseThreshold(j->breakForce() * lastDt_);
    dyn_->addConstraint(c.get(), true);
    s.constraint = std::move(c);
    s.inWorld = true;
}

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

void BulletWorld::SyncPoses() {
    for (auto& bp : bodies_) {
        BodyState& s = *bp;
        if (!s.inWorld) continue;
        Transform* t = s.b->transform();
        if (t->PoseVersion() != s.poseVersion) {
            s.poseVersion = t->PoseVersion();
            TeleportBody(s, t->position(), t->rotation());
        }
        for (ColliderState* c : s.children)
            if (c->c && c->c->transform()->PoseVersion() != c->poseVersion) s.childPoses = true;
        if (s.childPoses) UpdateChildPoses(s);
        if (s.moveTarget) ApplyKinematicTarget(s);
    }
    for (auto& cp : colliders_) {
        ColliderState& c = *cp;
        if (!c.inWorld || !c.object) continue;
        uint32_t v = c.c->transform()->PoseVersion();
        if (v == c.poseVersion) continue;
        c.poseVersion = v;
        c.object->setWorldTransform(ColliderWorld(c));
        dyn_->updateSingleAabb(c.object.get());
    }
}

void BulletWorld::WriteBackPoses() {
    for (BodyState* s : bodyOrder_) {
        if (!s->inWorld || !s->b) continue;
        btRigidBody* rb = s->rb.get();
        bool kinematic = rb->isKinematicObject();
        if (kinematic ? !s->moveTarget : !rb->isActive()) continue;
        s->moveTarget = false;
        const btTransform& w = rb->getCenterOfMassTransform();
        Quat r = FromBt(w.getRotation());
        Vec3 p = FromBt(w.getOrigin()) - r * s->com;
        s->b->transform()->SetPositionAndRotation(p, r);
    }
    for (BodyState* s : bodyOrder_) {
        if (!s->inWorld || !s->b) continue;
        s->poseVersion = s->b->transform()->PoseVersion();
        for (ColliderState* c : s->children)
            if (c->c) c->poseVersion = c->c->transform()->PoseVersion();
    }
}

void BulletWorld::FreeGraveyard() {
    if (dispatching_) return;
    deadColliders_.clear();
    deadBodies_.clear();
    deadJoints_.clear();
}

void BulletWorld::SetGravity(const Vec3& g) {
    gravity_ = g;
    dyn_->setGravity(ToBt(g));
    for (auto& b : bodies_)
        if (b->b && b->b->useGravity()) b->rb->setGravity(ToBt(g));
}

// ---- the step -----------------------------------------------------------------------------------

void BulletWorld::Step(float dt) {
    if (dt <= 0) return;
    lastDt_ = dt;
    SyncStructure();
    FreeGraveyard();
    SyncPoses();
    for (auto& b : bodies_) b->preVelocity = b->inWorld ? FromBt(b->rb->getLinearVelocity()) : Vec3();
    dyn_->stepSimulation(dt, 0, dt);
    ++steps_;
    for (auto& j : joints_) {
        if (!j->inWorld || !j->constraint || j->constraint->isEnabled()) continue;
        RemoveJoint(*j);
        if (j->j) {
            j->j->broken_ = true;
            if (World* w = j->j->object()->world()) w->Destroy(j->j);
        }
    }
    WriteBackPoses();
    CollectPairs();
    Dispatch();
}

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

// ---- world listener -----------------------------------------------------------------------------

void BulletWorld::OnLayerChanged(SceneObject* o) {
    for (Component* comp : o->components()) {
        if (auto* c = dynamic_cast<Collider*>(comp)) {
            ColliderState* s = c->state_;
            if (!s) continue;
            s->rec.layer = o->layer();
            if (s->inWorld && s->object) ReAddObject(s->object.get());
        } else if (auto* b = dynamic_cast<Body*>(comp)) {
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
        if (auto* c = dynamic_cast<Collider*>(comp)) Unregister(c);
        else if (auto* b = dynamic_cast<Body*>(comp)) Unregister(b);
        else if (auto* j = dynamic_cast<Joint*>(comp)) Unregister(j);
    }
}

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
        return Visible(RecOf(static_cast<btCollisionObject*>(proxy->m_clientObject)), triggers);
    }
    bool Fill(RaycastHit& h, btCollisionWorld::LocalRayResult& r, bool normalInWorld) const {
        const ObjectRec* rec = RecOf(r.m_collisionObject);
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderState* cs = BulletWorld::Resolve(rec, index);
        if (!cs || !cs->c) return false;
        int layer = cs->c->object()->layer();
        if (!LayerIn(mask, layer)) return false;
        if (cs->c->isTrigger() && !triggers) return false;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.length2() > 0) n.normalize();
        h.distance = r.m_hitFraction * length;
        h.point = BulletWorld::FromBt(from.lerp(to, r.m_hitFraction));
        h.normal = BulletWorld::FromBt(n);
        h.collider = cs->c;
        h.body = cs->body ? cs->body->b : nullptr;
        h.layer = layer;
        h.isTrigger = cs->c->isTrigger();
        h.material = cs->c->material().get();
        h.triangleIndex = (rec->collider && cs->c->kind() == Collider::Kind::Mesh) ? index : -1;
        return true;
    }
};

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
        if (cp.getDistance() > 0) return 0;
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

constexpr float kMaxRay = 100000.0f;

}  // namespace

bool BulletWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t mask, bool triggers) {
    SyncStructure();
    float len = std::min(maxDistance, kMaxRay);
    if (!(len > 0) || ray.direction.SqrMagnitude() < 0.5f) return false;
    btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + ray.direction * len);
    NearestRay cb(mask, triggers, from, to, len);
    detail::RayTest(*dyn_, from, to, cb);
    if (!cb.found) return false;
    hit = cb.hit;
    return true;
}

int BulletWorld::RaycastAll(const Ray& ray, std::span<RaycastHit> hits, float maxDistance, uint32_t mask,
                            bool triggers) {
    SyncStructure();
    float len = std::min(maxDistance, kMaxRay);
    if (!(len > 0) || hits.empty() || ray.direction.SqrMagnitude() < 0.5f) return 0;
    btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + ray.direction * len);
    AllRay cb(mask, triggers, from, to, len, hits);
    detail::RayTest(*dyn_, from, to, cb);
    return cb.n;
}

int BulletWorld::OverlapSphere(const Vec3& c, float r, std::span<Collider*> out, uint32_t mask, bool triggers) {
    SyncStructure();
    if (!(r > 0) || out.empty()) return 0;
    btSphereShape sphere(r);
    btCollisionObject q;
    q.setCollisionShape(&sphere);
    q.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(c)));
    Overlap cb;
    cb.query = &q;
    cb.mask = mask;
    cb.triggers = triggers;
    cb.out = out;
    dyn_->contactTest(&q, cb);
    return cb.n;
}

}  // namespace eng
