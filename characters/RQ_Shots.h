#pragma once
// Hand-gun shots: plain records, no scene objects. Each physics step a shot casts one ray as long
// as its speed (it reaches anything within a second of flight), hits the first thing in the way
// with an impulse that weakens with distance, and otherwise slows down until it is spent.
#include <memory>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "players/RQ_ImpactHandler.h"
#include "platform/render/Particles.h"

class RQ_Control;
namespace eng {
struct RaycastHit;
}

class RQ_Shots : public eng::Component {
public:
    struct Item {
        eng::Vec3 createPos;  // start point
        eng::Vec3 pos;        // current point
        eng::Vec3 dir;        // the direction passed in
        float speed = 0;      // m/s
        float createSpeed = 0;
        float loseSpeed = 0;  // m/s lost next step
        float mass = 0;
        eng::Ref<RQ_Control> creator;
        // The one hit record every shot fills.
        static inline RQ_ImpactHandler::Data data{};
    };

    static inline eng::Ref<RQ_Shots> me;

    eng::Ref<eng::ParticleSystem> testParticles;  // hit effect template
    std::vector<std::unique_ptr<Item>> items;        // shots in flight
    std::vector<std::unique_ptr<Item>> cachedItems;  // spent records, reused
    int count = 0;

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("testParticles", &RQ_Shots::testParticles);
    }

    void OnCreate() override;
    void OnDestroy() override;
    void OnFixedStep() override;

    // Starts a shot from pos along dir (speed in m/s).
    void Add(eng::Vec3 pos, eng::Vec3 dir, float speed, float mass, RQ_Control* creator);
    // The impulse of a shot hitting at distance metres from where it started.
    static float Impulse(float createSpeed, float mass, float distance) {
        return createSpeed * mass / (1 + 0.1f * distance);
    }

private:
    // One step of one shot; true when it is spent.
    bool Step(Item& it);
    static RQ_ImpactHandler* HandlerOf(const eng::RaycastHit& hit);
};
