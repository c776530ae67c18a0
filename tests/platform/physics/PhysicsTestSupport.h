/*
 * Gives physics tests a scene that runs the physics module and a component that logs what the
 * module reports. PhysicsWorld loads the layer table, builds the world and attaches the module;
 * its builders then place objects in that world and Step advances them. A PhysicsRecorder added to
 * one of those objects collects contact and trigger callbacks in arrival order, and the test reads
 * them back by kind. Layer data and the trigger query switch are static, so the destructor resets
 * the one and restores the other for the next test.
 */
#pragma once
// A world with the physics module, the project's layers and builders for common bodies.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Layers.h"
#include "platform/mesh/MeshGen.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "support/TestWorld.h"

namespace eng::test {

// Records every contact and trigger notification its object receives.
struct PhysicsRecorder : Component {
    struct Event {
        std::string kind;   // enter, stay, exit, tenter, tstay, texit
        std::string other;  // the other collider's object
        Vec3 relativeVelocity;
        Vec3 impulse;
        Vec3 normal;
        float separation = 0;
        int contacts = 0;
        // Not owned: usable only while that body exists, whereas `other` is a copied name and can
        // be read later.
        Body* otherBody = nullptr;
    };
    std::vector<Event> events;
    void Add(const char* kind, const Collision& c) {
        Event e;
        e.kind = kind;
        e.other = c.collider ? c.collider->object()->name : "?";
        e.relativeVelocity = c.relativeVelocity;
        e.impulse = c.impulse;
        e.contacts = c.contactCount();
        // Without contact points, normal and separation keep their initial values; with several,
        // only the first is recorded.
        if (e.contacts) {
            e.normal = c.contacts[0].normal;
            e.separation = c.contacts[0].separation;
        }
        e.otherBody = c.body;
        events.push_back(e);
    }
    void AddT(const char* kind, Collider* o) {
        Event e;
        e.kind = kind;
        e.other = o ? o->object()->name : "?";
        e.otherBody = o ? o->attachedBody() : nullptr;
        events.push_back(e);
    }
    void OnContactEnter(const Collision& c) override { Add("enter", c); }
    void OnContactStay(const Collision& c) override { Add("stay", c); }
    void OnContactExit(const Collision& c) override { Add("exit", c); }
    void OnTriggerEnter(Collider* o) override { AddT("tenter", o); }
    void OnTriggerStay(Collider* o) override { AddT("tstay", o); }
    void OnTriggerExit(Collider* o) override { AddT("texit", o); }
    int Count(const std::string& kind) const {
        int n = 0;
        for (auto& e : events) n += e.kind == kind;
        return n;
    }
    // The pointer leads into `events`, so recording another event may invalidate it; null when the
    // kind never came.
    const Event* First(const std::string& kind) const {
        for (auto& e : events)
            if (e.kind == kind) return &e;
        return nullptr;
    }
};

class PhysicsWorld {
public:
    PhysicsWorld() {
        // Loaded before any object is built, because Object turns layer names into numbers through
        // this table.
        Layers::Load(std::string(QV_SOURCE_DIR) + "/content/layers.xml");
        tw_ = std::make_unique<TestWorld>();
        module_ = std::make_unique<PhysicsModule>(tw_->engine().config());
        tw_->engine().AddModule(module_.get());
    }
    ~PhysicsWorld() {
        // The module is detached while both it and the engine still exist, and destroyed before
        // the world that supplied its config.
        tw_->engine().RemoveModule(module_.get());
        module_.reset();
        tw_.reset();
        Layers::Reset();
        Physics::queriesHitTriggers = queriesHitTriggers_;
    }
    World& world() { return tw_->world(); }
    PhysicsModule& module() { return *module_; }
    // Runs n frames of one fixed step each.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            int64_t before = module_->Steps();
            tw_->Step(1, 1.0f / 60.0f);
            // If rounding left the accumulated time just short of a step, 0.0001 s more lets that
            // step run within the same round of the loop.
            if (module_->Steps() == before) tw_->Step(1, 1e-4f);  // accumulator rounding
        }
    }

    SceneObject* Object(const std::string& name, Vec3 pos, const char* layer = "Default") {
        SceneObject* o = world().CreateObject(name);
        o->transform()->SetPosition(pos);
        o->SetLayer(Layers::NameToLayer(layer));
        return o;
    }
    // A flat triangle-mesh ground of size x size metres at height y.
    SceneObject* Ground(float size = 40, int div = 8, float y = 0, const char* layer = "Default") {
        SceneObject* g = Object("Ground", {0, y, 0}, layer);
        g->AddComponent<MeshCollider>()->SetMesh(MeshGen::Plane(size, size, div, div));
        return g;
    }
    SceneObject* Box(const std::string& name, Vec3 pos, Vec3 size, float mass, const char* layer = "Default") {
        SceneObject* o = Object(name, pos, layer);
        // A mass of 0 or less leaves out the Body, so the box is a collider only.
        if (mass > 0) o->AddComponent<Body>()->SetMass(mass);
        o->AddComponent<BoxCollider>()->SetSize(size);
        return o;
    }
    SceneObject* Ball(const std::string& name, Vec3 pos, float radius, float mass) {
        SceneObject* o = Object(name, pos);
        o->AddComponent<Body>()->SetMass(mass);
        o->AddComponent<SphereCollider>()->SetRadius(radius);
        return o;
    }

private:
    std::unique_ptr<TestWorld> tw_;
    bool queriesHitTriggers_ = Physics::queriesHitTriggers;  // tests switch it: put back on every path
    std::unique_ptr<PhysicsModule> module_;
};

}  // namespace eng::test
