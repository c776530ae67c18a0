#pragma once
// The racing driver, given to every racer of a lap race (local players too). For every racer it
// measures progress along the route, counts laps, notices the finish and keeps what the race
// orders racers by. For a player it also runs the back-to-race countdown; for a computer-driven
// racer (a bot) it drives: it runs the look-ahead and the speed logic, writes their results into
// the bot's input each frame, hands the look-ahead's target to the car every physics step, and
// respawns the bot when it is stuck or lost.
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_AI_Car_CalcMoveTo;
class RQ_AI_Car_CalcSpeed;
class RQ_AI_Trassa;
class RQ_InputControl;

class RQ_AI_Racing : public eng::Component {
public:
    eng::Ref<RQ_InputControl> input;
    eng::Ref<RQ_AI_Car_CalcMoveTo> calc_move_to;
    eng::Ref<RQ_AI_Car_CalcSpeed> calc_speed;
    eng::Ref<RQ_AI_Trassa> trassa;
    bool is_finish = false;
    int pos_index = 0;            // zero-based race position, written by the race each frame
    float complite = 0;           // progress over the whole race, metres
    float complite_on_lap = 0;    // progress on the current lap
    float last_complite = 0;      // progress at the previous stuck test
    int lap_complite = 0;         // laps completed
    bool is_real_far = false;     // the leading player is far ahead of this bot
    float finish_time = 0;        // game ms from the race start to the finish
    float not_move_time = 0;      // game ms when the bot was first seen not moving; 0 not timing
    bool is_complite_1_3 = false; // passed 30 % of the current lap
    bool is_complite_2_3 = false; // passed 60 % of the current lap
    bool can_auto_resp = false;   // progress tracking armed (1 m .. 30 m into the race)
    float bot_level = 1;
    bool is_bot_collision_with_some_car = false;
    int grid_index = 0;           // place on the start grid: breaks ties in the race order

    void OnCreate() override;
    void OnDestroy() override;
    void OnUpdate() override;
    void OnFixedStep() override;

    // -1 when this racer ranks ahead of other, 1 when other ranks ahead, 0 only for the same
    // racer: finished racers first (earlier finish first), then more progress, then the grid.
    int SortForRace(const RQ_AI_Racing& other) const;

    void CompliteLap();
    void UpComplite();
    void UpAutoResp();
    void UpAiImput();
    void CheckOutOfRace();
    // Not supported.
    void Destroy();
    void UpLongDistToPlayer() {}
    void UpCarInCar() {}

    bool isBot() const;
};
