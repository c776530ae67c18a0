/*
 * Simulates particles on the CPU and keeps the list of enabled systems that Active() hands out.
 * Simulate first ages and moves the live particles, then emits for the same step, so a newborn
 * keeps age 0 and its start position until the next call. Playing and emitting are separate
 * states: emission can end while the system counts as playing until its last particle dies. Spawn
 * is the one place particles are created, for both Emit and timed emission.
 */
#include "platform/render/Particles.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"

namespace eng {

QV_COMPONENT(ParticleSystem);

namespace {
std::vector<ParticleSystem*>& Registry() {
    static std::vector<ParticleSystem*> r;
    return r;
}
// Advances the caller's state and uses its upper 24 bits, which a float holds exactly, so the
// result is at least 0 and below 1.
float Next01(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return float(s >> 8) / float(1u << 24);
}
}  // namespace

const std::vector<ParticleSystem*>& ParticleSystem::Active() { return Registry(); }

ParticleSystem::~ParticleSystem() { Unregister(); }

void ParticleSystem::OnCreate() {
    rng_ = 0x9e3779b9u ^ uint32_t(CreationSeq() * 2654435761u);
    if (playOnAwake) Play();
}
void ParticleSystem::OnEnable() {
    if (index_ >= 0) return;
    index_ = int(Registry().size());
    Registry().push_back(this);
}
void ParticleSystem::OnDisable() { Unregister(); }
// Removes in constant time by moving the last entry into the gap, which changes the list's order:
// dropping A from A, B, C leaves C, B. index_ is reset last, because this system may itself be the
// last entry.
void ParticleSystem::Unregister() {
    if (index_ < 0) return;
    auto& r = Registry();
    ParticleSystem* last = r.back();
    r[size_t(index_)] = last;
    last->index_ = index_;
    r.pop_back();
    index_ = -1;
}

void ParticleSystem::Play() {
    if (playing_ && emitting_) return;
    playing_ = true;
    emitting_ = true;
    time_ = 0;
    emitCarry_ = 0;
}

void ParticleSystem::Stop(bool clear) {
    emitting_ = false;
    if (clear) particles_.clear();
    if (particles_.empty()) playing_ = false;
}

void ParticleSystem::Emit(int n) {
    if (n > 0) Spawn(n);
}

void ParticleSystem::Spawn(int n) {
    // Negative when maxParticles was lowered below the live count; nothing spawns then.
    int room = std::max(maxParticles, 0) - int(particles_.size());
    n = std::min(n, room);
    if (n <= 0) return;
    Transform* t = transform();
    Vec3 pos = t->position();
    Quat rot = t->rotation();
    float cone = Clamp(coneAngle, 0.0f, 180.0f) * kDeg2Rad;
    for (int i = 0; i < n; ++i) {
        // A direction inside the cone, evenly over its cap.
        float cosA = 1.0f - Next01(rng_) * (1.0f - std::cos(cone));
        float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
        float phi = Next01(rng_) * 2.0f * kPi;
        Vec3 dir{sinA * std::cos(phi), sinA * std::sin(phi), cosA};
        Particle p;
        p.position = pos;
        p.velocity = rot * dir * startSpeed;
        // Kept above zero because fading divides age by lifetime.
        p.lifetime = std::max(startLifetime, 1e-3f);
        p.size = startSize;
        p.color = startColor;
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0) dt = 0;
    // Age and move what is alive.
    const Vec3 g = Vec3(0, -9.81f, 0) * gravityModifier * dt;
    size_t w = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity += g;
        p.position += p.velocity * dt;
        particles_[w++] = p;
    }
    particles_.resize(w);
    // Emit for this slice of the cycle.
    if (playing_ && emitting_) {
        float slice = dt;
        // A one-shot cycle emits only up to its end: at time 4.75 of 5, a step of 0.5 emits for
        // 0.25.
        if (!looping && time_ + slice > duration) slice = std::max(0.0f, duration - time_);
        if (emissionEnabled && rateOverTime > 0) {
            emitCarry_ += rateOverTime * slice;
            int n = int(emitCarry_);
            // The fraction waits for later steps: rate 10 and steps of 0.05 give 0.5 each, one
            // particle every second step.
            emitCarry_ -= float(n);
            Spawn(n);
        }
        time_ += dt;
        if (time_ >= duration) {
            // Keeps the overshoot, so 5.25 of 5 continues at 0.25.
            if (looping) time_ = std::fmod(time_, std::max(duration, 1e-3f));
            else emitting_ = false;
        }
    }
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::OnUpdate() { Simulate(Time::DeltaTime()); }

}  // namespace eng
