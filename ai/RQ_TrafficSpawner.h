#pragma once
// Keeps traffic of one kind around the first player (one spawner per kind). Routes of the kind
// register with it and are initialised when it adopts them; the drivers read its routes. Each
// frame, at an interval that grows with the actors it has out, it looks for a free spot on its
// routes just beyond MinDist from the camera, near where player 1 will be in 3 s, and enables a
// pooled pedestrian there, or a pooled car with a pooled pedestrian at the wheel.
#include <array>
#include <vector>

#include "ai/RQ_ControlArray.h"
#include "frame/RQ_OnReleaseGameCheck.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_AI_Trassa;
class RQ_AI_TrassaBlock;
class RQ_TrafficItem;

class RQ_TrafficSpawner : public RQ_OnReleaseGameCheck {
public:
    RQ_ControlArray::Type type = RQ_ControlArray::Type::Human;
    int MaxCount = 5;    // no search while count reaches it; scales the interval
    float MinDist = 15;  // spawn distance from the camera and block search radius; the actors' despawn base
    int count = 0;       // actors of this kind it has out
    float last_time_create = 0;  // game ms of the last attempt
    float spawnTime = 1000;      // ms between attempts
    std::vector<eng::Ref<RQ_AI_Trassa>> trasses;
    static inline std::array<eng::Ref<RQ_TrafficSpawner>, 4> arrByType{};
    static inline eng::Ref<RQ_TrafficSpawner> human;

    // The spot chosen by the last search.
    struct Spot {
        float dist = -1;  // camera distance; -1 none
        eng::Vec3 pos;
        eng::Quat rot;
    };

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("type", &RQ_TrafficSpawner::type);
        f.Add("MaxCount", &RQ_TrafficSpawner::MaxCount);
        f.Add("MinDist", &RQ_TrafficSpawner::MinDist);
    }

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;
    bool CheckOnRelease() override;

    float usedMinDist() const { return MinDist; }
    static RQ_TrafficSpawner* GetByType(RQ_ControlArray::Type t);
    // The spawner's MinDist; without a spawner 60 for cars and 30 for any other kind.
    static float GetMinDist(RQ_ControlArray::Type t);
    // Adopts a route of this kind once and initialises it.
    void AddTrassaIfNeed(RQ_AI_Trassa* ad);
    RQ_AI_Trassa* FirstTrassa() const;
    // The pool of this kind can give an actor.
    bool CanCreateNew() const;
    // Takes an actor of this kind from its pool and counts it; the interval grows with count.
    RQ_TrafficItem* GetOrCreate();
    void UpSpawnTime();
    // An actor it handed out was disabled.
    void minusOne(RQ_TrafficItem* item);

    // One spawn attempt: a spot, the ground under it, an actor placed there.
    void UpCreate();
    // The search reference: the first camera plus 3 s of player 1's ground velocity.
    static eng::Vec3 SearchReference();
    // The nearest free sample beyond MinDist from the camera on blocks within MinDist of the
    // reference; the camera distance, -1 for none.
    float CaclPoint(Spot& spot);
    // Takes sample p of block when it is farther than MinDist from the camera, nearer than the
    // spot so far and clear of every active actor by 4 m per axis.
    void CalcPointToUse(eng::Vec3 p, const RQ_AI_TrassaBlock& block, Spot& spot) const;

private:
    std::vector<RQ_AI_TrassaBlock*> near_;  // reused by the search
};
