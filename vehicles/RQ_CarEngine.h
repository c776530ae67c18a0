#pragma once
// Engine and automatic gearbox of a car: turns throttle and brake into the drive and brake
// demands the wheels apply, keeps the engine speed from the car's speed and gear, shifts with a
// short drive cut, brakes a coasting car to a stop, limits speed above 100 km/h and plays the
// engine sound by rpm.
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_CarControl;
class RQ_CarPh;

class RQ_CarEngine : public eng::Component {
public:
    eng::AnimationCurve forward;      // drive response by |km/h| / 100
    eng::AnimationCurve back;         // reverse drive response by |km/h| / 100
    eng::AnimationCurve volumeCurve;  // by rpm / 9000
    eng::AnimationCurve pitchCurve;   // by rpm / 9000
    eng::Ref<eng::AudioSource> source;
    static inline const std::vector<float> kDefaultGears{0, 4.2f, 3.1f, 2.2f, 1.6f, 1};
    std::vector<float> gears = kDefaultGears;  // index 0: neutral
    float gear_back = 4;
    float top_gear = 3.5f;
    float rpm = 0;
    int cur_gear = 0;  // -1 reverse, 0 neutral, 1..5
    float time_change_gear = 0;   // game clock of the last shift, ms; 0 = not set
    float alpha_change_gear = 0;  // progress of the drive cut after a shift
    float rpm_alpha = 0;
    float use_volume = 1;
    float use_pith = 1;
    float max_rmp = 9000;
    bool is_fly = false;
    eng::Ref<RQ_CarPh> car;
    eng::Ref<RQ_CarControl> carControl;

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("forward", &RQ_CarEngine::forward);
        f.Add("back", &RQ_CarEngine::back);
        f.Add("volumeCurve", &RQ_CarEngine::volumeCurve);
        f.Add("pitchCurve", &RQ_CarEngine::pitchCurve);
        f.Add("source", &RQ_CarEngine::source);
        using R = eng::FloatRange;
        f.Add("gears", &RQ_CarEngine::gears).Range(R::AtLeast(0), kDefaultGears);
        f.Add("gear_back", &RQ_CarEngine::gear_back).Range(R::Above(0), 4);
        f.Add("top_gear", &RQ_CarEngine::top_gear).Range(R::Above(0), 3.5f);
        f.Add("max_rmp", &RQ_CarEngine::max_rmp).Range(R::Above(0), 9000);
    }

    // Binds the engine to the body and starts the sound.
    void Init(RQ_CarPh* phCar);
    void ManualFixedUpdate();
    // Gear ratio in use.
    float GetCurCoff() const;

    // The parts of the step (public for tests).
    float GetNewRPM() const;
    void UpdateGear();
    void UpdateCarBase();
    void UpdateSound();
};
