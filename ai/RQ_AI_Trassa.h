#pragma once
// A route: the part of the way-point graph one use drives over (a lap race or sprint, the car
// traffic network, the pedestrians' walkways). Initialising it labels every way point it reaches
// with the travelled distance from its entry and cuts the reachable graph into blocks. Traffic
// and pedestrian routes are adopted (and initialised) by the traffic spawner of their kind; race
// routes are templates a race clones, each owning its way points as child objects, and the race
// shows them on the minimap as a ribbon mesh.
#include <memory>
#include <vector>

#include "ai/RQ_AI_TrassaBlocks.h"
#include "ai/RQ_ControlArray.h"
#include "ai/RQ_WayPoint.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_AI_Trassa : public eng::Component {
public:
    enum class Type : int32_t { Race = 0, Traffic = 1, Pedestrian = 2 };

    // The ribbon mesh of a route: both road edges of every edge of the graph, one quad per edge.
    class GeneratedMesh {
    public:
        eng::Ref<RQ_AI_Trassa> use_trassa;
        bool forMiniMap = false;
        std::vector<eng::Vec3> vertices;
        std::vector<int> triangles;
        int curVbOffset = 0;
        int curIbOffset = 0;

        // Builds at once; throws when the route lacks its mesh filter or renderer.
        GeneratedMesh(RQ_AI_Trassa* route, bool miniMap);
        void UpdateMesh();

    private:
        void Walk(RQ_WayPoint* p, bool fill);
    };

    // Every route in play.
    static inline std::vector<eng::Ref<RQ_AI_Trassa>> trasses;

    Type type = Type::Race;
    bool HideMeshInGame = true;
    eng::Ref<RQ_WayPoint> start_id;
    eng::Ref<RQ_WayPoint> finish_id;  // start_id again on a circuit
    int lap_count = 1;
    std::vector<eng::Ref<eng::Transform>> startRacePoses;  // grid slots, in grid order
    float all_dist = 0;  // lap length on a circuit, route length on a sprint
    std::unique_ptr<GeneratedMesh> show_map;
    std::shared_ptr<RQ_AI_TrassaBlocks> blocks = std::make_shared<RQ_AI_TrassaBlocks>();
    std::vector<eng::Ref<RQ_WayPoint>> traffic_ids;  // entries of traffic and pedestrian routes
    RQ_ControlArray::Type spawnType = RQ_ControlArray::Type::None;

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("type", &RQ_AI_Trassa::type);
        f.Add("HideMeshInGame", &RQ_AI_Trassa::HideMeshInGame);
        f.Add("start_id", &RQ_AI_Trassa::start_id);
        f.Add("finish_id", &RQ_AI_Trassa::finish_id);
        f.Add("lap_count", &RQ_AI_Trassa::lap_count);
        f.Add("startRacePoses", &RQ_AI_Trassa::startRacePoses);
        f.Add("traffic_ids", &RQ_AI_Trassa::traffic_ids);
    }

    RQ_AI_Trassa();
    ~RQ_AI_Trassa() override;

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

    // Relabels the way points this route reaches and rebuilds its blocks.
    void Init();
    // Depth-first distance relaxation from p at distance d.
    void CalcDist(RQ_WayPoint* p, float d);
    bool isSprint() const;
    // Shows the route on the minimap layer as the ribbon mesh "Generated".
    void ShowMeshForMiniMap();
    // Forgets the route's data, leaves the registry and destroys its object.
    void DestroySelf();

    // The route's entry way points (traffic_ids, or start_id for a race).
    std::vector<RQ_WayPoint*> Entries() const;
};

QV_ENUM_NAMES(RQ_AI_Trassa::Type, "Race", "Traffic", "Pedestrian")
