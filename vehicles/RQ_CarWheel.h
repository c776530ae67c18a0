#pragma once
// The visible wheel of a car: places the wheel mesh from its physics wheel after each physics
// step and, near the camera, runs the surface effects (dust and sound per surface) and the
// skid-mark ribbons (one per skid material).
#include <array>
#include <memory>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/mesh/Mesh.h"
#include "platform/render/Material.h"
#include "platform/render/Particles.h"

class RQ_CarControl;
class RQ_CarPhWheel;
class RQ_PhysicMaterialData;

class RQ_CarWheel : public eng::Component {
public:
    // Distance from the camera beyond which the effects stop, m.
    static constexpr float kFarDist = 70;

    // The dust-and-sound effect of this wheel on one surface.
    class OnPhMat {
    public:
        RQ_CarWheel* wheel = nullptr;
        eng::Ref<RQ_PhysicMaterialData> phMatData;
        eng::Ref<eng::SceneObject> copyParticlesAndSound;  // clone of the surface's template
        eng::Ref<eng::ParticleSystem> particleSystem;
        eng::Ref<eng::AudioSource> sound;
        float opacity = 0;
        eng::Color startColor;
        float baseAlpha = 1;
        float volume = 0;
        float baseVolume = 1;
        eng::Vec3 last_pos;
        bool isSkipedFirstFrame = false;

        OnPhMat(RQ_CarWheel* w, RQ_PhysicMaterialData* data);
        void Update(bool isCurrent);
        void UpdateSound(bool isCurrent);
        void UpdateParticles(bool isCurrent);
        void SetSoundVolume(float v);
        void NowFar();
        void Destroy();
    };

    // The skid-mark ribbon of this wheel for one skid material.
    class TireSledMaterial {
    public:
        static constexpr int kVertices = 128;
        static constexpr int kIndices = 192;

        struct Vertex {
            eng::Vec3 pos;
            eng::Vec2 uv;
            eng::Color32 color;

            static Vertex Empty(eng::Color32 c) { return {eng::Vec3(), eng::Vec2(), c}; }
            void Init(const TireSledMaterial& s, int index);
            void ToBuffer(TireSledMaterial& s, int index) const;
        };

        std::shared_ptr<eng::Material> fromMat;
        RQ_CarWheel* wheel = nullptr;
        eng::Ref<eng::SceneObject> go;
        std::shared_ptr<eng::Mesh> mesh;
        bool wasStarted = false;
        eng::Vec3 last_point;
        eng::Vec3 last_up_contact_pos;
        eng::Vec3 last_dir;
        int curIndex = 0;
        std::array<uint32_t, kIndices> indexArr{};
        std::array<eng::Vec3, kVertices> vertexArr{};
        std::array<eng::Vec2, kVertices> uvArr{};
        std::array<eng::Color32, kVertices> colorArr{};

        TireSledMaterial(RQ_CarWheel* w, std::shared_ptr<eng::Material> mat);
        // One step with the wanted material and the contact point.
        void Update(const eng::Material* want, eng::Vec3 p);
        void NowFar() { wasStarted = false; }
        void DestorySelf();

    private:
        bool Is(const eng::Material* m) const { return m && m == fromMat.get(); }
        void Start(const eng::Material* want);
        void NewSegment(const eng::Material* want);
        void AddStrip();
        void MoveHead();
        void Upload();
        eng::Vec3 ContactPoint() const;
    };

    eng::Ref<RQ_CarPhWheel> ph_wheel;
    bool is_leading = true;
    eng::Ref<RQ_CarControl> car;
    bool isWasFar = false;
    eng::Ref<RQ_PhysicMaterialData> curPhMatData;
    std::vector<std::unique_ptr<OnPhMat>> phMats;
    std::vector<std::unique_ptr<TireSledMaterial>> mats;

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("is_leading", &RQ_CarWheel::is_leading);
    }

    ~RQ_CarWheel() override;
    void OnCreate() override;
    void OnDestroy() override;

    void Init(RQ_CarControl* setCar);
    void UpdateFromCarControl();
    void UpdateOnPhMat();
    void UpdateSled();
    void NowFar();
    void RemoveIt();

private:
    void ReleaseEffects();
};
