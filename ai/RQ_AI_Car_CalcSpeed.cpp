/*
 * Turns the free driving distance of the look-ahead into a target speed, and the gap between that
 * and the current speed into throttle, brake and hand brake. Step paces two jobs: SpeedStep does
 * the conversion, and the rarer WaitStep refreshes the waiting factor that later speed steps
 * multiply in. The results stay in public fields, which the racing driver copies into the input.
 */
#include "ai/RQ_AI_Car_CalcSpeed.h"

#include <algorithm>
#include <cfloat>

#include "ai/RQ_AI.h"
#include "ai/RQ_AI_Car_CalcMoveTo.h"
#include "ai/RQ_AI_CollisionWithControls.h"
#include "ai/RQ_AI_Racing.h"
#include "ai/RQ_Race.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"

void RQ_AI_Car_CalcSpeed::OnCreate() {
    input = object()->GetComponent<RQ_InputControl>();
    move_to = object()->GetComponent<RQ_AI_Car_CalcMoveTo>();
    need_player_wait = true;
    count_waite_logik = 2;
    count_waite_fake_speed = 30;
    wait_car_by_dist = 1;
    min_val_wait = 0.2f;
}

void RQ_AI_Car_CalcSpeed::OnDestroy() {
    if (RQ_AI_Car_CalcMoveTo* m = move_to.get())
        if (eng::World* w = object()->world()) w->Destroy(m);
    move_to = nullptr;
}

void RQ_AI_Car_CalcSpeed::OnUpdate() { Step(); }

void RQ_AI_Car_CalcSpeed::Step() {
    RQ_InputControl* in = input.get();
    if (!in || !in->current.get()) return;
    // The starting values 2 and 30 let the waiting step run on the first call and the speed step
    // on the fourth, so a waiting factor is ready before the first target speed.
    if (++count_waite_logik > 5) {
        count_waite_logik = 0;
        SpeedStep();
    }
    if (++count_waite_fake_speed > 20) {
        count_waite_fake_speed = 0;
        WaitStep();
    }
}

float RQ_AI_Car_CalcSpeed::GetDist() {
    const RQ_AI_Car_CalcMoveTo* m = move_to.get();
    const float n = m ? m->dist_to_max_speed : 0.0f;
    // Only a fall is smoothed: from 30 with a new distance of 10 the result is 27, while a rise
    // passes at once. Each call moves last_dist, so call this once per speed step.
    const float d = last_dist - n > 3 ? last_dist - 3 : n;
    last_dist = d;
    return d;
}

void RQ_AI_Car_CalcSpeed::SpeedStep() {
    RQ_InputControl* in = input.get();
    RQ_Control* c = in ? in->current.get() : nullptr;
    if (!c) return;
    const float v = c->body_linear.z;
    cur_speed = v;
    const RQ_AI_Car_CalcMoveTo* m = move_to.get();
    const RQ_AI_CollisionWithControls* detect = m ? m->car_detect.get() : nullptr;
    const float t = detect ? detect->to_up : 1.0f;
    float s = GetDist() * speed_mul;
    if (need_player_wait) s *= wait_car_by_dist;
    s *= t;
    need_speed = s;

    up = 0;
    val_break = 0;
    float b = 0, brake = 0;
    if (v < s) {
        b = s - v;
        up = b;
    }
    if (v > s) {
        // An excess of 2 m/s gives 0.2 and is raised to 0.4; 8 m/s gives 0.8, and anything above
        // 10 is capped at 1 below.
        brake = std::max((v - s) * 0.1f, 0.4f);
        val_break = brake;
    }
    is_hand_break = false;
    if (t < 0.05f || (s > 0 && s < 0.015f)) {
        up = 0;
        is_hand_break = true;
        b = 0;
        // With the hand brake on, a foot brake below 0.6 (less than 6 m/s too fast) is dropped,
        // and a stronger one stays.
        if (brake < 0.6f) {
            brake = 0;
            val_break = 0;
        }
    }
    if (b > 1) up = 1;
    if (brake > 1) val_break = 1;
    if (brake > 0) {
        const float now = RQ_Zelqa_Time::Game();
        if (!(time_to_break > FLT_MIN)) time_to_break = now;
        else if (now - time_to_break < 300) val_break = 0;
    }
}

void RQ_AI_Car_CalcSpeed::WaitStep() {
    RQ_AI* slot = input ? input->ai.get() : nullptr;
    RQ_AI_Racing* r = slot ? slot->GetAiRacing() : nullptr;
    if (!r) return;
    wait_car_by_dist = GetValueWaitCarByDist(*r);
    CaclFakeSpeed(*r);
}

float RQ_AI_Car_CalcSpeed::GetValueWaitCarByDist(RQ_AI_Racing& racer) {
    if (!isDrawItWarning) {
        isDrawItWarning = true;
        eng::Log::Warning("imp it - GetValueWaitCarByDist");
    }
    // At bot_level 1 the margin is 83 m. A user's car within it gives factor 1 whatever the
    // progress says.
    const float margin = 80 + 3 * racer.bot_level;
    RQ_InputControl* in = input.get();
    const RQ_Control* own = in ? in->current.get() : nullptr;
    if (own)
        for (const auto& r : RQ_Control::controls) {
            const RQ_Control* c = r.get();
            if (!c || c == own || c->IsDestroyed()) continue;
            const RQ_InputControl* ci = c->input.get();
            if (ci && ci->type == RQ_InputControl::Type::User && (c->body_pos - own->body_pos).Magnitude() <= margin) return 1;
        }
    const float lead = racer.complite - (RQ_Race::complite_player + margin);
    // A lead of 150 m past the margin gives 0.2 + 0.8 * 0.5 = 0.6; from 300 m on the factor stays
    // at min_val_wait.
    if (lead > 0) return min_val_wait + (1 - min_val_wait) * (1 - std::min(lead, 300.0f) / 300);
    return 1;
}

void RQ_AI_Car_CalcSpeed::CaclFakeSpeed(RQ_AI_Racing& racer) {
    racer.is_real_far = RQ_Race::complite_player > racer.complite + 40 - 3.5f * racer.bot_level && racer.can_auto_resp;
}

QV_COMPONENT(RQ_AI_Car_CalcSpeed);
