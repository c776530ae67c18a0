/*
 * Runs a racer through the race: progress, laps and finish for everyone, driving and respawning
 * for bots, and the out-of-race countdown for users. OnUpdate steps the look-ahead first, then the
 * speed logic, then writes the input, so a bot acts on values from the same frame. UpComplite
 * turns the look-ahead's current block into metres and calls CompliteLap when a lap is done.
 * SortForRace compares the results.
 */
#include "ai/RQ_AI_Racing.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "ai/RQ_AI_Car_CalcMoveTo.h"
#include "ai/RQ_AI_Car_CalcSpeed.h"
#include "ai/RQ_AI_CollisionWithControls.h"
#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_AI_TrassaBlock.h"
#include "ai/RQ_Race.h"
#include "ai/RQ_RaceUI.h"
#include "ai/RQ_WayPoint.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/World.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"
#include "vehicles/RQ_CarControl.h"

using eng::Vec2;
using eng::Vec3;
using But = RQ_InputControl::But;

namespace {

RQ_Race* RunningRace() {
    RQ_Race* r = RQ_Race::me.get();
    return r && !r->IsDestroyed() ? r : nullptr;
}

// Half the diagonal of a footprint: two footprints farther apart than the sum cannot cross.
float Reach(const RQ_CarLines2D& b) { return std::hypot(1.3f + b.offset_w, 2.4f + b.offset_h); }

// NaN progress ranks last instead of breaking the order.
float Key(float v) { return std::isnan(v) ? -std::numeric_limits<float>::infinity() : v; }

}  // namespace

void RQ_AI_Racing::OnCreate() {
    input = object()->GetComponent<RQ_InputControl>();
    calc_move_to = object()->AddComponent<RQ_AI_Car_CalcMoveTo>();
    calc_speed = object()->AddComponent<RQ_AI_Car_CalcSpeed>();
}

void RQ_AI_Racing::OnDestroy() {
    if (eng::World* w = object()->world()) {
        if (RQ_AI_Car_CalcMoveTo* m = calc_move_to.get()) w->Destroy(m);
        if (RQ_AI_Car_CalcSpeed* s = calc_speed.get()) w->Destroy(s);
    }
    calc_move_to = nullptr;
    calc_speed = nullptr;
    trassa = nullptr;
}

bool RQ_AI_Racing::isBot() const {
    const RQ_InputControl* in = input.get();
    return in && in->type == RQ_InputControl::Type::Ai;
}

void RQ_AI_Racing::Destroy() { throw std::runtime_error("Imp it"); }

void RQ_AI_Racing::OnUpdate() {
    RQ_Race* race = RunningRace();
    // Searched from the back, so the last route of type Race wins; repeated each frame until one
    // is found.
    if (!trassa && race)
        for (auto it = race->trasses.rbegin(); it != race->trasses.rend(); ++it)
            if (RQ_AI_Trassa* t = it->get(); t && t->type == RQ_AI_Trassa::Type::Race) {
                trassa = t;
                break;
            }
    RQ_InputControl* in = input.get();
    RQ_Control* c = in ? in->current.get() : nullptr;
    if (is_finish || !c || !race) return;

    if (RQ_AI_Car_CalcMoveTo* m = calc_move_to.get()) m->Step();
    if (RQ_AI_Car_CalcSpeed* s = calc_speed.get()) s->Step();
    if (in->type == RQ_InputControl::Type::Ai) UpAiImput();
    else if (in->type == RQ_InputControl::Type::User) CheckOutOfRace();
    // Runs before UpComplite, so the stuck test sees the progress measured in the previous update.
    UpAutoResp();
    UpComplite();
    // True only in the frame of the finish, because later frames return above. Progress is fixed
    // at the full length, such as 3000 for 3 laps of 1000 m.
    if (is_finish)
        if (const RQ_AI_Trassa* t = trassa.get()) complite = t->all_dist * float(t->lap_count);

    if (in->type != RQ_InputControl::Type::Ai) return;
    // Contact with another vehicle: the footprints cross.
    c = in->current.get();
    if (!c) return;
    c->bbox.Update();
    const float reach = Reach(c->bbox);
    bool touching = false;
    for (size_t i = 0; i < RQ_Control::controls.size() && !touching; ++i) {
        RQ_Control* o = RQ_Control::controls[i].get();
        if (!o || o == c || o->IsDestroyed() || !o->IsActiveAndEnabled()) continue;
        const float r = reach + Reach(o->bbox);
        const Vec3 d = o->body_pos - c->body_pos;
        // Cheap rejection before the exact test: two footprints without offsets reach about 2.73 m
        // each, so pairs more than 5.46 m apart skip the box update.
        if (d.x * d.x + d.z * d.z > r * r) continue;
        o->bbox.Update();
        touching = c->bbox.Intersection(o->bbox);
    }
    is_bot_collision_with_some_car = touching;
}

void RQ_AI_Racing::OnFixedStep() {
    RQ_InputControl* in = input.get();
    RQ_Control* c = in ? in->current.get() : nullptr;
    if (!c) return;
    const RQ_AI_Car_CalcMoveTo* m = calc_move_to.get();
    // Racers that are not bots get the target switched off.
    if (in->type == RQ_InputControl::Type::Ai && m) c->SetMoveToPoint(true, Vec3(m->move_to.x, 0, m->move_to.y), 0);
    else c->SetMoveToPoint(false, Vec3(), 0);
}

void RQ_AI_Racing::UpAiImput() {
    RQ_InputControl* in = input.get();
    const RQ_AI_Car_CalcSpeed* s = calc_speed.get();
    if (!in || !s) return;
    const RQ_AI_Car_CalcMoveTo* m = calc_move_to.get();
    const RQ_AI_CollisionWithControls* d = m ? m->car_detect.get() : nullptr;
    in->SetValExternal(But::Car_Gaz, s->up);
    in->SetValExternal(But::Car_Tormoz, s->val_break);
    in->SetValExternal(But::Human_Up, s->up);
    in->SetValExternal(But::Human_Down, s->val_break);
    in->SetValExternal(But::Human_Left, d ? d->GetToLeft() : 0.0f);
    in->SetValExternal(But::Car_HandBreak, s->is_hand_break ? 1.0f : 0.0f);
}

void RQ_AI_Racing::UpComplite() {
    const RQ_AI_Car_CalcMoveTo* m = calc_move_to.get();
    const RQ_AI_TrassaBlock* block = m ? m->block_on : nullptr;
    const RQ_AI_Trassa* t = trassa.get();
    RQ_InputControl* in = input.get();
    const RQ_Control* c = in ? in->current.get() : nullptr;
    if (!block || !t || !c) return;
    const RQ_WayPoint* out = block->wp_out.get();
    if (!out) return;

    const Vec2 foot = block->Perpendicular({c->body_pos.x, c->body_pos.z});
    const float L = t->all_dist;
    // Distance at the block's exit minus what is left to it: an exit at 500 m with 20 m to go
    // gives 480, and with one 1000 m lap done complite is 1480.
    complite_on_lap = out->dist - (block->pos_out - foot).Magnitude();
    complite = complite_on_lap + L * float(lap_complite);
    const bool player = in->type == RQ_InputControl::Type::User;
    // The shared value follows the leading user and is raised here, not lowered. Progress made
    // before can_auto_resp is armed does not count.
    if (player && can_auto_resp && complite > RQ_Race::complite_player) {
        RQ_Race::complite_player = complite;
        RQ_Race::complite_player_CurLap = complite_on_lap;
    }

    const float n = float(lap_complite);
    const float m30 = 0.3f * L + n * L;
    const float m60 = 0.6f * L + n * L;
    // The marks must be passed in order, at 300 m and 600 m of a 1000 m lap. Backing over the
    // start line therefore cannot complete a lap.
    if (!is_complite_1_3 && complite > m30 && complite < m60) is_complite_1_3 = true;
    if (!is_complite_2_3 && is_complite_1_3 && complite > m60) is_complite_2_3 = true;
    if (is_complite_2_3 && !is_finish) {
        // On a circuit the lap ends when progress drops back below the 30 % mark, for example from
        // 998 to 3; a sprint ends within 5 m of the route's end.
        const bool lap = t->isSprint() ? complite >= L - 5 : complite < m30;
        if (lap) {
            CompliteLap();
            // Recomputes progress with the new lap count. This cannot recurse again: CompliteLap
            // cleared both marks, and one call cannot set both, since the first needs progress
            // below 60 % and the second above it.
            UpComplite();
            return;
        }
    }
    if (!can_auto_resp && complite > 1 && complite < 30 && !is_finish) can_auto_resp = true;
    if (is_finish) {
        if (player) {
            complite = L * float(lap_complite);
            RQ_Race::complite_player = complite;
        }
        complite_on_lap = 0;
    }
}

void RQ_AI_Racing::CompliteLap() {
    is_complite_1_3 = false;
    is_complite_2_3 = false;
    ++lap_complite;
    const RQ_AI_Trassa* t = trassa.get();
    const int laps = t ? t->lap_count : 1;
    RQ_InputControl* in = input.get();
    RQ_RaceUI* hud = in ? in->ui.race.get() : nullptr;
    if (lap_complite >= laps) {
        // Only a racer with a race HUD reports to the race, with true for the first three places.
        // Finish is called before is_finish and finish_time are set below.
        if (hud)
            if (RQ_Race* race = RunningRace()) race->Finish(in, pos_index < 3);
        is_finish = true;
        can_auto_resp = false;
        finish_time = RQ_Zelqa_Time::Game() - RQ_Race::time_start_race;
    } else if (hud) {
        // The HUD counts from one: after the first of 3 laps it shows 2, and the final lap begins
        // when this number equals laps.
        hud->SetLaps(lap_complite + 1, laps);
        RQ_Race::isFinalLap = lap_complite + 1 == laps;
    }
}

void RQ_AI_Racing::UpAutoResp() {
    RQ_InputControl* in = input.get();
    if (!in || in->type != RQ_InputControl::Type::Ai || !can_auto_resp) return;
    RQ_Control* c = in->current.get();
    RQ_CarControl* car = c ? c->ToCar() : nullptr;
    if (!car) return;
    const float now = RQ_Zelqa_Time::Game();
    // Movement is judged by progress along the route, so a bot that spins its wheels or slides
    // sideways counts as standing.
    const bool moving = std::fabs(last_complite - complite) >= 1.0f / 720;
    last_complite = complite;
    // Zero means the timer is off. The first still test starts it, renewed progress clears it, and
    // a respawn also clears it so that the full delay applies again.
    if (!(not_move_time > FLT_MIN)) {
        if (!moving) not_move_time = now;
    } else if (moving) {
        not_move_time = 0;
    } else if (now - not_move_time > RQ_CarControl::kHungRespMs) {  // the hung car's delay too
        not_move_time = 0;
        car->Resp();
    }
    // Separate from the stuck timer: a bot off its block for more than 3 s respawns even while
    // moving. Clearing both times keeps this respawn from being followed at once by another.
    if (RQ_AI_Car_CalcMoveTo* m = calc_move_to.get(); m && m->out_block_time > FLT_MIN && now - m->out_block_time > 3000) {
        m->out_block_time = 0;
        not_move_time = 0;
        car->Resp();
    }
}

void RQ_AI_Racing::CheckOutOfRace() {
    RQ_InputControl* in = input.get();
    RQ_RaceUI* hud = in ? in->ui.race.get() : nullptr;
    const RQ_AI_Car_CalcMoveTo* m = calc_move_to.get();
    if (!hud || !m) return;
    if (m->out_block_time > FLT_MIN) {
        const float s = (RQ_Zelqa_Time::Game() - m->out_block_time) / 1000;
        // The first 5 s pass without a display; after 8.2 s the HUD gets 3.
        if (s > 5) hud->SetOutOfRaceTime(int(s - 5));
    } else {
        hud->SetOutOfRaceTime(0);
    }
}

int RQ_AI_Racing::SortForRace(const RQ_AI_Racing& o) const {
    if (this == &o) return 0;
    if (is_finish != o.is_finish) return is_finish ? -1 : 1;
    if (is_finish) {
        // Times are negated so that the earlier finish has the larger key: 30000 ms beats 32000
        // ms.
        const float a = Key(-finish_time), b = Key(-o.finish_time);
        if (a != b) return a > b ? -1 : 1;
    } else {
        const float a = Key(complite), b = Key(o.complite);
        if (a != b) return a > b ? -1 : 1;
    }
    // Equal keys, including two NaN values, fall through to the grid place and then the handle
    // index, so two different racers never compare as equal.
    if (grid_index != o.grid_index) return grid_index < o.grid_index ? -1 : 1;
    return HandleIndex() < o.HandleIndex() ? -1 : 1;
}

QV_COMPONENT(RQ_AI_Racing);
