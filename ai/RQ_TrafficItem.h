#pragma once
// The record every pooled actor carries: enabling it at a pose (a pedestrian on its own AI input,
// a car with or without a pooled driver), despawning it when the first camera has left it behind,
// and giving it back to its pool.
#include "ai/RQ_ControlArray.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_Control;
class RQ_InputControl;

class RQ_TrafficItem : public eng::Component {
public:
    eng::Ref<RQ_Control> control;
    RQ_ControlArray::Type ourType = RQ_ControlArray::Type::None;
    eng::Ref<RQ_InputControl> ourInput;  // pedestrians: their own AI input
    float last_time_ok = 0;              // GameThisFrame when last near enough, ms
    float MinDist = 5;                   // despawn base distance, m
    bool holdNotBackToCach = false;      // held by its user: never despawned
    // Handed out by the traffic spawner of its kind, which counts it until it is disabled.
    bool countedBySpawner = false;
    static inline bool lastBack = false;

    void Init(RQ_ControlArray::Type setType);
    void EnalbeHuman(eng::Vec3 setPos, eng::Quat setRot);
    void EnalbeCar(RQ_TrafficItem* human, eng::Vec3 setPos, eng::Quat setRot);
    void BaseEnable();
    void Disable();
    void SetVehicle(RQ_Control*) {}

    void OnUpdate() override;
    // The despawn decision for the actor's current camera distance.
    bool isNeedFinita();
};
