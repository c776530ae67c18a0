/*
 * Caches the person found from the animator's object upwards, searching again whenever the kept
 * reference is empty and the animator has an object.
 */
#include "characters/RQ_AnimCachPlayer.h"

#include "characters/RQ_PlayerControl.h"
#include "platform/animation/Animator.h"

RQ_PlayerControl* RQ_AnimCachPlayer::GetPlayer(eng::Animator& animator) {
    if (!searched_ || (!player && animator.object())) {
        searched_ = true;
        player = animator.object() ? animator.object()->GetComponentInParent<RQ_PlayerControl>() : nullptr;
    }
    return player.get();
}
