/*
 * Takes the Uzi model from the global weapon data; shooting and posing are the base class's.
 */
#include "characters/RQ_PlayerWeaponeUzi.h"

#include "characters/RQ_PlayerGlobalData.h"

std::shared_ptr<RQ_CachObj::Item> RQ_PlayerWeaponeUzi::CreateCachObj() {
    RQ_PlayerGlobalData* data = RQ_PlayerGlobalData::me.get();
    return FromPool(data ? data->weapones.Uzi.get() : nullptr, "Uzi");
}

QV_COMPONENT(RQ_PlayerWeaponeUzi);
