#pragma once
// A weapon mount on a car: the weapon template it carries and the weapon made from it. A race's
// weapon zone and the weapon wheel arm the car through Create; a mount with ForceInitInGame arms
// its car for good (endless ammunition) before its first frame.
#include "characters/RQ_Weapone.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_WeaponeSetup : public eng::Component {
public:
    eng::Ref<RQ_Weapone> SelectPrefab;  // the weapon template, or none
    bool ForceInitInGame = false;
    eng::Ref<RQ_Weapone> created;        // the weapon made from the template

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("SelectPrefab", &RQ_WeaponeSetup::SelectPrefab);
        f.Add("ForceInitInGame", &RQ_WeaponeSetup::ForceInitInGame);
    }

    void OnStart() override;

    // The mounted weapon, made from the template under the mount on the first call (it joins the
    // car with half a fill) and topped up by one fill on every call; null without a template.
    RQ_Weapone* Create();
};
