// Collider shapes and their collision objects: building a shape from a collider, placing it on
// its own or in a body's compound, and its material.
#include "platform/physics/backend/bullet/BulletWorld.h"

#include <algorithm>
#include <cmath>

namespace eng {

using detail::BodyState;
using detail::ColliderState;
using detail::ObjectRec;
using detail::RecOf;

namespace {
// A function-local static, built on first use and kept until the program ends, so a reference to
// it can be held.
const PhysicMaterial& DefaultMaterial() {
    static const PhysicMaterial m("Default");
    return m;
}
}  // namespace

// Accepts null, and a state whose collider is gone: both get the shared default, as does a
// collider with no material set, so callers never have to test the result.
const PhysicMaterial& detail::MaterialOf(const ColliderState* s) {
    if (s && s->c && s->c->material()) return *s->c->material();
    return DefaultMaterial();
}

// ---- shapes and objects -------------------------------------------------------------------------

void BulletWorld::BuildShape(ColliderState& s) {
    Collider* c = s.c;
    Vec3 sc = c->transform()->lossyScale();
    sc = {std::fabs(sc.x), std::fabs(sc.y), std::fabs(sc.z)};
    // Torn down from user to used: the ray cells point into the mesh's tree and arrays, the shape
    // points at the mesh data, and that points into verts and tris. Clearing the arrays first
    // would leave the shape reading freed or changed memory.
    s.rayCells.reset();
    s.shape.reset();
    s.meshData.reset();
    s.verts.clear();
    s.tris.clear();
    s.emptyShape = false;
    s.volume = 0;
    switch (c->kind()) {
        case Collider::Kind::Box: {
            Vec3 half = static_cast<BoxCollider*>(c)->HalfExtents();
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            float minHalf = std::min(half.x, std::min(half.y, half.z));
            // The margin shrinks with thin boxes so that it never eats the whole half extent: a
            // smallest half extent of 0.1 gives 0.025, and from 0.16 up the 0.04 cap holds.
            box->setMargin(std::min(0.04f, minHalf * 0.25f));
            s.shape = std::move(box);
            s.volume = c->Volume();
            break;
        }
        case Collider::Kind::Sphere: {
            s.shape = std::make_unique<btSphereShape>(static_cast<SphereCollider*>(c)->ScaledRadius());
            s.volume = c->Volume();
            break;
        }
        case Collider::Kind::Capsule: {
            auto* cap = static_cast<CapsuleCollider*>(c);
            int axis = std::clamp(cap->direction(), 0, 2);
            float r, h;
            cap->ScaledSize(r, h);
            // Bullet's capsule height runs between the centres of the two caps, so both radii come
            // off the full height: height 2 with radius 0.5 leaves 1.
            float cyl = h - 2 * r;
            if (axis == 0) s.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (axis == 2) s.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            else s.shape = std::make_unique<btCapsuleShape>(r, cyl);
            s.volume = c->Volume();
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
                        // One index out of range drops the whole triangle, so triangle numbers in
                        // ray hits count the kept triangles over all submeshes, not those of the
                        // source mesh.
                        if (idx[i] >= uint32_t(nv) || idx[i + 1] >= uint32_t(nv) || idx[i + 2] >= uint32_t(nv))
                            continue;
                        s.tris.push_back(int(idx[i]));
                        s.tris.push_back(int(idx[i + 1]));
                        s.tris.push_back(int(idx[i + 2]));
                    }
                }
            }
            // Reached for a missing mesh too, which is why the code below can use mesh unchecked.
            // The volume stays 0.
            if (s.tris.empty()) {
                s.shape = std::make_unique<btEmptyShape>();
                s.emptyShape = true;
                break;
            }
            // Bullet does not collide two concave triangle meshes, so a solid part of a dynamic
            // body becomes a hull even when not marked convex. The choice is made from the body's
            // kinematic state at build time.
            bool convex = mc->convex() || (s.body && s.body->b && !s.body->b->isKinematic() && !c->isTrigger());
            s.volume = c->Volume();
            if (convex) {
                auto hull = std::make_unique<btConvexHullShape>();
                // Passing false puts off the bounds update for each point; recalcLocalAabb does it
                // once for all of them.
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
                // Bullet keeps these pointers and copies nothing: verts and tris must not grow or
                // change while the shape lives. Int indices, floats and a single part are also
                // what PrepareCells asks for before it lets rays use the cells.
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

// Place in the body's unscaled frame, measured from the centre of mass, where Bullet has a body's
// origin. With an unturned body at x = 10, com at x = 1 and the collider's centre at world x = 13,
// the part sits at 13 - 10 - 1 = 2.
btTransform BulletWorld::ChildTransform(const BodyState& b, const ColliderState& c) const {
    Transform* bt = b.tr;
    Quat inv = Quat::Inverse(bt->rotation());
    Transform* ct = c.tr;
    Vec3 local = inv * (ct->TransformPoint(c.c->center()) - bt->position());
    Quat rot = inv * ct->rotation();
    return btTransform(ToBt(rot), ToBt(local - b.com));
}

// Leaves the world before the object is freed, as the world holds a bare pointer to it. A second
// call does nothing.
void BulletWorld::RemoveColliderObject(ColliderState& s) {
    if (s.object && s.inWorld) RemoveObject(s.object.get(), s.rec);
    s.inWorld = false;
    s.object.reset();
}

void BulletWorld::RemoveBodyObject(BodyState& s) {
    if (s.inWorld && dyn_) RemoveObject(s.rb.get(), s.rec);
    s.inWorld = false;
}

// SyncStructure calls this when the layers' version changes. The object must carry a record, which
// is used unchecked; a body's settings are applied again once it is back in.
void BulletWorld::ReAddObject(btCollisionObject* o) {
    auto* rec = const_cast<ObjectRec*>(RecOf(o));
    RemoveObject(o, *rec);
    AddObject(o, *rec);
    if (btRigidBody::upcast(o) && rec->body) ApplyBodySettings(*rec->body);
}

void BulletWorld::RebuildCollider(ColliderState& s) {
    s.dirty = false;
    Collider* c = s.c;
    if (s.body && s.body->inWorld) {
        // The body's compound still holds the old shape: take the body out before freeing it.
        RemoveJointsOf(s.body);
        RemoveBodyObject(*s.body);
    }
    // SyncStructure works through dirty colliders before dirty bodies, so a body queued here gets
    // its compound rebuilt in the same sync.
    if (s.body) Queue(s.body);
    // The collision object points at the shape BuildShape is about to free, so it has to go first.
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
    // A trigger on a body is moved by its transform and not by the solver, hence kinematic.
    // setCollisionFlags replaces the whole set, including the static flag Bullet gives a new
    // object.
    flags |= s.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);
    const PhysicMaterial& m = MaterialOf(&s);
    o->setFriction(m.dynamicFriction);
    o->setRestitution(m.bounciness);
    // Static objects sleep (their bounds change only when we move them); triggers riding on a
    // body stay awake so that they meet static colliders too.
    o->forceActivationState(s.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    AddObject(o, s.rec);
    s.inWorld = true;
    // Taken with the pose just set, so SyncPoses passes over the collider until its transform
    // moves again. The watch lasts for one move: OnColliderTransform queues the collider and drops
    // it, and SyncPoses sets it again.
    s.poseVersion = c->transform()->PoseVersion();
    c->transform()->SetWatched(WatchBit(), true);
}

}  // namespace eng
