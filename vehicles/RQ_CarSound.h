#pragma once
// The engine-sound type of a car (editor data).
#include <string>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_CarControl;

class RQ_CarSound : public eng::Component {
public:
    eng::Ref<RQ_CarControl> car;  // found before the first frame
    std::string engineType;

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("engineType", &RQ_CarSound::engineType);
    }

    void OnStart() override;
};
