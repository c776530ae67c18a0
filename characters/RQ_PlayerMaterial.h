#pragma once
// Gives each person made from a template its own copy of the skin material with a random texture.
#include <memory>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Object.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"
#include "vehicles/RQ_RandomView.h"

class RQ_PlayerMaterial : public eng::Component, public RQ_RandomView {
public:
    std::shared_ptr<eng::Material> mat;                    // the skin material to replace
    std::vector<std::shared_ptr<eng::Texture>> textures;   // skins to choose from
    std::shared_ptr<eng::Texture> texture;                 // the current one
    std::shared_ptr<eng::Material> usedMatreial;           // this person's copy of mat

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("mat", &RQ_PlayerMaterial::mat);
        f.Add("textures", &RQ_PlayerMaterial::textures);
    }

    void OnStart() override;
    // A new random skin.
    void ChangeView() override;
    void ChangeDefMatToNewOnAll();
    void Apply();
};
