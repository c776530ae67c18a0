#pragma once
// A mine laid on the road: put down under the car that drops it, armed once that car has left
// its trigger, it blows up under the next control that drives in (radius 15, no one credited).
// Mines are cloned from the scene root's mine template of the layer's kind and reused once spent.
#include <string>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Particles.h"

namespace eng {
class Collider;
class MeshRenderer;
}  // namespace eng

class RQ_Control;

class RQ_WeaponMine : public eng::Component {
public:
    static inline std::vector<eng::Ref<RQ_WeaponMine>> mines;
    static inline bool isPrint = false;  // the first explosion of the run has been logged
    static constexpr float kRadius = 15;

    eng::Ref<eng::AudioSource> enterSound;
    eng::Ref<eng::ParticleSystem> bumParticle;  // explosion effect template
    std::vector<eng::Ref<eng::MeshRenderer>> meshRenderers;
    eng::Ref<RQ_Control> creator;               // the layer, until it has left the mine
    std::string prefabName;                     // object name of the template it came from

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("enterSound", &RQ_WeaponMine::enterSound);
        f.Add("bumParticle", &RQ_WeaponMine::bumParticle);
    }

    // A spent mine of that kind, or a new one from the scene root's mine template of that name,
    // put down under activator.
    static RQ_WeaponMine* Create(RQ_Control* activator, const std::string& name);
    bool CanReUse(const std::string& name) const { return !enabled() && prefabName == name; }

    void OnCreate() override;
    void OnDestroy() override;
    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;

    // Put down on the ground under the activator (within 10 m); nothing when there is no ground.
    void Activate(RQ_Control* activator);

private:
    void SetMeshesVisible(bool on);
};
