#pragma once
// The scene's race templates. So far it carries the look of respawning cars.
#include <memory>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

namespace eng {
class Material;
}

class RQ_RaceSettings : public eng::Component {
public:
    static inline eng::Ref<RQ_RaceSettings> me;  // set at creation
    std::shared_ptr<eng::Material> RespauMaterial;  // material of respawning cars

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("RespauMaterial", &RQ_RaceSettings::RespauMaterial);
    }
    void OnCreate() override;
    void OnDestroy() override;
};
