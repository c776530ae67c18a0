#pragma once
// One window pane of a car. Its own material's colour tells the pane shader the state (red:
// cracked, green: smashed) and the transparency (alpha, lower while the car's camera is in first
// person). The pane sits at the car root's origin with its mesh modelled in car space, so its
// mesh bounds give its box in car space. A smashed pane bursts into glass.
#include <cstdint>
#include <memory>

#include "library/RQ_AABB.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "vehicles/RQ_CarDamage.h"
#include "vehicles/RQ_FixIt.h"

namespace eng {
class Material;
}

class RQ_CarControl;

class RQ_CarWindow : public RQ_FixIt, public RQ_CarDamage::IPoint {
public:
    enum class State : int32_t { Normal = 0, Damaget = 1, Destroed = 2 };

    float strength = 1;  // scale of both damage thresholds
    bool isDrawDebug = false;
    State state = State::Normal;
    std::shared_ptr<eng::Material> mat;
    RQ_AABB aabb;
    bool isFront = false;  // a windscreen
    eng::Ref<RQ_CarControl> car;
    float matAlpha = 0.4f;

    static void Describe(eng::Fields& f) {
        RQ_FixIt::Describe(f);
        f.Add("strength", &RQ_CarWindow::strength);
        f.Add("isDrawDebug", &RQ_CarWindow::isDrawDebug);
    }

    void OnCreate() override;
    void OnDestroy() override;
    void OnUpdate() override;

    void Damage(eng::Vec3 pos, eng::Vec3 local_pos, eng::Vec3 dir, float value,
                RQ_CarDamage::CarDamageType type) override;
    void Deform(eng::Vec3, float, eng::Vec3, eng::Vec3) override {}
    // Applies a hit's value: cracks above 50 x strength, smashes above 120 x strength.
    void Damage(float value);
    void SetState(State set);
    void Fix() override { SetState(State::Normal); }
    // Smashes a windscreen (a character thrown out through it).
    void DestroyIfFront();
    // Refreshes the transparency from the car's camera.
    void CheckCameraInside();
    // Development aid: one step worse.
    void FakeDiform();

private:
    void SetColorKeepAlpha(float r, float g);
    eng::Ref<RQ_CarDamage> hub_;
};

QV_ENUM_NAMES(RQ_CarWindow::State, "Normal", "Damaget", "Destroed")
