#pragma once
// A headless engine with the physics module and a flat triangle-mesh ground, for benchmarks.
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/mesh/MeshGen.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace eng::bench {

struct PhysicsBench {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<PhysicsModule> physics;

    // A size x size ground of divisions x divisions quads (2 triangles each).
    PhysicsBench(float groundSize, int divisions) {
        Layers::Load(std::string(QV_SOURCE_DIR) + "/content/layers.xml");
        EngineConfig c;
        c.headless = true;
        c.manualClock = true;
        engine = std::make_unique<Engine>(c);
        physics = std::make_unique<PhysicsModule>(c);
        engine->AddModule(physics.get());
        SceneObject* ground = engine->world().CreateObject("Ground");
        ground->AddComponent<MeshCollider>()->SetMesh(MeshGen::Plane(groundSize, groundSize, divisions, divisions));
    }
    ~PhysicsBench() {
        engine->world().Clear();  // colliders leave the simulation while it still exists
        engine->RemoveModule(physics.get());
    }
    World& world() { return engine->world(); }
};

}  // namespace eng::bench
