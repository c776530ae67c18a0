/*
 * Requests a path to the target at intervals and draws the latest one every frame.
 */
#include "ai/RQ_AI_NavMesh.h"

#include "library/RQ_Zelqa_Time.h"
#include "platform/render/Debug.h"

void RQ_AI_NavMesh::OnCreate() {
    agent = object()->GetComponent<eng::NavMeshAgent>();
    path = eng::NavMeshPath();
}

void RQ_AI_NavMesh::OnUpdate() {
    const float now = RQ_Zelqa_Time::Ms();
    if (now - lastTimeUpdate > 1000) {
        // Stamped before the check, so a missing agent or target also waits a full second before
        // the next try.
        lastTimeUpdate = now;
        const eng::NavMeshAgent* a = agent.get();
        const eng::Transform* target = curMoveTo.get();
        if (a && target) a->CalculatePath(target->position(), path);
    }
    for (size_t i = 1; i < path.corners.size(); ++i)
        eng::DebugLines::DrawLine(path.corners[i - 1], path.corners[i], eng::Color(0, 1, 1, 1));
}

QV_COMPONENT(RQ_AI_NavMesh);
