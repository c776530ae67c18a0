#pragma once
// The pedestrian's guide polyline: from where the walker stands, up to maxDist metres along the
// pedestrian route, forwards or (when the walker faces against its block) backwards, and the
// walls of the blocks it passes for the obstacle rays.
#include <memory>

#include "ai/GuidePolyline.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_AI_TrassaBlock;
class RQ_AI_TrassaBlocks;
class RQ_InputControl;

class RQ_AI_CalcWayBlocks : public eng::Component, public GuidePolyline {
public:
    eng::Ref<RQ_InputControl> input;
    eng::Vec2 car_pos, car_dir;
    RQ_AI_TrassaBlock* block_on = nullptr;  // current block (kept alive by blocks_held)
    std::shared_ptr<RQ_AI_TrassaBlocks> blocks_held;
    int block_on_count = 0;    // blocks containing the position at the last search
    float out_block_time = 0;  // game ms since the walker is outside every block; 0 inside
    float maxDist = 60;        // polyline length, m

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("maxDist", &RQ_AI_CalcWayBlocks::maxDist);
    }

    void OnCreate() override;
    void OnDestroy() override;

    // The polyline from p for a walker heading along e; forwards along the route when follow is
    // set or the walker faces along its block, else backwards.
    void Caclulate(eng::Vec2 p, eng::Vec2 e, bool followBlockDir);
    void CalcWayBlocks(RQ_AI_TrassaBlock* block, eng::Vec2 start, eng::Vec2 dir, float lengthSoFar);
    void CalcWayBlocksBack(RQ_AI_TrassaBlock* block, eng::Vec2 start, eng::Vec2 dir, float lengthSoFar);
    float GetAngeToBlock(const RQ_AI_TrassaBlock* block, eng::Vec2 point) const {
        return GuidePolyline::GetAngeToBlock(car_dir, block, point);
    }
    // The walls of the passed blocks (no vehicle outlines for pedestrians).
    void BuildLines();
    // Not built for pedestrians.
    bool isMaxSpeedIntersect(const RQ_LineVector2& segment);
    // The position lies in the inset corridor of the current block.
    bool InCorridor(eng::Vec2 p) const;
    void DrawDebug() const;

private:
    // The walk of CalcWayBlocks (forwards) and CalcWayBlocksBack (back).
    void Walk(RQ_AI_TrassaBlock* block, eng::Vec2 start, eng::Vec2 dir, float lengthSoFar, bool back);
};
