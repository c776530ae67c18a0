#pragma once
// The effect pool: short effects (explosions, sparks, glass, dust, with their sound and light
// flash) are played from pooled instances that become reusable once idle. Keyed by the source
// template; grows on demand and never shrinks, except that an instance its user destroyed is
// dropped (it could never be played again).
#include <cstdint>
#include <memory>
#include <vector>

#include "frame/RQ_LightCurve.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/render/Particles.h"

class RQ_CachParticles : public eng::Component {
public:
    struct Item {
        std::vector<eng::Ref<eng::ParticleSystem>> systesm;  // every active system in the instance
        eng::Ref<eng::SceneObject> fromObject;                // pool key
        eng::Ref<eng::SceneObject> obj;                       // the instance, under the pool
        eng::Ref<eng::AudioSource> sound;
        eng::Ref<RQ_LightCurve> lightCurve;
        uint32_t playInFrameID = 0;  // reusable after this frame counter value

        // Every system has no live particle and the frame counter is past playInFrameID.
        bool CanReUse() const;
        eng::Transform* transform() const { return obj ? obj->transform() : nullptr; }
    };

    std::vector<std::shared_ptr<Item>> items;

    // The pool; made as the object "CachParticles" under the scene root on first use.
    static RQ_CachParticles* me();

    // Plays a reusable instance of the template (or a new one) at the pose.
    Item* PlayAll(eng::Vec3 pos, eng::Quat rot, eng::SceneObject* fromObject);
    Item* PlayAll(eng::Transform* at, eng::SceneObject* fromObject);
    // Templates given by one of their components (the effect's particle system).
    Item* PlayAll(eng::Vec3 pos, eng::Quat rot, eng::Component* fromObject) {
        return PlayAll(pos, rot, fromObject ? fromObject->object() : nullptr);
    }
    Item* PlayAll(eng::Transform* at, eng::Component* fromObject) {
        return PlayAll(at, fromObject ? fromObject->object() : nullptr);
    }

    static void Describe(eng::Fields& f) { eng::Component::Describe(f); }

private:
    Item* Take(eng::SceneObject* fromObject);
    static inline eng::Ref<RQ_CachParticles> me_;
};
