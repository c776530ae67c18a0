#pragma once
// A race pickup floating over the route: it refills one car weapon, heals, or switches on the
// car's armour shell. It stays hidden until a player has opened the race's weapon zone, spins,
// fades out when taken and comes back 3000 ms later; on the final lap those far behind the
// leading player go for good. The racing drivers steer toward pickups through `bonuses`.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/render/Particles.h"

namespace eng {
class Collider;
class Light;
class Material;
class MeshRenderer;
}  // namespace eng

class RQ_Control;
class RQ_DistanceViewLight;

class RQ_Bonus : public eng::Component {
public:
    enum class BonusType : int32_t { BonusMine = 0, BonusRoket = 1, BonusBullet = 2, BonusKey = 3, BonusBron = 4, BonusAzot = 5 };

    // Every pickup, in creation order.
    static inline std::vector<eng::Ref<RQ_Bonus>> bonuses;
    static inline bool isLog = false;  // the first take of the run has been logged

    BonusType type = BonusType::BonusMine;
    float rotateSpeed = 0;                        // degrees per physics step about z
    eng::Ref<eng::ParticleSystem> TakeParticles;  // effect template played when taken
    eng::Vec3 g_pos;                              // world position at creation
    eng::Vec2 pos;                                // ground-plane position at creation
    // Working values of the racing drivers.
    float dist_to_start = 0;
    float temp_value_need = 0;
    float dist_to_wanted = 0;
    eng::Color color;
    float time_hide = 0;        // game ms when last taken; 0 while shown
    float start_hide_time = 0;  // game ms: start of the fade-out; 0 none
    float start_show_time = 0;  // game ms: start of the fade-in; 0 none
    eng::Ref<eng::Collider> useCollider;
    eng::Ref<eng::Light> useLight;
    eng::Ref<RQ_DistanceViewLight> distanceLight;
    eng::Ref<eng::MeshRenderer> meshRenderer;
    std::shared_ptr<eng::Material> mat;
    float baseLightRange = 0;
    eng::Quat rot;              // the per-step spin
    int32_t skipUpFrames = 300; // steps until the next slow check
    float distToStart = -1;     // metres along the race route; -1 until measured
    bool wasOpened = false;     // in play: the weapon zone was opened

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("type", &RQ_Bonus::type);
        f.Add("rotateSpeed", &RQ_Bonus::rotateSpeed);
        f.Add("TakeParticles", &RQ_Bonus::TakeParticles);
    }

    void OnCreate() override;
    void OnFixedStep() override;
    void OnTriggerEnter(eng::Collider* other) override;
    void OnDestroy() override;

    // Material alpha, light range and visibility follow a (0..1).
    void SetAlpha(float a);
    // One more item for the control's first weapon this pickup feeds; false when there is none
    // or it is full.
    bool PlusOne(RQ_Control* control) const;
    void InitToBlock();
    static void UpdateBonuses() {}

private:
    // Every 60 steps (first after 300): comes into play once the race's weapon zone is open; on the
    // final lap, measures its distance along the route and goes away once the leading player is
    // 40 m past it. False when it went away.
    bool SlowCheck(float now);
};

QV_ENUM_NAMES(RQ_Bonus::BonusType, "BonusMine", "BonusRoket", "BonusBullet", "BonusKey", "BonusBron", "BonusAzot")
