#pragma once
// A node of the road graph that racing bots, traffic cars and pedestrians move over. Each way
// point links to the way points that follow it and knows the road's half-width and the direction
// across the road. Routes write a travelled-distance label into every way point they reach.
//
// The direction across the road (`dir`) comes stored with the scene: the content generator runs
// BuildDir over the graph; play never recomputes it.
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_WayPoint : public eng::Component {
public:
    // Every live way point, in creation order.
    static inline std::vector<eng::Ref<RQ_WayPoint>> allWayPoints;

    float radius = 1;                           // half-width of the road here, metres
    std::vector<eng::Ref<RQ_WayPoint>> connect_to;  // the way points that follow (empty entries skipped)
    eng::Vec3 dir{-1, 0, 0};                    // horizontal unit vector from the left edge to the right
    float dist = 0;                             // distance label of the last route that reached it (0: none)
    bool stop = false;                          // a branch drivers do not take
    int flag = 0;                               // scratch visit mark of route walks

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("radius", &RQ_WayPoint::radius);
        f.Add("connect_to", &RQ_WayPoint::connect_to);
        f.Add("dir", &RQ_WayPoint::dir);
        f.Add("stop", &RQ_WayPoint::stop);
    }

    void OnCreate() override;
    void OnDestroy() override;

    eng::Vec3 GetPosW() const;
    // The left / right road edge, moved offset metres inward.
    eng::Vec3 GetLeft(float offset) const;
    eng::Vec3 GetRight(float offset) const;
    // Either way point links to the other.
    bool isConnected(const RQ_WayPoint* other) const;

    // Every registered way point linking to w (its predecessors), in registry order.
    static std::vector<RQ_WayPoint*> GetAllConnectedTo(const RQ_WayPoint* w);
    // Fills an empty registry with every way point of the loaded scenes.
    static void UpAllWayPoints();
    // UpAllWayPoints, then BuildDir on every registered way point.
    static void UpAllDirs();
    // Recomputes dir from the neighbours (the content tool's step).
    void BuildDir();
    // Walking the graph backwards is not supported.
    void ToBack();
};
