/*
 * Works once, on the first update: the person gets fists, then the named weapon, and the result
 * goes to SetSelectWeapone. The chainsaw is an object of its own from the pool, while the other
 * weapons are components on the person's object. "Hand", an unknown name or a failed chainsaw
 * leaves the result null, and that null is still passed on.
 */
#include "characters/RQ_HoldWeapone.h"

#include "characters/RQ_Chainsaw.h"
#include "platform/audio/AudioSource.h"
#include "characters/RQ_PlayerControl.h"
#include "characters/RQ_PlayerGlobalData.h"
#include "characters/RQ_PlayerWeaponeAk47.h"
#include "characters/RQ_PlayerWeaponeBomb.h"
#include "characters/RQ_PlayerWeaponeDetonator.h"
#include "characters/RQ_PlayerWeaponeHand.h"
#include "characters/RQ_PlayerWeaponeUzi.h"
#include "characters/Zv_PlayerWeaponeGun.h"
#include "frame/RQ_CachObj.h"
#include "platform/core/Log.h"

namespace {

// Reuses a weapon component the person already has, so none is added twice. Init runs in both
// cases, before the weapon can be selected.
template <class T>
RQ_Weapone* Own(RQ_PlayerControl* p) {
    T* w = p->object()->GetComponent<T>();
    if (!w) w = p->object()->AddComponent<T>();
    w->Init();
    return w;
}

RQ_Weapone* Chainsaw(RQ_PlayerControl* p) {
    const RQ_PlayerGlobalData* data = RQ_PlayerGlobalData::me.get();
    eng::SceneObject* tmpl = data ? data->weapones.Chainsaw.get() : nullptr;
    RQ_CachObj* pool = RQ_CachObj::me();
    if (!tmpl || !pool) return nullptr;
    eng::SceneObject* o = pool->Get(tmpl);
    RQ_Chainsaw* saw = o ? o->GetComponent<RQ_Chainsaw>() : nullptr;
    if (saw) saw->InitToPlayer(p, pool->ItemOf(o));
    return saw;
}

}  // namespace

void RQ_HoldWeapone::OnUpdate() {
    if (done) return;
    // Set before the person is looked up, so a missing person is logged once and not on every
    // frame.
    done = true;
    RQ_PlayerControl* p = object()->GetComponent<RQ_PlayerControl>();
    if (!p) {
        eng::Log::Error("RQ_HoldWeapone on \"" + object()->name + "\": no person to hold the weapon");
        return;
    }
    Own<RQ_PlayerWeaponeHand>(p);
    RQ_Weapone* w = nullptr;
    if (weapone == "Gun") w = Own<Zv_PlayerWeaponeGun>(p);
    else if (weapone == "Uzi") w = Own<RQ_PlayerWeaponeUzi>(p);
    else if (weapone == "Ak47") w = Own<RQ_PlayerWeaponeAk47>(p);
    else if (weapone == "Bomb") w = Own<RQ_PlayerWeaponeBomb>(p);
    else if (weapone == "Detonator") w = Own<RQ_PlayerWeaponeDetonator>(p);
    else if (weapone == "Chainsaw") w = Chainsaw(p);
    else if (weapone != "Hand")
        eng::Log::Error("RQ_HoldWeapone on \"" + object()->name + "\": field \"weapone\": unknown weapon \"" + weapone +
                        "\"; fists instead");
    if (weapone == "Chainsaw" && !w)
        eng::Log::Error("RQ_HoldWeapone on \"" + object()->name + "\": no chainsaw model in the people's data; fists instead");
    p->SetSelectWeapone(w);
}

QV_COMPONENT(RQ_HoldWeapone);
