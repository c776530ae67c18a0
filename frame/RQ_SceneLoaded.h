#pragma once
// The marker of an additive scene. A marker that names a start object makes it the actor the
// first local player starts with (split screen creates player 1 from it).
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_Control;

class RQ_SceneLoaded : public eng::Component {
public:
    eng::Ref<RQ_Control> makeCurrent;  // the first player's start object; usually empty

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("makeCurrent", &RQ_SceneLoaded::makeCurrent);
    }

    void OnCreate() override;
};
