/*
 * Supplies the bomb model for the throwing cycle and hands a released bomb its pool entry and the
 * thrower's input.
 */
#include "characters/RQ_PlayerWeaponeBomb.h"

#include "characters/RQ_Bomb.h"
#include "characters/RQ_PlayerGlobalData.h"
#include "platform/core/Log.h"

std::shared_ptr<RQ_CachObj::Item> RQ_PlayerWeaponeBomb::CreateCachObj() {
    RQ_PlayerGlobalData* data = RQ_PlayerGlobalData::me.get();
    return FromPool(data ? data->weapones.Bomb.get() : nullptr, "Bomb");
}

void RQ_PlayerWeaponeBomb::Released(eng::SceneObject* model) {
    RQ_Bomb* bomb = model->GetComponent<RQ_Bomb>();
    if (!bomb) {
        eng::Log::Error("The bomb model " + model->name + " has no RQ_Bomb");
        return;
    }
    // The entry is passed on here because OnUpdate clears cachItem as soon as this returns.
    bomb->ourCach = cachItem;
    bomb->Install(Input());
}

QV_COMPONENT(RQ_PlayerWeaponeBomb);
