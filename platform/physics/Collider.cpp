// Collider components: their shapes' settings and, while simulated, what the simulation has
// of them.
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Check.h"
#include "platform/physics/backend/Simulation.h"

namespace eng {

namespace {
Simulation* Sim() { return CurrentSimulation(); }
// The object's scale as the shape takes it (sizes are lengths: no mirroring).
Vec3 ShapeScale(const Collider& c) {
    Vec3 s = c.transform()->lossyScale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}
}  // namespace

void Collider::OnEnable() {
    // With no current simulation the collider is simply not added: state_ stays null and the
    // setters below only store their values.
    if (Simulation* s = Sim()) s->Add(*this);
}

void Collider::OnDisable() {
    if (state_)
        if (Simulation* s = Sim()) s->Remove(*this);
}

void Collider::ShapeChanged() {
    // Each setter stores its value before calling this, so the simulation already finds the new
    // settings when it is told of the change. Outside the simulation there is no shape to rebuild.
    if (state_) Sim()->Changed(*this);
}

void Collider::SetCenter(const Vec3& c) {
    QV_CHECK(IsFinite(c), "a collider's centre is a finite point");
    center_ = c;
    ShapeChanged();
}

void Collider::SetTrigger(bool on) {
    // Setting the same value again returns early and spares a rebuild.
    if (on == isTrigger_) return;
    isTrigger_ = on;
    ShapeChanged();
}

void Collider::SetMaterial(std::shared_ptr<PhysicMaterial> m) {
    material_ = std::move(m);
    ShapeChanged();
}

Body* Collider::attachedBody() const { return state_ ? Sim()->AttachedBody(*this) : nullptr; }

Bounds Collider::bounds() const { return state_ ? Sim()->WorldBounds(*this) : Bounds(); }

Vec3 BoxCollider::HalfExtents() const {
    // A size of (2, 1, 0) at scale (1, -3, 1) gives (1, 1.5, 0); the floor below turns the flat
    // side into 0.0001.
    Vec3 half = Vec3::Scale({std::fabs(size_.x), std::fabs(size_.y), std::fabs(size_.z)}, ShapeScale(*this)) * 0.5f;
    return Vec3::Max(half, {1e-4f, 1e-4f, 1e-4f});
}

float BoxCollider::Volume() const {
    Vec3 h = HalfExtents();
    return 8 * h.x * h.y * h.z;
}

void BoxCollider::SetSize(const Vec3& s) {
    QV_CHECK(IsFinite(s) && s.x >= 0 && s.y >= 0 && s.z >= 0, "a box's size is finite and not negative");
    size_ = s;
    ShapeChanged();
}

float SphereCollider::ScaledRadius() const {
    Vec3 sc = ShapeScale(*this);
    // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 at scale (1,
    // 2, 3) becomes 1.5.
    return std::max(std::fabs(radius_) * std::max(sc.x, std::max(sc.y, sc.z)), 1e-4f);
}

float SphereCollider::Volume() const {
    float r = ScaledRadius();
    // 4.18879 is 4/3 pi.
    return 4.18879f * r * r * r;
}

void SphereCollider::SetRadius(float r) {
    QV_CHECK(IsFinite(r) && r >= 0, "a radius is finite and not negative");
    radius_ = r;
    ShapeChanged();
}

void CapsuleCollider::ScaledSize(float& radius, float& height) const {
    Vec3 sc = ShapeScale(*this);
    // direction_ is also exposed through Describe, which does not pass SetDirection's check; the
    // clamp keeps the index into sc valid.
    int axis = std::clamp(direction_, 0, 2);
    float along = sc[axis];
    float across = std::max(sc[(axis + 1) % 3], sc[(axis + 2) % 3]);
    radius = std::max(std::fabs(radius_) * across, 1e-4f);
    // Radius 0.5 and height 2 along y at scale (3, 1, 1) give radius 1.5 and height 3, not 2: the
    // caps alone need that length, and the capsule becomes a sphere.
    height = std::max(std::fabs(height_) * along, 2 * radius);
}

float CapsuleCollider::Volume() const {
    float r, h;
    ScaledSize(r, h);
    // A cylinder between the caps plus two half spheres. ScaledSize keeps h at 2r or more, so the
    // cylinder part is never negative.
    return kPi * r * r * (h - 2 * r) + 4.18879f * r * r * r;
}

void CapsuleCollider::SetRadius(float r) {
    QV_CHECK(IsFinite(r) && r >= 0, "a radius is finite and not negative");
    radius_ = r;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
    QV_CHECK(IsFinite(h) && h >= 0, "a height is finite and not negative");
    height_ = h;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    QV_CHECK(axis >= 0 && axis <= 2, "a capsule lies along axis 0 (x), 1 (y) or 2 (z)");
    direction_ = axis;
    ShapeChanged();
}

void MeshCollider::SetMesh(std::shared_ptr<Mesh> m) {
    // There is no early return for the same pointer: setting a mesh again is how its changed
    // vertices reach the shape.
    mesh_ = std::move(m);
    ShapeChanged();
}

void MeshCollider::SetConvex(bool on) {
    convex_ = on;
    ShapeChanged();
}

Bounds MeshCollider::localBounds() const { return mesh_ ? mesh_->bounds : Bounds(); }

float MeshCollider::Volume() const {
    if (!mesh_ || mesh_->VertexCount() == 0) return 0;
    // The box around the mesh stands in for its real volume, so a hollow or slanted mesh weighs
    // more than it encloses.
    Vec3 ext = Vec3::Scale(mesh_->bounds.Size(), ShapeScale(*this));
    return ext.x * ext.y * ext.z;
}

}  // namespace eng
