#pragma once
// A sticky bomb: a hand-weapon model thrown by a person. It sticks to the first thing it touches
// (never to a walking character) and goes off, radius 20, when the detonator of the input that
// threw it is pressed; then it goes back to the object pool.
#include <memory>
#include <vector>

#include "frame/RQ_CachObj.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "platform/render/Particles.h"

namespace eng {
class Body;
struct Collision;
}  // namespace eng

class RQ_InputControl;

class RQ_Bomb : public eng::Component {
public:
    // Installed bombs, waiting for their detonator.
    static inline std::vector<eng::Ref<RQ_Bomb>> ListActiveBombs;
    static constexpr float kRadius = 20;

    eng::Ref<eng::ParticleSystem> explosion;  // explosion effect template
    eng::Ref<RQ_InputControl> whoActivate;    // whose detonator sets it off
    std::shared_ptr<RQ_CachObj::Item> ourCach;  // its object-pool entry

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("explosion", &RQ_Bomb::explosion);
    }

    void OnContactEnter(const eng::Collision& c) override;
    void OnDestroy() override;

    // The bomb belongs to that input's detonator.
    void Install(RQ_InputControl* input);
    // Sets off every installed bomb of that input.
    static void Activate(RQ_InputControl* input);
    // Switches every collider of the body's own shape on or off (a held or stuck bomb touches
    // nothing).
    static void SetBodyCollisions(eng::Body* body, bool on);
};
