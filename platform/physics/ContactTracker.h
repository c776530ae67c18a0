#pragma once
// Contact and trigger bookkeeping of the physics layer: which collider pairs touch, which started
// or stopped touching since the last step, and the notifications that go to the components.
//
// The simulation reports, after each step, the pairs that touch now. The tracker compares them
// with the pairs of the last step and delivers, in a reproducible order: first the exits of the
// pairs that no longer touch, then for every pair touching now (in key order) a stay or an enter.
// Each side hears it: the components of the collider's object and, when the collider moves with a
// body on another object, the components of the body's object. Callbacks run outside the
// simulation and may disable, destroy or create colliders and start queries.
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "platform/core/Object.h"
#include "platform/physics/Physics.h"

namespace eng {

// Two colliders touching after a step. The key orders the pairs and names them from step to step:
// (id of a) << 32 | (id of b), with a's id below b's.
struct TouchingPair {
    uint64_t key = 0;
    Collider* a = nullptr;
    Collider* b = nullptr;
    bool trigger = false;               // either side is a trigger: overlap only, no points
    std::vector<ContactPoint> pointsA;  // seen from a (normals toward a)
    Vec3 impulseA;                      // what the solver applied to a this step

    static uint64_t Key(uint32_t idA, uint32_t idB) { return (uint64_t(idA) << 32) | idB; }
};

// What the tracker asks the simulation about a collider while it delivers.
class ContactWorld {
public:
    virtual ~ContactWorld() = default;
    // The body the collider moves with (null when static).
    virtual Body* BodyOf(const Collider& c) const = 0;
    // That body's linear velocity before the last step (zero when static).
    virtual Vec3 VelocityBeforeStep(const Collider& c) const = 0;
};

class ContactTracker {
public:
    // The pairs touching after this step, sorted by key, each key once; world answers for them.
    void Deliver(std::span<const TouchingPair> now, const ContactWorld& world);
    // The collider leaves the simulation: its pairs end here, their exits delivered now (none for
    // a pair whose enter has not gone out yet).
    void Forget(const Collider* c, const ContactWorld& world);
    // Pairs that touched at the last delivery and have not ended since.
    size_t ActivePairs() const { return active_.size(); }

private:
    enum class Ev { Enter, Stay, Exit };
    struct Active {
        Ref<Collider> a, b;
        const Collider* rawA = nullptr;  // to recognise the pair while a side is being destroyed
        const Collider* rawB = nullptr;
        bool trigger = false;
        bool entered = false;  // its enter went out: an exit is owed when it ends
    };
    struct Event {
        Ev ev;
        uint64_t key;
        const TouchingPair* now;  // enter, stay
        Active rec;               // exit
    };

    void Send(Ev ev, const Active& p, const TouchingPair* now);
    void SendSide(Ev ev, bool trigger, Collider* self, Collider* other, const Collision* col);

    const ContactWorld* world_ = nullptr;  // of the delivery under way
    std::map<uint64_t, Active> active_;
    std::vector<Event> events_;
    Collision scratchA_, scratchB_;
    int sendDepth_ = 0;
};

}  // namespace eng
