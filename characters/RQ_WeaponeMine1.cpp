/*
 * Lays mines for the player and for a racing bot, both through Fire, which checks the stock and
 * the minimum delay. For the bot, AiDropInterval first turns the race positions and headings into
 * a waiting time, and OnUpdate drops a mine once that time has passed.
 */
#include "characters/RQ_WeaponeMine1.h"

#include "ai/RQ_AI.h"
#include "ai/RQ_AI_Racing.h"
#include "characters/RQ_WeaponMine.h"
#include "library/RQ_Zelqa_Time.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"

namespace {

// Null if there is no input, no AI slot or no racing AI in it, so callers need one check.
RQ_AI_Racing* DriverOf(const RQ_InputControl* in) {
    const RQ_AI* slot = in ? in->ai.get() : nullptr;
    return slot ? slot->GetAiRacing() : nullptr;
}

// Drops the height; world z becomes the second component.
eng::Vec2 Ground(eng::Vec3 v) { return {v.x, v.z}; }

}  // namespace

void RQ_WeaponeMine1::Fire() {
    if (itemCount() <= 0 || !RQ_Zelqa_Time::GamePassed(last_time_shot, kShotMs)) return;
    MinusOneItem();
    const eng::SceneObject* kind = useMine.get();
    RQ_WeaponMine::Create(control.get(), kind ? kind->name : std::string());
}

bool RQ_WeaponeMine1::AiDropInterval(float& ms) const {
    const RQ_Control* owner = control.get();
    const RQ_AI_Racing* own = owner ? DriverOf(owner->input.get()) : nullptr;
    const RQ_InputControl* p1 = RQ_InputControl::GetFirstUser();
    const RQ_Control* player = p1 ? p1->current.get() : nullptr;
    const RQ_AI_Racing* theirs = player ? DriverOf(p1) : nullptr;
    if (!own || !theirs) return false;
    const float gap = own->complite - theirs->complite;
    ms = 20000;
    if (gap > 0 && gap < 20) {
        // The closer the player is behind, the shorter the wait: a gap of 5 gives 5000 ms.
        ms = gap * 1000;
        // Sooner the straighter the player comes at this car.
        const eng::Vec2 heading = Ground(player->body_dir).Normalized();
        const eng::Vec2 to = (Ground(owner->body_pos) - Ground(player->body_pos)).Normalized();
        const float dot = eng::Vec2::Dot(heading, to);
        // A dot of 0.6 leaves a fifth of the wait, so 5000 ms becomes 1000; head-on, at 1, the
        // wait is 0 and Fire's own delay is the limit.
        if (dot > 0.1f) ms *= 1 - (dot * 0.5f + 0.5f);
    }
    if (float(owner->live()) < last_shot_live) ms = 300;  // hit since the last drop
    return true;
}

void RQ_WeaponeMine1::OnUpdate() {
    if (firePressed) Fire();
    if (!GetCanUpdateAi()) return;
    float interval = 0;
    if (!AiDropInterval(interval) || !RQ_Zelqa_Time::GamePassed(last_time_shot, interval)) return;
    const RQ_Control* owner = control.get();
    // The owner and its racing driver need no null check here, because AiDropInterval returns true
    // only when both exist.
    if (DriverOf(owner->input.get())->is_real_far) return;
    last_shot_live = float(owner->live());
    Fire();
}

QV_COMPONENT(RQ_WeaponeMine1);
