#pragma once
// Scene singleton with the default engine for cars without their own and the collision-effect
// templates.
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "vehicles/RQ_CarEngine.h"

class RQ_CarData : public eng::Component {
public:
    static inline eng::Ref<RQ_CarData> me;

    eng::Ref<RQ_CarEngine> DefEngine;
    std::vector<eng::Ref<eng::SceneObject>> impactParticles;  // three templates by strength

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("DefEngine", &RQ_CarData::DefEngine);
        f.Add("impactParticles", &RQ_CarData::impactParticles);
    }

    void OnCreate() override;
    void OnDestroy() override;
};
