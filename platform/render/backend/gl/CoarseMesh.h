#pragma once
#ifndef QV_BACKEND_ACCESS
#error "A backend header of the platform layer: include the facility's header instead"
#endif
// A coarser version of a dense mesh for when it is small on screen: its vertices are gathered into
// the cells of a grid over its box (and by the way their normals face, so hard edges stay), each
// cell stands for all of them with its first vertex, and the triangles are drawn between those.
// Triangles left with two corners in one cell vanish, and so do repeats. The result indexes the
// mesh's own vertices, so it needs no vertex data of its own.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace eng::gfx::gl {

struct CoarseMesh {
    float cell = 0;  // the grid's cell size in mesh units: the most any corner moved
    std::vector<std::vector<uint32_t>> subMeshes;
    size_t triangles = 0;
};

// `cellsAlong` cells over the longest side of the vertices' box. Indices beyond the vertices
// count as vertex 0 (as the drawing does); a missing normal as one facing up.
CoarseMesh MakeCoarse(const std::vector<Vec3>& vertices, const std::vector<Vec3>& normals,
                      const std::vector<const std::vector<uint32_t>*>& subMeshes, int cellsAlong);

}  // namespace eng::gfx::gl
