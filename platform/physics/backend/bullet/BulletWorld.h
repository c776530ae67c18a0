#pragma once
#ifndef QV_BACKEND_ACCESS
#error "A backend header of the platform layer: include the facility's header instead"
#endif
// The Bullet side of the physics layer. Only the physics layer includes this header.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/ComponentAs.h"
#include "platform/core/World.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ContactTracker.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/backend/Simulation.h"

namespace eng {

class BulletWorld;

namespace detail {

// Ray queries against convex shapes use the GJK caster: the default approximate one misses a large
// flat box's face by centimetres, which a wheel on the ground feels as a bump every few steps.
inline constexpr unsigned kRayTestFlags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;

// Every ray query of the physics layer: the world's ray test with boxes met exactly, to the face
// and its true normal whatever their size and however near an edge.
void RayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb);

// What a group of rays may meet in a world: every leaf of its broadphase whose box meets the box
// lo..hi, in the order RayTest's walk meets leaves. False when the world's broadphase is not one
// this can search (then cast each ray with RayTest).
bool GatherRayCandidates(btCollisionWorld& world, const btVector3& lo, const btVector3& hi,
                         std::vector<const btDbvtNode*>& out);
// RayTest over gathered candidates only: the same hits in the same order as RayTest for a ray
// that lies inside the gathered box. A short ray meets a triangle mesh through the mesh's cells
// (MeshRayCells) instead of a walk of its whole tree.
void RayTestCandidates(std::span<const btDbvtNode* const> candidates, const btVector3& from, const btVector3& to,
                       btCollisionWorld::RayResultCallback& cb);

// The simulated world's broadphase: Bullet's tree broadphase with a search of its own for the new
// pairs of a box that left its fattened box (the same pairs, found in the same order).
std::unique_ptr<btDbvtBroadphase> MakeStepBroadphase();

struct BodyState;
struct ColliderState;
struct JointState;

// A triangle mesh's tree cut into cells for short rays: for each cell a ray has been met in, the
// leaves whose boxes meet the cell's box, in the tree's order. The tree never changes while the
// shape stands, nor with the collider's pose (cells are in the mesh's own frame).
struct MeshRayCells {
    bool usable = false;  // a quantized tree over one part of float vertices and int indices
    const unsigned char* vertices = nullptr;
    int vertexStride = 0;
    const unsigned char* indices = nullptr;
    int indexStride = 0;
    unsigned short cell[3] = {};  // a cell's size in the tree's quantized units
    std::unordered_map<uint64_t, std::vector<const btQuantizedBvhNode*>> leaves;
};

// What a Bullet collision object stands for (its user pointer).
struct ObjectRec {
    BodyState* body = nullptr;          // a body's compound object
    ColliderState* collider = nullptr;  // a static or trigger collider's own object
    int layer = 0;
    bool dynamic = false;               // a simulated, non-kinematic body
    bool trigger = false;
    bool empty = false;                 // no shape: takes part in nothing
    // In the query world: fixed or kinematic on a layer that meets no layer in use, so it is in no
    // pair the step could find; rays and overlaps still find it.
    bool queryOnly = false;
    BodyState* OwnerBody() const;
};

struct ColliderState {
    Collider* c = nullptr;
    Transform* tr = nullptr;  // c's transform (the per-step passes read it for every collider)
    Ref<Collider> ref;
    uint32_t id = 0;
    BodyState* body = nullptr;  // the body it moves with (compound child, or owner of a trigger)
    int childIndex = -1;        // index in the body's compound, -1 when it has its own object
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
    std::unique_ptr<MeshRayCells> rayCells;  // of a triangle mesh shape, made by the first ray
    std::vector<float> verts;
    std::vector<int> tris;
    bool emptyShape = false;
    std::unique_ptr<btCollisionObject> object;  // static and trigger colliders
    ObjectRec rec;
    bool inWorld = false;
    bool dirty = true;      // shape or placement must be rebuilt
    bool queued = false;
    uint32_t poseVersion = 0;
    BulletWorld* owner = nullptr;
    bool movedQueued = false;  // on the owner's list of moved colliders
    float volume = 0;
    Vec3 localCentre;       // centre in the body frame (compound children)
    bool Moving() const;    // follows a body (a trigger on a body)
};

// What the pose sync and the write-back read for every body each step comes first, in one line.
struct alignas(64) BodyState {
    Transform* tr = nullptr;  // b's transform
    std::unique_ptr<btRigidBody> rb;
    Body* b = nullptr;
    uint32_t poseVersion = 0;
    bool inWorld = false;
    bool childPoses = false;
    bool moveTarget = false;
    bool ownChild = false;
    // The even scale of the body's frame when its own parts were last placed (ownScaleKnown):
    // while it holds, moving or turning the body leaves them where they are in it.
    bool ownScaleKnown = false;
    float ownScale = 1;
    // The children on other transforms than the body's own (those on its own transform move
    // exactly when it does); ownChild: whether there is one on its own.
    std::vector<ColliderState*> otherChildren;
    ObjectRec rec;
    Vec3 com;               // centre of mass in the object's frame (rotation only, unscaled)
    Vec3 preVelocity;
    bool dirty = true;
    bool queued = false;
    bool teleported = false;
    bool wroteBack = false;  // the write-back after this step put its pose on its transform
    // In the query world its box is brought up to date when a query needs it, and a kinematic
    // body's velocity from its move of the last step when it is asked for.
    bool boundsStale = false;
    mutable bool kinPending = false;
    // The query world's readying for a step found the body where it was and unmoved over the step
    // before, and nothing has moved or turned it since: readying it again would change nothing.
    bool kinSettled = false;
    bool forcesMaybe = true;  // forces may have been added since they were last cleared
    float kinDt = 0;
    Ref<Body> ref;
    uint32_t id = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> emptyShape;
    std::vector<ColliderState*> children;  // non-trigger colliders in the compound, by index
    Vec3 targetPos;
    Quat targetRot;
    int depth = 0;
    btTransform kinFrom, kinTo;
    // A body of the query world moved by its transform alone takes the place the sync found when
    // something first looks at its Bullet body after it (a query that may meet it, its pose or
    // velocity, a change of its settings or world): placed, and readied for the step of placeDt
    // when placeStepped. Until then its Bullet body is as the sync before left it.
    bool placePending = false;
    bool placeStepped = false;
    float placeDt = 0;
    Vec3 placePos;
    Quat placeRot;
};

struct JointState {
    Joint* j = nullptr;
    Ref<Joint> ref;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyState* a = nullptr;
    BodyState* b = nullptr;
    bool inWorld = false;
    bool dirty = true;
    // Built but left out of the solver: neither end is a simulated body, so the step would solve
    // nothing for it (a joint between two animated bones, say).
    bool parked = false;
    // It may break: in the solver, with a finite breaking force (the only way one is disabled).
    bool breakable = false;
};

// Marks (user index 2, with the pose's revision in user index 3) a collision object whose box the
// pose sync set for the coming step: the step's pass over awake objects leaves its box as it is
// while its pose has not changed since.
inline constexpr int kBoxSetForStep = 0x626f78;

// Whether every transform from t up is scaled alike on its three axes, and then the scale of t's
// frame (a part placed in that frame turns with it, unskewed).
bool EvenChainScale(const Transform* t, float& scale);

// What a Bullet collision object stands for.
inline const ObjectRec* RecOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjectRec*>(o->getUserPointer()) : nullptr;
}

// The collider's material, or the default one.
const PhysicMaterial& MaterialOf(const ColliderState* s);

}  // namespace detail

class BulletWorld : public WorldListener, public Simulation {
public:
    // Colliders leaving the simulation are forgotten by contacts (their pairs end at once).
    BulletWorld(World* world, ContactTracker* contacts);
    ~BulletWorld() override;

    void Register(Body* b);
    void Unregister(Body* b);
    void Register(Collider* c);
    void Unregister(Collider* c);
    void Register(Joint* j);
    void Unregister(Joint* j);
    void MarkDirty(Body* b);
    void MarkDirty(Collider* c);
    void MarkDirty(Joint* j);

    // Simulation: membership.
    void Add(Body& b) override { Register(&b); }
    void Remove(Body& b) override { Unregister(&b); }
    void Changed(Body& b) override { MarkDirty(&b); }
    void Add(Collider& c) override { Register(&c); }
    void Remove(Collider& c) override { Unregister(&c); }
    void Changed(Collider& c) override { MarkDirty(&c); }
    void Add(Joint& j) override { Register(&j); }
    void Remove(Joint& j) override { Unregister(&j); }
    void Changed(Joint& j) override { MarkDirty(&j); }

    // Structural changes (adds, removes, reshapes, layers) into Bullet.
    void SyncStructure() override;
    // Moved transforms into Bullet, with their broadphase bounds.
    void SyncPoses() override;
    // The same; bounds false leaves the bounds to the step, which refreshes those of every awake
    // object itself before its collision pass.
    void SyncPoses(bool bounds) { SyncPoses(bounds, 0); }
    void Step(float dt) override;
    int64_t Steps() const override { return steps_; }
    std::span<const TouchingPair> TouchingPairs() const override { return {touching_.data(), touchingCount_}; }
    Vec3 Gravity() const override { return gravity_; }
    void SetGravity(const Vec3& g) override;

    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t mask, bool triggers) override;
    int RaycastAll(const Ray& ray, std::span<RaycastHit> hits, float maxDistance, uint32_t mask,
                   bool triggers) override;
    int OverlapSphere(const Vec3& c, float r, std::span<Collider*> out, uint32_t mask, bool triggers) override;
    bool RaycastFiltered(const Ray& ray, RaycastHit& hit, float maxDistance, const Body* skipBody,
                         const RayHitFilter& filter) override;
    void RaycastFilteredGroup(std::span<GroupRay> rays, const Body* skipBody, const RayHitFilter& filter) override;

    // Simulation: bodies, colliders, joints.
    void ApplySettings(Body& b) override {
        if (b.state_) ApplyBodySettings(*b.state_);
    }
    bool CurrentCenterOfMass(const Body& b, Vec3& local) const override;
    Vec3 Velocity(const Body& b) const override;
    void SetVelocity(Body& b, const Vec3& v) override;
    Vec3 AngularVelocity(const Body& b) const override;
    void SetAngularVelocity(Body& b, const Vec3& w) override;
    Vec3 PointVelocity(const Body& b, const Vec3& p) const override;
    bool Pose(const Body& b, Vec3& position, Quat& rotation) const override;
    void MoveKinematic(Body& b, const Vec3* position, const Quat* rotation) override;
    void Sleep(Body& b) override;
    void WakeUp(Body& b) override;
    bool IsSleeping(const Body& b) const override;
    void AddForce(Body& b, const Vec3& f, ForceMode mode) override;
    void AddTorque(Body& b, const Vec3& t, ForceMode mode) override;
    void AddForceAtPosition(Body& b, const Vec3& f, const Vec3& p, ForceMode mode) override;
    Body* AttachedBody(const Collider& c) override;
    Bounds WorldBounds(const Collider& c) override;
    float HingeAngle(const HingeJoint& j) const override;

    // Contact world.
    Body* BodyOf(const Collider& c) const override;
    Vec3 VelocityBeforeStep(const Collider& c) const override;

    btDiscreteDynamicsWorld* dynamics() { return dyn_.get(); }

    // Body helpers (Bullet frames).
    static btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
    static Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
    static btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
    static Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
    void ApplyBodySettings(detail::BodyState& s);
    void ApplyKinematicTarget(detail::BodyState& s);
    void TeleportBody(detail::BodyState& s, const Vec3& pos, const Quat& rot, bool bounds);
    void UpdateSingleAabb(btCollisionObject* o);
    // A query-world body's pending place from the last sync (nothing before it may look at its
    // Bullet body), then the velocity a kinematic body of the query world got from its last
    // step's move.
    static void Place(detail::BodyState& s) {
        if (s.placePending) PlaceNow(s);
    }
    static void FlushKinematic(detail::BodyState& s);

    // World listener.
    void OnLayerChanged(SceneObject* o) override;
    void OnObjectFreed(SceneObject* o) override;

    static detail::ColliderState* Resolve(const detail::ObjectRec* rec, int index);

private:
    // The body c moves with: the first registered one on its transform or the nearest parent
    // with one. withBody, when given, holds every transform that has a registered body (the walk
    // then looks at the components of those alone).
    detail::BodyState* FindBodyFor(Collider* c, const std::unordered_set<const Transform*>* withBody = nullptr) const;
    void ResolveAttachments();
    void BuildShape(detail::ColliderState& s);
    void RebuildCollider(detail::ColliderState& s);
    void RebuildBody(detail::BodyState& s);
    void RebuildJoint(detail::JointState& s);
    void RemoveJoint(detail::JointState& s);
    void RemoveJointsOf(detail::BodyState* b);
    void RemoveColliderObject(detail::ColliderState& s);
    void RemoveBodyObject(detail::BodyState& s);
    void UpdateChildPoses(detail::BodyState& s, bool bounds);
    btTransform ChildTransform(const detail::BodyState& b, const detail::ColliderState& c) const;
    btTransform ColliderWorld(const detail::ColliderState& c) const;
    void Queue(detail::ColliderState* s);
    void Queue(detail::BodyState* s);
    void ReAddObject(btCollisionObject* o);
    // Into the world it belongs to (the query world or the simulated one) and out of it.
    void AddObject(btCollisionObject* o, detail::ObjectRec& rec);
    void RemoveObject(btCollisionObject* o, detail::ObjectRec& rec);
    bool QueryOnly(const detail::ObjectRec& rec);
    // Records a layer an object of this world is on; objects of the query world whose layer meets
    // it go back to the simulated world.
    void NoteLayer(int layer);
    void RefreshQueryLayers();
    // The layers the query world's colliders are on (worked out again after objects left it or
    // layers changed), so queries that cannot meet any of them leave it alone.
    uint32_t QueryColliderLayers();
    // Ray tests of both worlds; the query world only when it may hold a collider on a layer of
    // `layers`.
    void RayTestAll(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb,
                    uint32_t layers);
    // The query world's half of RayTestAll (after the simulated world's).
    void RayTestQueryWorld(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb,
                           uint32_t layers);
    // The query world's boxes of bodies that moved since it was last asked.
    void RefreshQueryBounds();
    void StaleBounds(detail::BodyState& s);
    // With stepDt > 0 it also readies each body for the step of that length (what the step
    // keeps of it from before: velocity, a kinematic move of the query world), in the same pass.
    void SyncPoses(bool bounds, float stepDt);
    static void ReadyForStep(detail::BodyState& b, float dt);
    static void PlaceNow(detail::BodyState& s);
    // Puts the body's Bullet object at t (a kinematic one's interpolated pose too) and wakes it.
    static void MoveBody(detail::BodyState& s, const btTransform& t);
    void WriteBackPoses();
    void CollectPairs();
    void FreeGraveyard();

    World* world_;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dyn_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    // The query world: objects that take part in no pair (animated bones on a layer that meets
    // nothing, say). Its broadphase never looks for pairs, so moving them costs only their boxes.
    std::unique_ptr<btDbvtBroadphase> queryBroadphase_;
    std::unique_ptr<btCollisionWorld> query_;
    uint32_t seenLayers_ = 0;        // every layer an object of this world has been on
    uint32_t queryLayers_ = 0;       // layers that meet none of seenLayers_
    uint32_t queryLayersVersion_ = 0;
    uint32_t queryColliderLayers_ = 0;  // layers the query world's colliders may be on
    bool queryColliderLayersStale_ = false;  // an object left it or a collider's layer changed
    bool queryBoundsStale_ = false;

    std::vector<std::unique_ptr<detail::ColliderState>> colliders_;
    std::vector<std::unique_ptr<detail::BodyState>> bodies_;
    std::vector<std::unique_ptr<detail::JointState>> joints_;
    std::vector<detail::ColliderState*> dirtyColliders_;
    // Colliders with an object of their own whose transform may have moved since the last sync
    // (their transforms are watched, so the sync does not look at every still collider).
    std::vector<detail::ColliderState*> movedColliders_, movedScratch_;
    static void OnColliderTransform(Transform* t);
    static int WatchBit();
    // How many registered colliders each transform carries, and which when it is one (unknown
    // after one of several left): the watch hook then queues it without a look at the object's
    // components.
    struct CollidersOn {
        detail::ColliderState* one = nullptr;
        int count = 0;
    };
    static std::unordered_map<const Transform*, CollidersOn>& RegisteredOn();
    static void NoteRegistered(detail::ColliderState* s, bool registered);
    std::vector<detail::BodyState*> dirtyBodies_;
    std::vector<detail::BodyState*> bodyOrder_;  // parents before children
    bool attachDirty_ = false;
    bool orderDirty_ = true;
    bool jointsDirty_ = false;
    int solvedJoints_ = 0;  // joints in the solver (not parked)
    uint32_t layersVersion_ = 0;
    uint32_t nextId_ = 1;
    Vec3 gravity_{0, -9.81f, 0};
    int64_t steps_ = 0;
    float lastDt_ = 1.0f / 60.0f;

    ContactTracker* contacts_;
    std::vector<TouchingPair> touching_;  // the first touchingCount_ are this step's
    size_t touchingCount_ = 0;
    std::unordered_map<uint64_t, size_t> touchingIndex_;

    std::vector<std::unique_ptr<detail::ColliderState>> deadColliders_;
    std::vector<std::unique_ptr<detail::BodyState>> deadBodies_;
    std::vector<std::unique_ptr<detail::JointState>> deadJoints_;
};

}  // namespace eng
