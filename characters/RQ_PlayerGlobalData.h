#pragma once
// Scene singleton with what every person shares: the body-impact effects, the walking speed
// curve, the punch effects and the hand-weapon models.
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

class RQ_PlayerGlobalData : public eng::Component {
public:
    // Hand-weapon model templates.
    struct Weapones {
        eng::Ref<eng::SceneObject> Gun, Uzi, Ak47, Detonator, Bomb, Chainsaw;
        static void Describe(eng::Fields& f) {
            f.Add("Gun", &Weapones::Gun);
            f.Add("Uzi", &Weapones::Uzi);
            f.Add("Ak47", &Weapones::Ak47);
            f.Add("Detonator", &Weapones::Detonator);
            f.Add("Bomb", &Weapones::Bomb);
            f.Add("Chainsaw", &Weapones::Chainsaw);
        }
    };

    static inline eng::Ref<RQ_PlayerGlobalData> me;

    std::vector<eng::Ref<eng::SceneObject>> impactParticles;  // three effect templates, weakest first
    eng::AnimationCurve speedCurve;                           // forward speed factor by walking speed value
    std::vector<eng::Ref<eng::SceneObject>> armShots;         // punch effects
    Weapones weapones;

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("impactParticles", &RQ_PlayerGlobalData::impactParticles);
        f.Add("speedCurve", &RQ_PlayerGlobalData::speedCurve);
        f.Add("armShots", &RQ_PlayerGlobalData::armShots);
        f.Add("weapones", &RQ_PlayerGlobalData::weapones);
    }

    void OnCreate() override;
    void OnDestroy() override;

    // The walking speed curve of the scene. Without the singleton (a content fault, logged once)
    // a walk (1.1) gives 0.025 and a run (5) 0.1: about 1.5 and 6 m/s.
    static float SpeedFactor(float up_speed);
};
