#pragma once
// Procedural meshes named in content. Every generator returns a mesh with normals, uv, tangents
// and bounds filled, white vertex colours and one sub-mesh, centred on the origin. Front faces
// are clockwise seen from outside (see Mesh.h). Sizes are taken by magnitude; counts are clamped
// to [minimum, kMaxCount] (minimum 1 for divisions, 3 for segments, 2 for rings).
#include "platform/core/Math.h"
#include "platform/mesh/Mesh.h"

#include <memory>
#include <string>
#include <string_view>

namespace eng::MeshGen {

inline constexpr int kMaxCount = 1024;

// 24 vertices (four per face, hard edges), 12 triangles.
std::shared_ptr<Mesh> Box(Vec3 size);
// Each face a grid of divisions x divisions quads sharing their vertices within the face:
// 6 (d + 1)^2 vertices, 12 d^2 triangles. Enough vertices for a body that dents.
std::shared_ptr<Mesh> SubdividedBox(Vec3 size, int divisions);
// Axis y, centred, capped: 4 (segments + 1) vertices, 4 segments triangles.
std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments);
// segments around the y axis, rings from pole to pole: (segments + 1)(rings + 1) vertices,
// 2 segments (rings - 1) triangles.
std::shared_ptr<Mesh> Sphere(float radius, int segments, int rings);
// Axis y; height is the total height including the caps, clamped to at least 2 radius.
std::shared_ptr<Mesh> Capsule(float radius, float height, int segments);
// In the xz plane, normal +y, divX x divZ quads.
std::shared_ptr<Mesh> Plane(float sizeX, float sizeZ, int divX, int divZ);
// w x h in the xy plane facing -z (seen by a camera at -z looking along +z); uv (0, 0) at -x -y.
std::shared_ptr<Mesh> Quad(float w, float h);

// Builds the mesh a content mesh name describes: "box 2 1 4", "subbox 2 1 4 8",
// "cylinder 0.5 2 24", "sphere 0.5 16 12", "capsule 0.5 2 16", "plane 100 100 10 10",
// "quad 1 1", "humanoid 1.8" (the skinned person of Humanoid.h, standing on the origin). Sizes are
// required positive numbers (C locale); trailing counts may be left out
// (subbox 8 divisions, cylinder 24 and capsule 16 segments, sphere 24 segments and half as many
// rings, plane 1 x 1). The mesh is named after the text, its words joined by single spaces.
// An unknown kind, a bad or missing size, a count that is not a whole number in range, or extra
// numbers give nullptr and the reason in *error (when given).
std::shared_ptr<Mesh> FromSpec(std::string_view text, std::string* error = nullptr);

}  // namespace eng::MeshGen
