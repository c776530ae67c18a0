#pragma once
// Keeps traffic of one kind around the first player (one spawner per kind). Routes of the kind
// register with it and are initialised when it adopts them; the drivers read its routes.
#include <array>
#include <vector>

#include "ai/RQ_ControlArray.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_AI_Trassa;
class RQ_TrafficItem;

class RQ_TrafficSpawner : public eng::Component {
public:
    RQ_ControlArray::Type type = RQ_ControlArray::Type::Human;
    int MaxCount = 5;
    float MinDist = 15;  // spawn distance from the camera; the actors' despawn base
    int count = 0;       // actors of this kind it has out
    float last_time_create = 0;
    float spawnTime = 1000;
    std::vector<eng::Ref<RQ_AI_Trassa>> trasses;
    static inline std::array<eng::Ref<RQ_TrafficSpawner>, 4> arrByType{};
    static inline eng::Ref<RQ_TrafficSpawner> human;

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("type", &RQ_TrafficSpawner::type);
        f.Add("MaxCount", &RQ_TrafficSpawner::MaxCount);
        f.Add("MinDist", &RQ_TrafficSpawner::MinDist);
    }

    void OnCreate() override;
    void OnDestroy() override;

    float usedMinDist() const { return MinDist; }
    static RQ_TrafficSpawner* GetByType(RQ_ControlArray::Type t);
    // The spawner's MinDist; without a spawner 60 for cars and 30 for any other kind.
    static float GetMinDist(RQ_ControlArray::Type t);
    // Adopts a route of this kind once and initialises it.
    void AddTrassaIfNeed(RQ_AI_Trassa* ad);
    RQ_AI_Trassa* FirstTrassa() const;
    // An actor it handed out was disabled.
    void minusOne(RQ_TrafficItem* item);
};
