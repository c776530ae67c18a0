#pragma once
// Game data of one ground surface, keyed by its physic material: the tyre grip curve, the wheels'
// dust-and-sound effect and skid-mark material, and the footstep sounds and particles.
#include <memory>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Particles.h"

class RQ_PhysicMaterialData : public eng::Component {
public:
    struct Wheel {
        eng::AnimationCurve Friction;                     // grip by slip length, m
        eng::Ref<eng::SceneObject> ParticlesAndSound;     // template cloned per wheel
        bool SledAllTimePaint = false;                    // effects whenever the wheel touches it
        std::shared_ptr<eng::Material> SledMat;           // skid-mark material
        float SledAddWidth = 0;                           // mark width = tyre width x (1 + this)
        // Taken from the template at registration.
        eng::Ref<eng::ParticleSystem> particleSystem;
        eng::Ref<eng::AudioSource> sound;

        static void Describe(eng::Fields& f) {
            f.Add("Friction", &Wheel::Friction);
            f.Add("ParticlesAndSound", &Wheel::ParticlesAndSound);
            f.Add("SledAllTimePaint", &Wheel::SledAllTimePaint);
            f.Add("SledMat", &Wheel::SledMat);
            f.Add("SledAddWidth", &Wheel::SledAddWidth);
        }
    };

    struct Foot {
        bool isDefault = false;
        std::vector<eng::Ref<eng::AudioSource>> sounds;  // the pool; grows
        eng::Ref<eng::ParticleSystem> particles;         // optional
        int lastCopyIndex = -1;                          // entry cloned last

        static void Describe(eng::Fields& f) {
            f.Add("isDefault", &Foot::isDefault);
            f.Add("sounds", &Foot::sounds);
            f.Add("particles", &Foot::particles);
        }

        // A footstep at pos.
        void Play(eng::Vec3 pos, float volume);
    };

    std::shared_ptr<eng::PhysicMaterial> mat;  // the key
    Wheel wheel;
    Foot foot;

    // Every registered surface, in registration order (never removed).
    static inline std::vector<eng::Ref<RQ_PhysicMaterialData>> mats;
    // The surface whose foot data is the default one (the last registered with isDefault).
    static inline eng::Ref<RQ_PhysicMaterialData> defFootFrom;
    // Foot data of the surface marked default, or none.
    static Foot* defFoot();

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("mat", &RQ_PhysicMaterialData::mat);
        f.Add("wheel", &RQ_PhysicMaterialData::wheel);
        f.Add("foot", &RQ_PhysicMaterialData::foot);
    }

    // The first registered surface whose material is mat, or none.
    static RQ_PhysicMaterialData* Get(const eng::PhysicMaterial* m);

    void OnStart() override;

private:
    bool registered_ = false;
};
