#pragma once
// The racing speed logic: turns the look-ahead's free driving distance into throttle, brake and
// hand brake for a racer's car. A bot far ahead of the players waits for them, and a flag tells
// the bot's weapons to hold fire while the players are far ahead of it.
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_AI_Car_CalcMoveTo;
class RQ_AI_Racing;
class RQ_InputControl;

class RQ_AI_Car_CalcSpeed : public eng::Component {
public:
    bool is_hand_break = false;
    float up = 0;         // throttle 0..1
    float val_break = 0;  // brake 0..1
    eng::Ref<RQ_InputControl> input;
    eng::Ref<RQ_AI_Car_CalcMoveTo> move_to;
    float speed_mul = 0.65f;         // target m/s per metre of free distance
    float wait_car_by_dist = 1;      // waiting factor 0.2..1
    float min_val_wait = 0.2f;
    bool need_player_wait = true;
    float cur_speed = 0;             // forward speed at the last step, m/s
    float need_speed = 0;            // target speed at the last step, m/s
    int count_waite_logik = 2;       // call counter of the speed step
    int count_waite_fake_speed = 30; // call counter of the waiting step
    float last_dist = 0;             // smoothed free distance
    float time_to_break = 0;         // game ms of the first braking decision; 0 none yet
    static inline bool isDrawItWarning = false;

    void OnCreate() override;
    void OnDestroy() override;
    void OnUpdate() override;

    // One call (the engine's and the racing driver's each frame): the speed step on every 6th,
    // the waiting step on every 21st.
    void Step();
    void SpeedStep();
    void WaitStep();
    // The free distance, falling by at most 3 m per speed step.
    float GetDist();
    float GetValueWaitCarByDist(RQ_AI_Racing& racer);
    void CaclFakeSpeed(RQ_AI_Racing& racer);
};
