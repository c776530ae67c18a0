// The navigation mesh on Recast (voxelised walkable surface, polygon mesh) and Detour (the mesh
// and its path queries). One tile covers the whole input.
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/navigation/NavMesh.h"

namespace eng {

namespace {

// Owns both Detour objects. The query points into the mesh, so it is freed first; both free
// functions accept null, which lets a half-made state be destroyed.
struct NavState {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    int polygons = 0;
    ~NavState() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

// Null means there is no navigation mesh. Build stores a state here only once it is complete, so
// queries never meet a partly built one.
std::unique_ptr<NavState>& State() {
    static std::unique_ptr<NavState> s;
    return s;
}

// Recast's intermediate results, freed however the build ends.
struct Stages {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* poly = nullptr;
    rcPolyMeshDetail* detail = nullptr;
    ~Stages() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(contours);
        rcFreePolyMesh(poly);
        rcFreePolyMeshDetail(detail);
    }
};

bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// Sizes the stack arrays in CalculatePath, for the polygons crossed as well as the corner points.
// A route over more polygons is cut short and reported as not complete.
constexpr int kMaxPathPolys = 512;

}  // namespace

bool NavMesh::Build(const std::vector<Vec3>& vertices, const std::vector<uint32_t>& triangles,
                    const NavMeshBuildSettings& s, std::string* error) {
    // Clearing comes before any check, so a failed build leaves no mesh rather than the previous
    // one.
    Clear();
    // The triangles in use (inside the limit) and their vertices.
    std::vector<float> verts;
    std::vector<int> tris;
    verts.reserve(vertices.size() * 3);
    for (const Vec3& v : vertices) {
        verts.push_back(v.x);
        verts.push_back(v.y);
        verts.push_back(v.z);
    }
    const Vec3 lo = s.limit.Min(), hi = s.limit.Max();
    // Compares x and z only; the limit's height is ignored.
    auto inside = [&](uint32_t i) {
        const Vec3& v = vertices[i];
        return v.x >= lo.x && v.x <= hi.x && v.z >= lo.z && v.z <= hi.z;
    };
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // One corner inside is enough to keep a triangle. What hangs over the limit is cut off
        // later by the grid bounds.
        if (s.useLimit && !inside(a) && !inside(b) && !inside(c)) continue;
        tris.push_back(int(a));
        tris.push_back(int(b));
        tris.push_back(int(c));
    }
    const int ntris = int(tris.size() / 3);
    if (ntris == 0) return Fail(error, "no triangles to build a navigation mesh from");
    // Written as a negation so that NaN is refused too.
    if (!(s.cellSize > 0) || !(s.cellHeight > 0)) return Fail(error, "cell size and height must be above 0");

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Sizes become whole cells, rounded to the cautious side: height and radius up, climb down.
    // With the defaults, 2.0 / 0.2 gives 10 cells of height, 0.5 / 0.2 = 2.5 gives 2 of climb, and
    // 0.6 / 0.5 = 1.2 gives 2 of radius.
    cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = int(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = int(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Region areas are counted in cells, so they grow with the cell size: at 0.5 m, 64 cells are
    // 16 square metres and 400 cells are 100.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    // Six is the most vertices per polygon that Detour accepts.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(verts.data(), int(vertices.size()), cfg.bmin, cfg.bmax);
    if (s.useLimit) {
        cfg.bmin[0] = std::max(cfg.bmin[0], lo.x);
        cfg.bmin[2] = std::max(cfg.bmin[2], lo.z);
        cfg.bmax[0] = std::min(cfg.bmax[0], hi.x);
        cfg.bmax[2] = std::min(cfg.bmax[2], hi.z);
    }
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width <= 0 || cfg.height <= 0) return Fail(error, "the triangles cover no area");
    // Bounds the grid's memory and build time: at 0.5 m cells, 4096 cells span 2048 m a side.
    if (cfg.width > 4096 || cfg.height > 4096) return Fail(error, "the area is too large for the cell size");

    rcContext ctx(false);
    Stages st;
    st.solid = rcAllocHeightfield();
    if (!st.solid || !rcCreateHeightfield(&ctx, *st.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return Fail(error, "cannot make the height field");
    // Zero is Recast's unwalkable area. Marking changes only triangles within the slope limit, so
    // steep ones stay zero but are still rasterised and act as obstacles.
    std::vector<unsigned char> areas(size_t(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), int(vertices.size()), tris.data(), ntris,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), int(vertices.size()), tris.data(), areas.data(), ntris, *st.solid,
                              cfg.walkableClimb))
        return Fail(error, "cannot rasterise the triangles");
    // This filter can make a span walkable when it lies within climbing reach of a walkable one
    // below, such as a kerb. It runs first because it could otherwise restore spans that the next
    // two reject for ledges or low ceilings.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *st.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *st.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *st.solid);

    st.chf = rcAllocCompactHeightfield();
    if (!st.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *st.solid, *st.chf))
        return Fail(error, "cannot make the compact height field");
    // Shrinking the area by the agent's radius lets paths treat the agent as a point. It has to
    // happen before the regions and contours are traced, since they follow what is left.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *st.chf)) return Fail(error, "cannot erode the walkable area");
    // rcBuildRegions grows its regions from this field, so it must exist first.
    if (!rcBuildDistanceField(&ctx, *st.chf)) return Fail(error, "cannot make the distance field");
    if (!rcBuildRegions(&ctx, *st.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return Fail(error, "cannot make the regions");
    st.contours = rcAllocContourSet();
    if (!st.contours || !rcBuildContours(&ctx, *st.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *st.contours))
        return Fail(error, "cannot make the contours");
    st.poly = rcAllocPolyMesh();
    if (!st.poly || !rcBuildPolyMesh(&ctx, *st.contours, cfg.maxVertsPerPoly, *st.poly))
        return Fail(error, "cannot make the polygon mesh");
    st.detail = rcAllocPolyMeshDetail();
    if (!st.detail || !rcBuildPolyMeshDetail(&ctx, *st.poly, *st.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *st.detail))
        return Fail(error, "cannot make the detail mesh");
    if (st.poly->npolys == 0) return Fail(error, "nothing walkable");
    // Detour stores vertex indices in 16 bits and would refuse this mesh as well; testing here
    // gives a reason that names the remedy.
    if (st.poly->nverts >= 0xffff) return Fail(error, "too many vertices for one tile: use larger cells");
    // The default dtQueryFilter skips polygons without flags, so each one needs a bit set or no
    // query would find it.
    for (int i = 0; i < st.poly->npolys; ++i) {
        if (st.poly->areas[i] == RC_WALKABLE_AREA) st.poly->areas[i] = 0;
        st.poly->flags[i] = 1;
    }

    dtNavMeshCreateParams p{};
    p.verts = st.poly->verts;
    p.vertCount = st.poly->nverts;
    p.polys = st.poly->polys;
    p.polyAreas = st.poly->areas;
    p.polyFlags = st.poly->flags;
    p.polyCount = st.poly->npolys;
    p.nvp = st.poly->nvp;
    p.detailMeshes = st.detail->meshes;
    p.detailVerts = st.detail->verts;
    p.detailVertsCount = st.detail->nverts;
    p.detailTris = st.detail->tris;
    p.detailTriCount = st.detail->ntris;
    // These three are in metres, unlike the cell counts in cfg.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentMaxClimb;
    rcVcopy(p.bmin, st.poly->bmin);
    rcVcopy(p.bmax, st.poly->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&p, &data, &dataSize)) return Fail(error, "cannot make the navigation data");

    auto state = std::make_unique<NavState>();
    state->mesh = dtAllocNavMesh();
    // DT_TILE_FREE_DATA makes the mesh free the data along with itself, but only once init
    // succeeds. On failure the block still belongs to this function.
    if (!state->mesh || dtStatusFailed(state->mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return Fail(error, "cannot start the navigation mesh");
    }
    state->query = dtAllocNavMeshQuery();
    if (!state->query || dtStatusFailed(state->query->init(state->mesh, 2048)))
        return Fail(error, "cannot start the path queries");
    state->polygons = st.poly->npolys;
    State() = std::move(state);
    return true;
}

bool NavMesh::Available() { return State() != nullptr; }

void NavMesh::Clear() { State().reset(); }

int NavMesh::PolygonCount() { return State() ? State()->polygons : 0; }

namespace {

// Finds the polygon nearest to p in a box reaching `reach` sideways and at least 4 m up and down,
// so a point well above the ground still lands on it. Detour reports success with a zero ref when
// the box is empty, hence the second test.
bool Nearest(const NavState& s, Vec3 p, float reach, dtPolyRef& ref, float out[3]) {
    const float centre[3] = {p.x, p.y, p.z};
    const float ext[3] = {reach, std::max(reach, 4.0f), reach};
    dtQueryFilter filter;
    ref = 0;
    if (dtStatusFailed(s.query->findNearestPoly(centre, ext, &filter, &ref, out))) return false;
    return ref != 0;
}

}  // namespace

bool NavMesh::SamplePosition(Vec3 p, float maxDistance, Vec3& onMesh) {
    const NavState* s = State().get();
    if (!s) return false;
    dtPolyRef ref;
    float at[3];
    if (!Nearest(*s, p, maxDistance, ref, at)) return false;
    onMesh = {at[0], at[1], at[2]};
    // The search box extends past maxDistance: with 1 m, a hit 3 m below is found but refused
    // here. onMesh has been written by then, so it counts only when the result is true.
    return Vec3::Distance(onMesh, p) <= maxDistance;
}

bool NavMesh::CalculatePath(Vec3 from, Vec3 to, NavMeshPath& path) {
    path.corners.clear();
    path.complete = false;
    const NavState* s = State().get();
    if (!s) return false;
    dtPolyRef startRef, endRef;
    float a[3], b[3];
    if (!Nearest(*s, from, 2, startRef, a) || !Nearest(*s, to, 2, endRef, b)) return false;
    dtQueryFilter filter;
    dtPolyRef polys[kMaxPathPolys];
    int npolys = 0;
    // Finds the chain of polygons to cross. When the end cannot be reached, Detour still succeeds,
    // with a chain to the polygon it got closest with.
    const dtStatus st = s->query->findPath(startRef, endRef, a, b, &filter, polys, &npolys, kMaxPathPolys);
    if (dtStatusFailed(st) || npolys == 0) return false;
    float end[3] = {b[0], b[1], b[2]};
    // A chain that stops early needs an end point on its last polygon, so the target is moved to
    // the closest point there.
    if (polys[npolys - 1] != endRef) s->query->closestPointOnPoly(polys[npolys - 1], b, end, nullptr);
    float straight[kMaxPathPolys * 3];
    int n = 0;
    // Pulls a line tight through the chain, leaving points only at the start, the turns and the
    // end.
    if (dtStatusFailed(s->query->findStraightPath(a, end, polys, npolys, straight, nullptr, nullptr, &n, kMaxPathPolys)))
        return false;
    for (int i = 0; i < n; ++i) path.corners.push_back({straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]});
    path.complete = polys[npolys - 1] == endRef && !dtStatusDetail(st, DT_PARTIAL_RESULT);
    return n > 0;
}

}  // namespace eng
