#pragma once
// A car's respawn: added by the controller (or by the destruction), it moves the car to the
// "CarRespaum" layer (other cars pass through it), puts a racing bot back on its route block or
// rights any other car in place, and shows the ghost material. After 2000 ms it gives the car its
// materials back and removes itself; the car returns to the "Car" layer.
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace eng {
class Material;
class MeshRenderer;
}  // namespace eng

class RQ_CarControl;

class RQ_CarRespaum : public eng::Component {
public:
    eng::Ref<RQ_CarControl> car;
    float time_respaum = 0;
    eng::Vec3 pos;
    eng::Vec3 p_in, p_out;
    // Each ghosted renderer with the materials it had.
    std::vector<std::pair<eng::Ref<eng::MeshRenderer>, std::vector<std::shared_ptr<eng::Material>>>> mats;

    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

    // Placement: a racer on its route block, any other car righted where it is.
    void StartRayCast();
    // Puts the car on the route block from p_in to p_out at the remaining distance r from the
    // exit (the block's midpoint when r lies outside the block); false when no ground is found
    // within 10 m below.
    bool PlaceOnBlock(eng::Vec3 block_in, eng::Vec3 block_out, float r, bool finished);
    // The point on the block's centre line r metres before its exit; the midpoint when r is
    // negative or longer than the block.
    static eng::Vec3 BlockPos(eng::Vec3 block_in, eng::Vec3 block_out, float r);

private:
    void Upright();
};
