/*
 * Supplies the pistol's pooled object from the shared player data; without that data FromPool
 * receives a null template.
 */
#include "characters/Zv_PlayerWeaponeGun.h"

#include "characters/RQ_PlayerGlobalData.h"

std::shared_ptr<RQ_CachObj::Item> Zv_PlayerWeaponeGun::CreateCachObj() {
    RQ_PlayerGlobalData* data = RQ_PlayerGlobalData::me.get();
    return FromPool(data ? data->weapones.Gun.get() : nullptr, "Gun");
}

QV_COMPONENT(Zv_PlayerWeaponeGun);
