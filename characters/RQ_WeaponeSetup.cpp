#include "characters/RQ_WeaponeSetup.h"

#include "library/RQ_Zelqa_Help.h"
#include "platform/core/World.h"
#include "players/RQ_Control.h"

RQ_Weapone* RQ_WeaponeSetup::Create() {
    RQ_Weapone* tmpl = SelectPrefab.get();
    if (tmpl && !created) {
        eng::World* w = object()->world() ? object()->world() : eng::World::Current();
        if (eng::SceneObject* copy = w->Clone(tmpl->object(), transform())) {
            RQ_Zelqa_Help::ResetLocal(copy->transform());
            created = copy->GetComponent<RQ_Weapone>();
        }
    }
    return created.get();
}

QV_COMPONENT(RQ_WeaponeSetup);
