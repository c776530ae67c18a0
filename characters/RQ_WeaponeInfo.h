#pragma once
// What a weapon model tells the weapon that holds it: the crosshair, the muzzle with its flashes
// and how the model sits in the hand.
#include <memory>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/ui/Sprite.h"

class RQ_WeaponeInfo : public eng::Component {
public:
    std::shared_ptr<eng::ui::Sprite> pointer;              // crosshair while the weapon is selected
    eng::Ref<eng::Transform> firePoint;                    // muzzle
    std::vector<eng::Ref<eng::SceneObject>> firePartiles;  // muzzle-flash effect templates
    eng::Vec3 baseRot;                                     // hand rotation, degrees
    eng::Vec3 basePos;                                     // hand position
    int lastIndex = 0;                                     // cursor of the flash cycle

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("pointer", &RQ_WeaponeInfo::pointer);
        f.Add("firePoint", &RQ_WeaponeInfo::firePoint);
        f.Add("firePartiles", &RQ_WeaponeInfo::firePartiles);
        f.Add("baseRot", &RQ_WeaponeInfo::baseRot);
        f.Add("basePos", &RQ_WeaponeInfo::basePos);
    }

    // The next muzzle flash in turn (the cursor moves first), or null without any.
    eng::SceneObject* GetPartiles();
};
