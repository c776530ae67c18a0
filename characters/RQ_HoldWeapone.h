#pragma once
// A person placed in a scene with a hand weapon already in hand (the weapons demo): at its first
// frame the person gets fists and the weapon named by `weapone`, which is selected. A chainsaw is
// taken from the object pool as the weapon wheel hands one out. An unknown name is an error naming
// the object; the person keeps its fists.
#include <string>

#include "platform/core/Fields.h"
#include "platform/core/Object.h"

class RQ_HoldWeapone : public eng::Component {
public:
    // "Gun", "Uzi", "Ak47", "Bomb", "Detonator", "Chainsaw" or "Hand".
    std::string weapone = "Hand";
    bool done = false;

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("weapone", &RQ_HoldWeapone::weapone);
    }

    void OnUpdate() override;
};
