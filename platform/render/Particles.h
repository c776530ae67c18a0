#pragma once
// CPU particle systems, drawn as camera-facing quads. Particles live in world space, start at
// the system's position and fly within a cone around its forward axis.
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/render/Material.h"

namespace eng {

class ParticleSystem : public Component {
public:
    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0;
        float lifetime = 1;
        float size = 1;
        Color color;
    };

    ~ParticleSystem() override;

    bool looping = true;
    bool playOnAwake = true;
    float duration = 5;        // seconds of one cycle
    float startLifetime = 2;   // seconds
    float startSpeed = 3;      // m/s
    float startSize = 0.5f;    // metres
    Color startColor = Color::White();
    float rateOverTime = 10;   // particles per second while emitting
    bool emissionEnabled = true;
    int maxParticles = 1000;
    float gravityModifier = 0;
    float coneAngle = 25;      // half angle, degrees
    bool fadeOut = true;       // alpha falls to 0 over the lifetime
    std::shared_ptr<Material> material;  // "Particles" shader when null

    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("looping", &ParticleSystem::looping);
        f.Add("playOnAwake", &ParticleSystem::playOnAwake);
        f.Add("duration", &ParticleSystem::duration);
        f.Add("startLifetime", &ParticleSystem::startLifetime);
        f.Add("startSpeed", &ParticleSystem::startSpeed);
        f.Add("startSize", &ParticleSystem::startSize);
        f.Add("startColor", &ParticleSystem::startColor);
        f.Add("rateOverTime", &ParticleSystem::rateOverTime);
        f.Add("emissionEnabled", &ParticleSystem::emissionEnabled);
        f.Add("maxParticles", &ParticleSystem::maxParticles);
        f.Add("gravityModifier", &ParticleSystem::gravityModifier);
        f.Add("coneAngle", &ParticleSystem::coneAngle);
        f.Add("fadeOut", &ParticleSystem::fadeOut);
        f.Add("material", &ParticleSystem::material);
    }

    // Starts (or restarts a stopped) cycle; live particles stay.
    void Play();
    // Ends emission; live particles run out their lives. With clear they vanish at once.
    void Stop(bool clear = false);
    // n particles at once, playing or not.
    void Emit(int n);
    void Clear() { particles_.clear(); }
    // Emitting, or still showing particles of the last cycle.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    int particleCount() const { return int(particles_.size()); }
    float time() const { return time_; }
    const std::vector<Particle>& particles() const { return particles_; }
    // Advances the simulation by dt seconds (the engine calls it each frame).
    void Simulate(float dt);

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

    static const std::vector<ParticleSystem*>& Active();

private:
    void Spawn(int n);
    void Unregister();
    int index_ = -1;
    std::vector<Particle> particles_;
    bool playing_ = false;
    bool emitting_ = false;
    float time_ = 0;
    float emitCarry_ = 0;
    uint32_t rng_ = 12345;
};

}  // namespace eng
