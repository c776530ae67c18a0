/*
 * Fires the car's gun for both the player and a bot. Each update handles the held trigger, turns
 * the turret and then the bot's slower rhythm; both ways end in Fire, which checks the delay and
 * ammunition and hands the shot to RQ_WeaponeBullet.
 */
#include "characters/RQ_WeaponeGun1.h"

#include <algorithm>

#include "characters/RQ_WeaponeBullet.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/audio/AudioSource.h"
#include "players/RQ_Control.h"

RQ_WeaponeGun1::RQ_WeaponeGun1() {
    type = Type::CarBullet;
    InitItemCount(30);
}

bool RQ_WeaponeGun1::AddOne() {
    const int max = GetMaxCount();
    if (itemCount() >= max) return false;
    // Integer division makes a quarter of 30 equal 7, so 10 becomes 17 and 25 stops at 30.
    SetItemCount(std::min(itemCount() + max / 4, max));
    return true;
}

void RQ_WeaponeGun1::Fire() {
    if (!RQ_Zelqa_Time::GamePassed(last_time_shot, kShotMs) || itemCount() <= 0) return;
    MinusOneItem();
    if (eng::AudioSource* a = ShotSound.get()) a->Play();
    const eng::Transform* muzzle = Stvol.get();
    RQ_WeaponeBullet::Create(control.get(), muzzle ? muzzle->position() : transform()->position());
}

void RQ_WeaponeGun1::OnUpdate() {
    if (firePressed) Fire();
    LookAt(root.get());
    if (!GetCanUpdateAi()) return;
    RQ_Control* owner = control.get();
    if (owner && owner->to_fire && RQ_Zelqa_Time::GamePassed(last_time_shot, kAiShotMs)) Fire();
}

QV_COMPONENT(RQ_WeaponeGun1);
