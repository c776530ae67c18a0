#pragma once
// A breakable car built in code: a 1000 kg box body with the controller, the damage hub and the
// lamp list on its root, in a physics world with a static wall to hit. Body meshes, hinged parts,
// lamps and panes are added by the test, each from a small mesh of its own.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/mesh/Mesh.h"
#include "platform/physics/Collider.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "tests/platform/physics/PhysicsTestSupport.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarDamage.h"
#include "vehicles/RQ_CarDamageMesh.h"
#include "vehicles/RQ_CarLights.h"

namespace eng::test {

// Every hit a listener hears of, in order.
struct HitRecorder : RQ_CarDamage::IPoint {
    struct Call {
        Vec3 pos, local, dir;
        float value = 0;
        RQ_CarDamage::CarDamageType type{};
        Vec3 outside;  // Deform only
    };
    std::vector<Call> damage, deform;
    void Damage(Vec3 pos, Vec3 local, Vec3 dir, float value, RQ_CarDamage::CarDamageType type) override {
        damage.push_back({pos, local, dir, value, type, {}});
    }
    void Deform(Vec3 local, float value, Vec3 outside, Vec3 dir) override {
        deform.push_back({{}, local, dir, value, {}, outside});
    }
};

// A mesh of loose vertices (one degenerate triangle keeps it valid), coloured as delivered.
inline std::shared_ptr<Mesh> PointsMesh(const std::vector<Vec3>& points, bool withColors = true) {
    auto m = std::make_shared<Mesh>();
    m->name = "Points";
    m->vertices = points;
    if (withColors) m->colors.assign(points.size(), Color32{0, 0, 0, 255});
    m->SetTriangles({0, 0, 0});
    m->RecalculateBounds();
    return m;
}

// A flat rectangle in the xy plane (w x h) centred on c: a small pane or lamp lens.
inline std::shared_ptr<Mesh> PanelMesh(Vec3 c, float w, float h, float depth = 0.02f) {
    auto m = std::make_shared<Mesh>();
    m->name = "Panel";
    for (int i = 0; i < 8; ++i)
        m->vertices.push_back(c + Vec3((i & 1) ? w / 2 : -w / 2, (i & 2) ? h / 2 : -h / 2, (i & 4) ? depth : -depth));
    m->colors.assign(8, Color32{0, 0, 0, 255});
    m->SetTriangles({0, 1, 2, 2, 1, 3});
    m->RecalculateBounds();
    return m;
}

class DamageCar {
public:
    // A kinematic car stays where it is put (the controller gives a new car a downward nudge).
    explicit DamageCar(Vec3 pos = {0, 0.6f, 0}, bool kinematic = true, bool gravity = false) {
        if (!gravity) Physics::SetGravity({0, 0, 0});
        LogCapture quiet;  // a car without an engine says it stays inert
        root = pw.Object("Car", pos, "Car");
        body = root->AddComponent<Body>();
        body->SetMass(1000);
        body->SetKinematic(kinematic);
        hull = root->AddComponent<BoxCollider>();
        hull->SetSize({1.8f, 0.6f, 4.2f});
        car = root->AddComponent<RQ_CarControl>();
        hub = root->AddComponent<RQ_CarDamage>();
        lights = root->AddComponent<RQ_CarLights>();
        wall = pw.Box("Wall", pos + Vec3(0, 0, 6), {10, 3, 1}, 0, "Static")->GetComponent<Collider>();
    }

    World& world() { return pw.world(); }
    SceneObject* Child(const std::string& name, Vec3 local = {}) {
        SceneObject* o = world().CreateObject(name, root->transform());
        o->transform()->SetLocalPosition(local);
        o->SetLayer(root->layer());
        return o;
    }
    // A deformable body mesh under the root.
    MeshFilter* BodyMesh(const std::string& name, std::shared_ptr<Mesh> mesh, Vec3 local = {}, Quat rot = {}) {
        SceneObject* o = Child(name, local);
        o->transform()->SetLocalRotation(rot);
        auto* f = o->AddComponent<MeshFilter>();
        f->SetMesh(std::move(mesh));
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>(Shader::Find("Car/DamageTint")));
        o->AddComponent<RQ_CarDamageMesh>();
        return f;
    }
    // An object under the root drawing mesh with a material of its own shader.
    SceneObject* Drawn(const std::string& name, std::shared_ptr<Mesh> mesh, const char* shader = "Standard",
                       Transform* parent = nullptr) {
        SceneObject* o = world().CreateObject(name, parent ? parent : root->transform());
        o->SetLayer(root->layer());
        o->AddComponent<MeshFilter>()->SetMesh(std::move(mesh));
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>(Shader::Find(shader)));
        return o;
    }
    // A contact of the car with the wall: strength 0.2 x 1000 kg x speed along the normal.
    Collision Hit(Vec3 worldPoint, Vec3 normal, float speed) const {
        Collision c;
        c.collider = wall;
        c.thisCollider = hull;
        c.thisBody = body;
        c.relativeVelocity = -normal * speed;
        ContactPoint cp;
        cp.point = worldPoint;
        cp.normal = normal;
        cp.thisCollider = hull;
        cp.otherCollider = wall;
        c.contacts = {cp};
        return c;
    }
    // Frames of one physics step each (the real clock moves 1/60 s per frame).
    void Step(int n = 1) { pw.Step(n); }

    PhysicsWorld pw;
    SceneObject* root = nullptr;
    Body* body = nullptr;
    BoxCollider* hull = nullptr;
    RQ_CarControl* car = nullptr;
    RQ_CarDamage* hub = nullptr;
    RQ_CarLights* lights = nullptr;
    Collider* wall = nullptr;
};

}  // namespace eng::test
