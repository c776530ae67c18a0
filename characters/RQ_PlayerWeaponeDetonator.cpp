/*
 * Sets off bombs through the player's input, then switches a living owner to the first bomb weapon
 * in its list.
 */
#include "characters/RQ_PlayerWeaponeDetonator.h"

#include "characters/RQ_Bomb.h"
#include "characters/RQ_PlayerControl.h"
#include "characters/RQ_PlayerGlobalData.h"
#include "characters/RQ_PlayerWeaponeBomb.h"

std::shared_ptr<RQ_CachObj::Item> RQ_PlayerWeaponeDetonator::CreateCachObj() {
    RQ_PlayerGlobalData* data = RQ_PlayerGlobalData::me.get();
    return FromPool(data ? data->weapones.Detonator.get() : nullptr, "Detonator");
}

void RQ_PlayerWeaponeDetonator::Fire() {
    RQ_Bomb::Activate(Input());
    RQ_Control* owner = player ? static_cast<RQ_Control*>(player.get()) : control.get();
    // The bombs have gone off by now; a dead owner only misses the switch.
    if (!owner || owner->live() <= 0) return;
    firePressed = false;
    // The loop walks a copy, so it does not depend on the owner's list while SetSelectWeapone
    // runs.
    const std::vector<eng::Ref<RQ_Weapone>> list = owner->weapones;
    for (const auto& r : list)
        if (auto* bomb = dynamic_cast<RQ_PlayerWeaponeBomb*>(r.get())) {
            owner->SetSelectWeapone(bomb);
            break;
        }
}

QV_COMPONENT(RQ_PlayerWeaponeDetonator);
