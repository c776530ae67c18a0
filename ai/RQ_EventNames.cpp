/*
 * Keeps a list of the existing holders and finds a route by the name of a holder's direct child,
 * going through the holders in the order they registered.
 */
#include "ai/RQ_EventNames.h"

#include <algorithm>

#include "ai/RQ_AI_Trassa.h"

void RQ_EventNames::OnCreate() {
    if (std::none_of(instances.begin(), instances.end(), [this](const eng::Ref<RQ_EventNames>& r) { return r.get() == this; }))
        instances.push_back(this);
}

void RQ_EventNames::OnDestroy() {
    std::erase_if(instances, [this](const eng::Ref<RQ_EventNames>& r) { return !r || r.get() == this; });
}

RQ_AI_Trassa* RQ_EventNames::GetByNameRace(std::string_view byName) {
    for (const auto& r : instances) {
        const RQ_EventNames* holder = r.get();
        if (!holder || holder->IsDestroyed()) continue;
        for (eng::Transform* child : holder->transform()->children()) {
            eng::SceneObject* o = child->object();
            if (o->IsDestroyed() || o->name != byName) continue;
            // A child with the right name but no route does not end the search; a later namesake
            // can still match.
            if (RQ_AI_Trassa* t = o->GetComponent<RQ_AI_Trassa>()) return t;
        }
    }
    return nullptr;
}

QV_COMPONENT(RQ_EventNames);
