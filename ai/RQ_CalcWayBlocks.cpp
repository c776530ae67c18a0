#include "ai/RQ_CalcWayBlocks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ai/RQ_AI.h"
#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_AI_TrassaBlock.h"
#include "ai/RQ_AI_TrassaBlocks.h"
#include "platform/render/Debug.h"
#include "players/RQ_InputControl.h"

using eng::Vec2;
using eng::Vec3;

namespace {

RQ_AI_Trassa* RouteOf(RQ_InputControl* in) {
    RQ_AI* ai = in ? in->ai.get() : nullptr;
    return ai ? ai->GetTrassa() : nullptr;
}

}  // namespace

Vec2 RQ_CalcWayBlocks::Caclulate(Vec2 carPos, Vec2 carDir, float distAhead) {
    RQ_AI_Trassa* route = RouteOf(input.get());
    if (!route) return move_to;
    car_pos = carPos;
    car_dir = carDir;
    // A chain of another route's blocks (the driver was handed a new route) is dropped too.
    if (curBlock && (blocks_held != route->blocks || curBlock->PerpendicularDist(car_pos) > kKeepDist)) curBlock = nullptr;
    if (!curBlock) CaclulateCurBlocks();
    UpMoveTo(distAhead);
    return move_to;
}

void RQ_CalcWayBlocks::CaclulateCurBlocks() {
    blocks.clear();
    RQ_AI_Trassa* route = RouteOf(input.get());
    blocks_held = route ? route->blocks : nullptr;
    if (!blocks_held) return;
    float dist = 0;
    curBlock = blocks_held->NearByPerpendicular(car_pos, car_dir, dist);
    if (curBlock) CalcBlocks(curBlock, kChainLength, 0);
}

void RQ_CalcWayBlocks::CalcBlocks(RQ_AI_TrassaBlock* block, float maxLength, float lengthSoFar) {
    // A ring of near-zero-length junction blocks would never add up to the length: the chain
    // also ends after a few dozen blocks.
    constexpr size_t kMaxBlocks = 64;
    if (!block) return;
    blocks.push_back(block);
    // The length counts from the end of the first block: the car's own block is only partly ahead.
    while (lengthSoFar < maxLength && blocks.size() < kMaxBlocks) {
        const RQ_AI_TrassaBlock* last = blocks.back();
        RQ_AI_TrassaBlock* next = last->NextForTraffic(last->pos_in3, last->dir3);
        if (!next) break;
        blocks.push_back(next);
        lengthSoFar += next->dist;
    }
}

void RQ_CalcWayBlocks::UpMoveTo(float d) {
    for (size_t i = 0; i < blocks.size(); ++i) {
        const RQ_AI_TrassaBlock* b = blocks[i];
        if (i == 0) {
            const Vec2 foot = b->Perpendicular(car_pos);
            const float rest = (b->pos_out - foot).Magnitude();
            if (d < rest) {
                move_to = foot + b->dir * d;
                return;
            }
            d -= rest;
            continue;
        }
        if (d < b->dist) {
            move_to = b->pos_in + b->dir * d;
            return;
        }
        d -= b->dist;
    }
}

float RQ_CalcWayBlocks::BendSpeed(float cosAngle) {
    constexpr float kStraight = 0.9659258f;  // cos 15 degrees
    constexpr float kTurn = 0.7071068f;      // cos 45 degrees
    constexpr float kFast = 20;              // m/s at 15 degrees
    if (cosAngle >= kStraight) return std::numeric_limits<float>::infinity();
    if (cosAngle <= kTurn) return kTurnSpeed;
    const float a = std::acos(cosAngle) * 180 / eng::kPi;
    return kFast + (kTurnSpeed - kFast) * (a - 15) / 30;
}

float RQ_CalcWayBlocks::SpeedForBends(Vec2 carPos, Vec2 carDir, float decel) const {
    float best = std::numeric_limits<float>::infinity();
    float s = 0;  // from the car to the start of the block
    for (size_t i = 0; i < blocks.size(); ++i) {
        const RQ_AI_TrassaBlock* b = blocks[i];
        const float v = BendSpeed(Vec2::Dot(carDir, b->dir));
        best = std::min(best, std::sqrt(v * v + 2 * decel * s));
        s += i == 0 ? (b->pos_out - b->Perpendicular(carPos)).Magnitude() : b->dist;
    }
    return best;
}

void RQ_CalcWayBlocks::Forget() {
    blocks.clear();
    curBlock = nullptr;
    blocks_held.reset();
}

void RQ_CalcWayBlocks::DrawDebug() const {
    for (const RQ_AI_TrassaBlock* b : blocks) b->DrawDebug(eng::Color(0, 1, 0, 1));
    RQ_AI::DebugDrawLine(car_pos, move_to, eng::Color(1, 1, 0, 1));
}
