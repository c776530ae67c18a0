/*
 * Clones the mount's weapon template once, remembers the result in created and refills that weapon
 * on later calls.
 */
#include "characters/RQ_WeaponeSetup.h"

#include "library/RQ_Zelqa_Help.h"
#include "platform/core/World.h"

void RQ_WeaponeSetup::OnStart() {
    if (ForceInitInGame) Create();
}

RQ_Weapone* RQ_WeaponeSetup::Create() {
    RQ_Weapone* tmpl = SelectPrefab.get();
    if (tmpl && !created) {
        eng::World* w = object()->world();
        if (eng::SceneObject* copy = w ? w->Clone(tmpl->object(), transform()) : nullptr) {
            RQ_Zelqa_Help::ResetLocal(copy->transform());
            if (RQ_Weapone* made = copy->GetComponent<RQ_Weapone>()) {
                // InfinityItems and created are set before Init, so code that runs inside Init
                // already finds both in place.
                made->InfinityItems = ForceInitInGame;
                created = made;
                made->Init();
            }
        }
    }
    RQ_Weapone* made = created.get();
    if (made) made->FillStep();
    return made;
}

QV_COMPONENT(RQ_WeaponeSetup);
