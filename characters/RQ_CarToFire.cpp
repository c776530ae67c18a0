/*
 * Chooses which rival a car aims at and leaves it in the control's to_fire. OnUpdate drops the
 * target at once without a usable weapon or a race; otherwise, when up_count reaches
 * kFramesBetween, FillCandidates lists the rivals and GetLevel scores them through their CarFireTo
 * records. The score is a distance, so the smallest positive one wins and 0 rules a rival out. A
 * current target still on the list is kept, without a new sight check, while a weapon has fired
 * lately.
 */
#include "characters/RQ_CarToFire.h"

#include <algorithm>

#include "ai/RQ_AI.h"
#include "ai/RQ_AI_Racing.h"
#include "ai/RQ_Race.h"
#include "characters/RQ_Weapone.h"
#include "frame/RQ_Game_Physics.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"

using eng::Vec2;
using eng::Vec3;

namespace {
// Range and aim angle are measured flat; height counts only in the sight ray.
Vec2 Ground(Vec3 v) { return {v.x, v.z}; }
}  // namespace

float RQ_CarToFire::CarFireTo::GetLevel(Vec3 sightFrom, Vec2 carPos, Vec2 carDir) {
    RQ_Control* rival = car.get();
    if (!rival) return level = 0;
    const Vec2 to = Ground(rival->body_pos) - carPos;
    const float d = to.Magnitude();
    if (d > kMaxDist || d < kMinDist || Vec2::Dot(carDir, to / d) < kMinDot) return level = 0;
    // Sight: the nearest solid thing between the raised car and the rival must be the rival. The
    // ray goes to the middle of the rival's own collider: a car's origin lies under its body box,
    // between the wheels, and a ray that ends there passes under a far car's floor.
    last_ray_cast_val = 0;
    const eng::Collider* shape = rival->object()->GetComponent<eng::Collider>();
    const Vec3 target = shape && !shape->isTrigger() ? rival->transform()->TransformPoint(shape->center())
                                                      : rival->transform()->position();
    const Vec3 aim = target - sightFrom;
    const float len = aim.Magnitude();
    if (len > 0) {
        RQ_Control* self = ourBody.get();
        eng::RaycastHit hit;
        // The ray ends at the target point, so nothing beyond it can count. Without the hit.body
        // test, a hit with no body would match a rival whose own body is missing.
        if (RQ_Game_Physics::RaycastNoTriggers(eng::Ray(sightFrom, aim / len), hit, len, self ? self->body.get() : nullptr) &&
            hit.body && hit.body == rival->body.get())
            last_ray_cast_val = 1;
    }
    // A rival in sight at 30 m, if within the limits above, scores 30 and a blocked one 0; the
    // floor of 1 keeps a visible rival's score above 0.
    return level = std::max(d, 1.0f) * last_ray_cast_val;
}

void RQ_CarToFire::OnCreate() { car = object()->GetComponent<RQ_Control>(); }

void RQ_CarToFire::OnDestroy() {
    car = nullptr;
    fire_to_map.clear();
    can_use.clear();
    can_use_count = 0;
}

void RQ_CarToFire::OnUpdate() {
    RQ_Control* self = car.get();
    if (!self) return;
    ++up_count;
    if (RQ_Control* t = self->to_fire.get(); t && t->GetCanKill()) up_count += 100;
    RQ_Weapone* w = self->selectWeapone.get();
    if (!w || !w->isUseble() || !RQ_Race::me.get()) {
        // up_count is not reset here, so a target can be chosen on the first update with a usable
        // weapon if the count is already full.
        self->to_fire = nullptr;
        return;
    }
    if (up_count < kFramesBetween) return;
    up_count = 0;
    FillCandidates(self);
    const auto first = can_use.begin(), last = can_use.begin() + can_use_count;
    if (RQ_Control* t = self->to_fire.get();
        t && std::find_if(first, last, [t](const eng::Ref<RQ_Control>& r) { return r.get() == t; }) != last &&
        FiredLately(self))
        return;
    cur_pos3 = self->body_pos + Vec3(0, 1.5f, 0);
    cur_dir = Ground(self->body_dir).Normalized();
    cur_pos = Ground(self->body_pos);
    self->to_fire = nullptr;
    float best = 0;
    RQ_Control* pick = nullptr;
    for (auto it = first; it != last; ++it) {
        RQ_Control* rival = it->get();
        if (!rival) continue;
        const float s = Record(rival).GetLevel(cur_pos3, cur_pos, cur_dir);
        if (s > 0 && (!pick || s < best)) {
            best = s;
            pick = rival;
        }
    }
    self->to_fire = pick;
}

void RQ_CarToFire::FillCandidates(RQ_Control* self) {
    can_use_count = 0;
    RQ_Race* race = RQ_Race::me.get();
    if (!race) return;
    const bool selfAi = self->isInputFromAI();
    for (const auto& r : race->racers) {
        RQ_InputControl* in = r.get();
        RQ_Control* rival = in ? in->current.get() : nullptr;
        if (!rival || rival == self) continue;
        RQ_AI* ai = in->ai.get();
        RQ_AI_Racing* driver = ai ? ai->GetAiRacing() : nullptr;
        if (!driver || !rival->GetCanKill()) continue;
        // This cut applies only when both cars are driven by the AI; otherwise the rival stays a
        // candidate however far behind it is.
        if (selfAi && rival->isInputFromAI() && driver->complite < RQ_Race::complite_player - kAiBehindPlayers) continue;
        // Old slots are reused: three candidates after five overwrite slots 0 to 2, and
        // can_use_count keeps the two leftovers from being read.
        if (can_use_count < int(can_use.size())) can_use[can_use_count] = rival;
        else can_use.push_back(rival);
        ++can_use_count;
    }
}

bool RQ_CarToFire::FiredLately(RQ_Control* self) const {
    // Checks each weapon carried, not just the selected one, so changing weapons right after a
    // shot does not release the target.
    for (const auto& wr : self->weapones)
        if (const RQ_Weapone* w = wr.get(); w && !RQ_Zelqa_Time::GamePassed(w->last_time_shot, kKeepAfterShotMs)) return true;
    return false;
}

RQ_CarToFire::CarFireTo& RQ_CarToFire::Record(RQ_Control* rival) {
    auto& slot = fire_to_map[rival];
    // A record of a control that died and whose address came back for another is renewed.
    if (!slot || slot->car.get() != rival) {
        slot = std::make_unique<CarFireTo>();
        slot->car = rival;
        slot->ourBody = car.get();
    }
    return *slot;
}

QV_COMPONENT(RQ_CarToFire);
