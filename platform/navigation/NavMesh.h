#pragma once
// Navigation meshes: the walkable surface of a set of world triangles (the ground and what stands
// on it), built once, and paths over it between two points. One navigation mesh at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace eng {

struct NavMeshBuildSettings {
    float cellSize = 0.5f;        // metres per voxel across
    float cellHeight = 0.2f;      // metres per voxel up
    float agentHeight = 2.0f;     // clearance the agent needs
    float agentRadius = 0.6f;     // kept away from walls by this much
    float agentMaxClimb = 0.5f;   // steps it can walk up
    float agentMaxSlope = 45.0f;  // degrees
    // Only the triangles inside these bounds (none set: all of them) are used.
    Bounds limit;
    bool useLimit = false;
};

// A path's corner points from start to end.
class NavMeshPath {
public:
    std::vector<Vec3> corners;
    bool complete = false;  // reaches the end point (else it stops at the nearest reachable point)
};

class NavMesh {
public:
    // Builds the navigation mesh of the triangles (world space; three indices per triangle),
    // replacing the current one. False (and the reason) when nothing walkable came out.
    static bool Build(const std::vector<Vec3>& vertices, const std::vector<uint32_t>& triangles,
                      const NavMeshBuildSettings& settings, std::string* error = nullptr);
    // The triangles of every mesh filter on root and below it (active objects only), in world space.
    static void CollectGeometry(const SceneObject* root, std::vector<Vec3>& vertices, std::vector<uint32_t>& triangles);
    static bool Available();
    static void Clear();
    // Number of walkable polygons.
    static int PolygonCount();
    // The point of the mesh nearest to p within maxDistance.
    static bool SamplePosition(Vec3 p, float maxDistance, Vec3& onMesh);
    // A path of corners from `from` to `to` over the mesh.
    static bool CalculatePath(Vec3 from, Vec3 to, NavMeshPath& path);
};

// An agent on the navigation mesh: asks for paths from its own position.
class NavMeshAgent : public Component {
public:
    bool CalculatePath(Vec3 target, NavMeshPath& path) const {
        return NavMesh::CalculatePath(transform()->position(), target, path);
    }
};

}  // namespace eng
