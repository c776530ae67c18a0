#pragma once
// The traffic car's block chain: the block the car drives on and, after it, at least 10 m of the
// blocks a traffic driver takes (random at branches), and the target a given distance ahead
// along that chain. The chain is kept until the car strays 3 m from its current block.
#include <memory>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"

class RQ_AI_TrassaBlock;
class RQ_AI_TrassaBlocks;
class RQ_InputControl;

class RQ_CalcWayBlocks {
public:
    static constexpr float kKeepDist = 3;     // metres from the centre line the block is kept
    static constexpr float kChainLength = 10;  // metres the chain covers at least
    static constexpr float kTurnSpeed = 7;     // m/s through a junction turn

    eng::Ref<RQ_InputControl> input;
    eng::Vec2 car_pos, car_dir;
    eng::Vec2 move_to;
    RQ_AI_TrassaBlock* curBlock = nullptr;
    std::vector<RQ_AI_TrassaBlock*> blocks;  // the chain, starting with curBlock
    std::shared_ptr<RQ_AI_TrassaBlocks> blocks_held;  // keeps the chain's blocks alive

    // The target distAhead metres along the chain from the car's foot point on its block; the
    // previous target while the driver has no route or the chain is too short.
    eng::Vec2 Caclulate(eng::Vec2 carPos, eng::Vec2 carDir, float distAhead);
    // A new current block (the nearest not facing against the car) and its chain.
    void CaclulateCurBlocks();
    // Appends block and its traffic successors until the chain is maxLength long.
    void CalcBlocks(RQ_AI_TrassaBlock* block, float maxLength, float lengthSoFar);
    void UpMoveTo(float distAhead);
    // The highest speed (m/s) at which a car at carPos heading carDir, able to slow down by
    // decel m/s², still makes every bend of its chain: a block turned against the car's heading
    // can be entered only at BendSpeed of that angle. Unbounded (infinity) on a straight chain.
    float SpeedForBends(eng::Vec2 carPos, eng::Vec2 carDir, float decel) const;
    // The speed a block turned by the given cosine against the heading is entered at: no limit
    // up to 15 degrees (lane changes), falling to kTurnSpeed at 45 degrees (the diagonal of a
    // junction turn) and beyond.
    static float BendSpeed(float cosAngle);
    void Forget();
    void DrawDebug() const;
};
