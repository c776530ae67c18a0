#include "characters/RQ_WeaponeMine1.h"

#include "characters/RQ_WeaponMine.h"
#include "library/RQ_Zelqa_Time.h"
#include "players/RQ_Control.h"

void RQ_WeaponeMine1::Fire() {
    if (itemCount() <= 0 || !RQ_Zelqa_Time::GamePassed(last_time_shot, kShotMs)) return;
    MinusOneItem();
    const eng::SceneObject* kind = useMine.get();
    RQ_WeaponMine::Create(control.get(), kind ? kind->name : std::string());
}

void RQ_WeaponeMine1::OnUpdate() {
    if (firePressed) Fire();
    if (!GetCanUpdateAi()) return;
}

QV_COMPONENT(RQ_WeaponeMine1);
