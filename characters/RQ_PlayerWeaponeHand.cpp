/*
 * Splits a punch into two steps joined by last_time_shot and wasShot. Fire stamps the time and
 * starts the arm animation; OnUpdate later looks for a victim once, so what counts is who stands
 * ahead at that moment. The victim falls through its own ragdoll.
 */
#include "characters/RQ_PlayerWeaponeHand.h"

#include "characters/RQ_PlayerControl.h"
#include "characters/RQ_PlayerGlobalData.h"
#include "characters/RQ_RagDoll.h"
#include "frame/RQ_CachParticles.h"
#include "frame/RQ_mRandom.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/animation/Animator.h"
#include "players/RQ_ControlTriggers.h"

RQ_PlayerWeaponeHand::RQ_PlayerWeaponeHand() {
    // Not a car weapon: pickups and ammunition boxes of any kind pass a walker by.
    type = Type::Unknown;
}

void RQ_PlayerWeaponeHand::OnStart() { FindPlayer(); }

void RQ_PlayerWeaponeHand::FindPlayer() {
    // The search repeats on later calls until a player is found; the hand bone is looked up only
    // at that moment.
    if (player) return;
    player = object()->GetComponentInParent<RQ_PlayerControl>();
    if (RQ_PlayerControl* p = player.get())
        if (eng::Animator* a = p->animator.get()) rHand = a->GetBoneTransform(eng::HumanBone::RightHand);
}

void RQ_PlayerWeaponeHand::Fire() {
    if (!RQ_Zelqa_Time::GamePassed(last_time_shot, kRepeatMs)) return;
    last_time_shot = RQ_Zelqa_Time::GameThisFrame;
    FindPlayer();
    if (RQ_PlayerControl* p = player.get()) p->SetAnimBool("Arm_Shot", true);
    wasShot = true;
}

void RQ_PlayerWeaponeHand::OnUpdate() {
    RQ_Weapone::OnUpdate();
    if (!wasShot || !RQ_Zelqa_Time::GamePassed(last_time_shot, kHitAfterMs)) return;
    // Cleared before the target is looked for, so a miss uses up the punch too.
    wasShot = false;
    RQ_PlayerControl* p = player.get();
    RQ_ControlTriggers* near = p ? p->triggers.get() : nullptr;
    if (!near) return;
    float dist = 0;
    auto* victim = dynamic_cast<RQ_PlayerControl*>(near->GetForwardNearPlayer(dist));
    // The reach is exclusive: a victim at 0.9 m is hit, one at exactly 1 m is not.
    if (!victim || !(dist < kReach)) return;
    if (RQ_RagDoll* rd = victim->ragdoll.get()) {
        // The push has to be added first, because Ragdoled copies this velocity to the bones.
        rd->velocity_when_ragdolled += p->transform()->forward() * kPush;
        rd->Ragdoled();
    }
    RQ_PlayerGlobalData* data = RQ_PlayerGlobalData::me.get();
    if (data && !data->armShots.empty()) {
        const size_t i = size_t(RQ_mRandom::Range(0, int(data->armShots.size())));
        eng::Transform* at = rHand ? rHand.get() : p->transform();
        // An index outside the list falls back to the first effect: with three effects, 3 becomes
        // 0.
        if (RQ_CachParticles* fx = RQ_CachParticles::me()) fx->PlayAll(at, data->armShots[i < data->armShots.size() ? i : 0].get());
    }
}

QV_COMPONENT(RQ_PlayerWeaponeHand);
