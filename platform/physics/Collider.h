#pragma once
// Colliders: box, sphere, capsule and mesh. A collider belongs to the nearest active body on its
// object or above it; without one it is static. Trigger colliders never push anything and report
// enter, stay and exit instead of contacts.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Object.h"
#include "platform/mesh/Mesh.h"
#include "platform/physics/Physics.h"

namespace eng {

namespace detail {
struct ColliderState;
}

// How two materials' values combine; with different modes the later one in this list wins.
enum class CombineMode { Average, Minimum, Multiply, Maximum };
QV_ENUM_NAMES(CombineMode, "Average", "Minimum", "Multiply", "Maximum")

// Surface of a collider. The game keys its surface data by the material (name or id).
class PhysicMaterial {
public:
    PhysicMaterial();
    explicit PhysicMaterial(std::string n, float friction = 0.6f, float bounce = 0.0f);

    std::string name;
    float dynamicFriction = 0.6f;  // the friction the simulation uses
    float staticFriction = 0.6f;   // kept for the game; the simulation has one friction value
    float bounciness = 0.0f;       // 0..1
    CombineMode frictionCombine = CombineMode::Average;
    CombineMode bounceCombine = CombineMode::Average;

    // Unique within the run.
    uint32_t id() const { return id_; }

    static float Combine(float a, CombineMode ma, float b, CombineMode mb);

private:
    uint32_t id_;
};

class Collider : public Component {
public:
    enum class Kind { Box, Sphere, Capsule, Mesh };

    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("center", &Collider::center_);
        f.Add("isTrigger", &Collider::isTrigger_);
        f.Add("material", &Collider::material_);
    }

    void OnEnable() override;
    void OnDisable() override;

    virtual Kind kind() const = 0;
    // Volume of the shape at the object's scale (cubic metres): the collider's weight in its body's
    // centre of mass.
    virtual float Volume() const = 0;

    // Centre of the shape in the object's local axes.
    Vec3 center() const { return center_; }
    void SetCenter(const Vec3& c);
    bool isTrigger() const { return isTrigger_; }
    void SetTrigger(bool on);
    const std::shared_ptr<PhysicMaterial>& material() const { return material_; }
    void SetMaterial(std::shared_ptr<PhysicMaterial> m);

    // The body this collider moves with, or null when static (or outside the simulation).
    Body* attachedBody() const;
    // World-space box around the shape as the simulation has it (empty when not simulated).
    Bounds bounds() const;
    bool IsSimulated() const { return state_ != nullptr; }

protected:
    // Size, centre, trigger or material changed: the simulation rebuilds the shape.
    void ShapeChanged();

private:
    friend class BulletWorld;
    Vec3 center_;
    bool isTrigger_ = false;
    std::shared_ptr<PhysicMaterial> material_;
    detail::ColliderState* state_ = nullptr;
};

class BoxCollider : public Collider {
public:
    static void Describe(Fields& f) {
        Collider::Describe(f);
        f.Add("size", &BoxCollider::size_);
    }
    Kind kind() const override { return Kind::Box; }
    Vec3 size() const { return size_; }
    void SetSize(const Vec3& s);
    // Half the size at the object's scale, never quite flat.
    Vec3 HalfExtents() const;
    float Volume() const override;

private:
    Vec3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
public:
    static void Describe(Fields& f) {
        Collider::Describe(f);
        f.Add("radius", &SphereCollider::radius_);
    }
    Kind kind() const override { return Kind::Sphere; }
    float radius() const { return radius_; }
    void SetRadius(float r);
    // The radius at the object's largest scale.
    float ScaledRadius() const;
    float Volume() const override;

private:
    float radius_ = 0.5f;
};

// Height is the whole length including both caps (at least twice the radius); direction is the
// local axis it lies along: 0 x, 1 y, 2 z.
class CapsuleCollider : public Collider {
public:
    static void Describe(Fields& f) {
        Collider::Describe(f);
        f.Add("radius", &CapsuleCollider::radius_);
        f.Add("height", &CapsuleCollider::height_);
        f.Add("direction", &CapsuleCollider::direction_);
    }
    Kind kind() const override { return Kind::Capsule; }
    float radius() const { return radius_; }
    void SetRadius(float r);
    float height() const { return height_; }
    void SetHeight(float h);
    int direction() const { return direction_; }
    void SetDirection(int axis);
    // Radius and whole height at the object's scale (the height at least twice the radius).
    void ScaledSize(float& radius, float& height) const;
    float Volume() const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// A triangle mesh. Static and kinematic use keeps the triangles; a dynamic body (or convex set)
// uses the convex hull of the vertices.
class MeshCollider : public Collider {
public:
    static void Describe(Fields& f) {
        Collider::Describe(f);
        f.Add("mesh", &MeshCollider::mesh_);
        f.Add("convex", &MeshCollider::convex_);
    }
    Kind kind() const override { return Kind::Mesh; }
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    // The mesh is read when the shape is built: call SetMesh again after changing its vertices.
    void SetMesh(std::shared_ptr<Mesh> m);
    bool convex() const { return convex_; }
    void SetConvex(bool on);
    // The mesh's bounds in the object's local axes (empty without a mesh).
    Bounds localBounds() const;
    // The volume of the mesh's bounds at the object's scale.
    float Volume() const override;

private:
    std::shared_ptr<Mesh> mesh_;
    bool convex_ = false;
};

}  // namespace eng
