#pragma once
// Meshes from glTF 2.0 binary files (.glb). A file's first mesh becomes one Mesh, each of its
// triangle primitives a sub-mesh; positions, normals, tangents, the first uv set and the first
// colour set (8-bit or float RGBA) are read. glTF is right-handed with the same x and y as ours,
// so z is mirrored on the way in and every triangle's winding is reversed (its counter-clockwise
// front faces stay front faces as our clockwise ones). Bounds are computed; missing normals and
// tangents are recalculated.
#include <memory>
#include <string>

#include "platform/mesh/Mesh.h"

namespace eng::MeshFile {

// Null with the reason in *error (when given) for a missing, unreadable or unusable file.
std::shared_ptr<Mesh> LoadGlb(const std::string& path, std::string* error = nullptr);

}  // namespace eng::MeshFile
