#pragma once
// Hides the person's head while the player looks through the person's eyes: the head's materials
// are swapped for the scene root's empty material on every renderer of the person, and put back
// when the head is shown again. Also keeps the head and spine bones the first-person view uses.
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

class RQ_PlayerControl;

class RQ_PlayerHead : public eng::Component {
public:
    std::vector<std::shared_ptr<eng::Material>> HideMaterials;  // what the head is made of
    bool isHeadVisible = true;
    // Each renderer changed by hiding, with its materials before.
    std::vector<std::pair<eng::Ref<eng::MeshRenderer>, std::vector<std::shared_ptr<eng::Material>>>> wasMats;
    eng::Ref<RQ_PlayerControl> player;
    eng::Ref<eng::Transform> headTr;
    eng::Ref<eng::Transform> SpineTr;

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("HideMaterials", &RQ_PlayerHead::HideMaterials);
    }

    void OnStart() override;
    void SetVisibleHead(bool visible);
    bool isExists(const std::shared_ptr<eng::Material>& m) const;
    // The person and the bones (the first-person view may ask before the first frame).
    void FindBones();
};
