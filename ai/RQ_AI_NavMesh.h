#pragma once
// An experimental navigation-mesh driver: at creation it takes the navigation-mesh agent of its
// object and makes a path; every second of real time it asks the agent for a path to curMoveTo,
// and it draws the path's corners as development lines. Nothing in play adds it.
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "platform/navigation/NavMesh.h"

class RQ_AI_NavMesh : public eng::Component {
public:
    eng::Ref<eng::NavMeshAgent> agent;
    eng::Ref<eng::Transform> curMoveTo;  // where the path leads
    eng::NavMeshPath path;
    float lastTimeUpdate = 0;  // real ms of the last path request

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("curMoveTo", &RQ_AI_NavMesh::curMoveTo);
    }

    void OnCreate() override;
    void OnUpdate() override;
};
