#pragma once
// The blocks of one route and the queries drivers, checkpoints, pickups and the traffic spawner
// ask of them. Lookups by position go through a uniform grid over the blocks and give the same
// answers as walking the whole list (set `indexed` false to walk it).
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <memory>
#include <vector>

#include "ai/RQ_AI_TrassaBlock.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

class RQ_AI_Trassa;
class RQ_WayPoint;

class RQ_AI_TrassaBlocks {
public:
    std::vector<std::unique_ptr<RQ_AI_TrassaBlock>> blocks;  // in creation order
    eng::Ref<RQ_AI_Trassa> trassa;
    // Position lookups use the grid (false: they walk the list; same answers, slower).
    bool indexed = true;

    RQ_AI_TrassaBlocks() = default;
    ~RQ_AI_TrassaBlocks();
    RQ_AI_TrassaBlocks(const RQ_AI_TrassaBlocks&) = delete;
    RQ_AI_TrassaBlocks& operator=(const RQ_AI_TrassaBlocks&) = delete;

    // Builds one block per directed edge reachable from the route's entries.
    void Init(RQ_AI_Trassa* route);
    void Build(RQ_WayPoint* p, RQ_AI_TrassaBlock* from);
    void Clear();
    void DestroySelf();

    int Count() const { return int(blocks.size()); }
    RQ_AI_TrassaBlock* At(int i) const { return blocks[size_t(i)].get(); }
    int IndexOf(const RQ_AI_TrassaBlock* b) const;

    // The racer window around progress c on the lap: -100 m .. +150 m, wrapping on a circuit.
    void MarkBlocksByDist(float c);
    // The block under p that best faces dir (marked blocks only unless isTraffic); count gets the
    // number of blocks containing p. Outside every quad: the nearest by centre line, isOut set.
    RQ_AI_TrassaBlock* UnderBlock(bool isTraffic, eng::Vec2 p, eng::Vec2 dir, int& count, bool& isOut) const;
    // The block (marked unless isTraffic) whose centre line is nearest to p; the earlier on a tie.
    RQ_AI_TrassaBlock* FindByPerpendicular(eng::Vec2 p, bool isTraffic) const;
    // Distance label of q: the first block containing it, else (when allowed) the nearest block.
    float GetDistByPos(eng::Vec2 q, bool mayUseNearest) const;
    // The first block whose quad contains p.
    RQ_AI_TrassaBlock* Intersecion(eng::Vec2 p) const;
    // Among blocks not facing against e, the one whose centre line is nearest to p.
    RQ_AI_TrassaBlock* NearByPerpendicular(eng::Vec2 p, eng::Vec2 e, float& outDist) const;
    // Every block whose centre line passes closer than radius to p, in list order.
    void GetNear(eng::Vec2 p, float radius, std::vector<RQ_AI_TrassaBlock*>& out) const;
    RQ_AI_TrassaBlock* GetBlock(const RQ_WayPoint* in, const RQ_WayPoint* out) const;

    RQ_AI_TrassaBlock* GetBlockByDist(float d) const;
    RQ_AI_TrassaBlock* GetBlockByOffset(float d) const;
    float GetAllDist() const;
    void MarkForSelectBackAll();

    void DrawDebug(eng::Color color) const;

private:
    using Filter = std::function<bool(const RQ_AI_TrassaBlock&)>;
    // The first block in list order that contains p and passes keep.
    RQ_AI_TrassaBlock* FirstContaining(eng::Vec2 p, const Filter& keep) const;
    // Every block containing p that passes keep, in list order.
    void AllContaining(eng::Vec2 p, const Filter& keep, std::vector<RQ_AI_TrassaBlock*>& out) const;
    // The block nearest to p by centre line among those passing keep (earlier on a tie).
    RQ_AI_TrassaBlock* Nearest(eng::Vec2 p, const Filter& keep, float& outDist) const;
    void BuildGrid();
    void NextStamp() const;

    // Uniform grid over the blocks' bounds: each cell lists the blocks overlapping it, by index.
    struct Grid {
        eng::Vec2 origin;
        float cell = 1;
        int nx = 0, nz = 0;
        std::vector<uint32_t> start;   // nx * nz + 1 offsets into items
        std::vector<uint32_t> items;   // block indices, ascending within a cell
        bool Empty() const { return nx == 0; }
        int CellX(float x) const;
        int CellZ(float z) const;
        // Block indices of cell (i, j), inside the grid.
        const uint32_t* Begin(int i, int j) const { return items.data() + start[size_t(j * nx + i)]; }
        const uint32_t* End(int i, int j) const { return items.data() + start[size_t(j * nx + i + 1)]; }
    };
    Grid grid_;
    std::map<std::pair<const RQ_WayPoint*, const RQ_WayPoint*>, RQ_AI_TrassaBlock*> edges_;
    mutable std::vector<uint32_t> seen_;  // visit stamps per block of the nearest search
    mutable uint32_t stamp_ = 0;
};
