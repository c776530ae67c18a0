#pragma once
// A pair of wheel references kept in a static list (not read by any behaviour).
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_CarDataWheel : public eng::Component {
public:
    static inline std::vector<eng::Ref<RQ_CarDataWheel>> wheels;

    eng::Ref<eng::SceneObject> Left;
    eng::Ref<eng::SceneObject> Right;

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("Left", &RQ_CarDataWheel::Left);
        f.Add("Right", &RQ_CarDataWheel::Right);
    }

    void OnStart() override;
    void OnDestroy() override;
};
