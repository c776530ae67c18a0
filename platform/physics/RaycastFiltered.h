#pragma once
// A nearest-hit ray query that judges hits as the simulation finds them, with no hit buffer:
// the same answer as collecting every hit (RaycastAll) and taking the nearest one the filter
// accepts, the earlier-reported collider winning a tie, but the search stops looking beyond the
// nearest accepted hit. Triggers are never reported; the colliders of skipBody are not tested.
#include <span>

#include "platform/core/Math.h"
#include "platform/physics/Physics.h"

namespace eng {

class Body;

// Judges hits without side effects: a hit that could not beat the best one so far may not be
// shown to it at all.
class RayHitFilter {
public:
    virtual ~RayHitFilter() = default;
    virtual bool Accept(const RaycastHit& hit) const = 0;
    // Layers (bits) whose hits Accept always refuses: the search may leave their colliders out.
    virtual uint32_t RejectedLayers() const { return 0; }
};

// hit is written only when a hit is accepted.
bool RaycastNearestFiltered(const Ray& ray, RaycastHit& hit, float maxDistance, const Body* skipBody,
                            const RayHitFilter& filter);

// One ray of a group cast together.
struct GroupRay {
    Ray ray;
    float maxDistance = 0;
    RaycastHit hit;      // written only when found
    bool found = false;
};

// Rays cast close together (the wheels of one car): each ray gets exactly what
// RaycastNearestFiltered would give it alone, but the world's index is searched once, over a box
// holding every ray, and each ray is then met only with what that search found, in the order its
// own search would have met them.
void RaycastNearestFilteredGroup(std::span<GroupRay> rays, const Body* skipBody, const RayHitFilter& filter);

}  // namespace eng
