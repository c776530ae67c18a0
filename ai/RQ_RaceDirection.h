#pragma once
// A checkpoint: an arrow with a trigger volume along a race route (a child of the route) or along
// a time trial's course. One is shown at a time: when a player's vehicle drives through it, it
// shows the next one, disappears, plays its effect and tells its listener. On a circuit the
// checkpoints form a ring; on the last lap the ring stops after the last one, which points at the
// finish.
#include <functional>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

#include "platform/render/Particles.h"

namespace eng {
class Collider;
}  // namespace eng

class RQ_AI_Trassa;

class RQ_RaceDirection : public eng::Component {
public:
    using TakeCallBack = std::function<void(RQ_RaceDirection*)>;

    eng::Ref<eng::ParticleSystem> TakeParticles;  // played where the checkpoint is taken (optional)
    eng::Ref<RQ_RaceDirection> next;
    float distToStart = 0;  // distance label of its position on the race route
    bool isSprint = false;
    TakeCallBack takeCallBack;

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("TakeParticles", &RQ_RaceDirection::TakeParticles);
    }

    // Prepares the checkpoints under a lap race's route (after the route's own initialisation).
    static void Init(RQ_AI_Trassa* route);
    // Links to n and turns the arrow along the way from n to this one.
    void SetNext(RQ_RaceDirection* n);
    // Shows the next checkpoint, unless the final lap has come back past it.
    void NextAcitvateIfNeed();

    void OnEnable() override;
    void OnTriggerEnter(eng::Collider* other) override;

    // The arrow's pose: forward along the ground from `from` to this checkpoint.
    void TurnFrom(eng::Vec3 from);
};
