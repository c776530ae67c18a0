/*
 * Supplies the rifle's pooled model from the shared person data and aims it once the arms are
 * posed.
 */
#include "characters/RQ_PlayerWeaponeAk47.h"

#include "characters/RQ_PlayerGlobalData.h"
#include "platform/core/Object.h"

std::shared_ptr<RQ_CachObj::Item> RQ_PlayerWeaponeAk47::CreateCachObj() {
    RQ_PlayerGlobalData* data = RQ_PlayerGlobalData::me.get();
    return FromPool(data ? data->weapones.Ak47.get() : nullptr, "Ak47");
}

void RQ_PlayerWeaponeAk47::AfterPose() {
    eng::SceneObject* model = cachItem ? cachItem->obj.get() : nullptr;
    // Runs after the pose because the hand's final position sets the direction.
    if (eng::Transform* l = lHand.get(); model && l) model->transform()->LookAt(l->position());
}

QV_COMPONENT(RQ_PlayerWeaponeAk47);
