// One car's physics step (three wheel passes, tyre model, aids, engine) against Bullet's own
// btRaycastVehicle step, for 1, 10 and 50 cars on the same triangle ground in the same world.
// Only the vehicles' own work is timed (our ManualFixedUpdate, Bullet's updateVehicle); the
// world step between iterations is shared and left out. Both kinds drive in circles on the
// ground at about 10 m/s for as long as the run lasts. Counters: ns per car for each, the ratio
// ours / Bullet (target: at most 1) and the mean number of wheels on the ground per car of each
// kind (4 when both really drive on the ground).
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/mesh/MeshGen.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/backend/bullet/BulletWorld.h"
#include "bench/support/BenchCar.h"
#include "bench/support/PhysicsBench.h"
#include "vehicles/RQ_CarPh.h"

namespace {

using namespace eng;
using Clock = std::chrono::steady_clock;

// Bullet's own vehicle ray (btDefaultVehicleRaycaster: the closest hit of a world ray test), except
// that it also takes a static collision object as ground. The default one accepts only rigid
// bodies, and the physics layer adds static colliders (the ground) as plain collision objects, so
// with it Bullet's wheels never touch this ground and its cars fall through the world.
// btRaycastVehicle drives on any accepted hit as on a fixed body.
struct GroundRaycaster final : btVehicleRaycaster {
    btDynamicsWorld* world;
    explicit GroundRaycaster(btDynamicsWorld* w) : world(w) {}
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;  // as the physics layer's rays
        world->rayTest(from, to, cb);
        if (!cb.hasHit() || !cb.m_collisionObject->hasContactResponse()) return nullptr;
        const btRigidBody* body = btRigidBody::upcast(cb.m_collisionObject);
        if (body == nullptr && !cb.m_collisionObject->isStaticObject()) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld;
        result.m_hitNormalInWorld.normalize();
        result.m_distFraction = cb.m_closestHitFraction;
        return const_cast<btCollisionObject*>(cb.m_collisionObject);
    }
};

struct BulletCar {
    std::unique_ptr<btBoxShape> shape;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> chassis;
    std::unique_ptr<btVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
};

struct Scene {
    bench::PhysicsBench pb{600, 100};
    std::unique_ptr<PhysicsModule>& physics = pb.physics;
    std::vector<RQ_CarPh*> cars;
    std::vector<BulletCar> bullet;
    btRaycastVehicle::btVehicleTuning tuning;

    explicit Scene(int n) {
        World& w = pb.world();
        int side = 1;
        while (side * side < n) ++side;
        for (int i = 0; i < n; ++i) {
            const float x = float(i % side) * 8.0f - 150.0f, z = float(i / side) * 10.0f - 150.0f;
            cars.push_back(bench::MakeCirclingCar(w, "Car" + std::to_string(i), {x, 0.4f, z}));
            bullet.push_back(MakeBulletCar({x + 200.0f, 0.9f, z}));
        }
        // Let both kinds settle on their wheels.
        for (int i = 0; i < 90; ++i) Step(1.0f / 60.0f);
    }

    BulletCar MakeBulletCar(Vec3 pos) {
        btDiscreteDynamicsWorld* dyn = static_cast<BulletWorld&>(physics->simulation()).dynamics();
        BulletCar b;
        b.shape = std::make_unique<btBoxShape>(btVector3(0.9f, 0.25f, 2.1f));
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(pos.x, pos.y, pos.z));
        b.motion = std::make_unique<btDefaultMotionState>(t);
        btVector3 inertia(0, 0, 0);
        b.shape->calculateLocalInertia(1200, inertia);
        b.chassis = std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(1200, b.motion.get(), b.shape.get(), inertia));
        b.chassis->setActivationState(DISABLE_DEACTIVATION);
        dyn->addRigidBody(b.chassis.get());
        b.raycaster = std::make_unique<GroundRaycaster>(dyn);
        b.vehicle = std::make_unique<btRaycastVehicle>(tuning, b.chassis.get(), b.raycaster.get());
        b.vehicle->setCoordinateSystem(0, 1, 2);
        for (int k = 0; k < 4; ++k) {
            const Vec3 m = bench::kWheelMounts[k];
            btWheelInfo& wi = b.vehicle->addWheel(btVector3(m.x, -0.2f, m.z), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                                  0.14f, 0.32f, tuning, k < 2);
            wi.m_suspensionStiffness = 20;
            wi.m_wheelsDampingRelaxation = 2.3f;
            wi.m_wheelsDampingCompression = 4.4f;
            wi.m_frictionSlip = 1.8f;
        }
        b.vehicle->applyEngineForce(800, 2);
        b.vehicle->applyEngineForce(800, 3);
        b.vehicle->setSteeringValue(0.1f, 0);
        b.vehicle->setSteeringValue(0.1f, 1);
        return b;
    }

    // Wheels on the ground summed over all cars of each kind (read outside the timed work).
    void CountContacts(double& ours, double& theirs) const {
        for (RQ_CarPh* c : cars) ours += c->num_wheel_contacts;
        for (const BulletCar& b : bullet)
            for (int k = 0; k < b.vehicle->getNumWheels(); ++k)
                theirs += b.vehicle->getWheelInfo(k).m_raycastInfo.m_isInContact ? 1 : 0;
    }

    // One physics step of everything: returns the time spent in our cars and in Bullet's.
    void Step(float dt, double* ours = nullptr, double* theirs = nullptr) {
        // Bullet's driver (not timed): the drive is held back above 36 km/h, near the speed our
        // cars settle at on their throttle, so both kinds keep circling on the ground however long
        // the run.
        for (BulletCar& b : bullet) {
            const float force = b.vehicle->getCurrentSpeedKmHour() < 36.0f ? 800.0f : 0.0f;
            b.vehicle->applyEngineForce(force, 2);
            b.vehicle->applyEngineForce(force, 3);
        }
        auto t0 = Clock::now();
        for (RQ_CarPh* c : cars) c->ManualFixedUpdate();
        auto t1 = Clock::now();
        for (BulletCar& b : bullet) b.vehicle->updateVehicle(dt);
        auto t2 = Clock::now();
        physics->FixedStep(dt);
        if (ours) *ours += std::chrono::duration<double>(t1 - t0).count();
        if (theirs) *theirs += std::chrono::duration<double>(t2 - t1).count();
    }

    ~Scene() {
        btDiscreteDynamicsWorld* dyn = static_cast<BulletWorld&>(physics->simulation()).dynamics();
        for (BulletCar& b : bullet) dyn->removeRigidBody(b.chassis.get());
        bullet.clear();
        Layers::Reset();
    }
};

void BM_CarStep(benchmark::State& state) {
    const int n = int(state.range(0));
    Scene scene(n);
    double ours = 0, theirs = 0;
    double oursContacts = 0, bulletContacts = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        double a = 0, b = 0;
        scene.Step(1.0f / 60.0f, &a, &b);
        ours += a;
        theirs += b;
        ++steps;
        state.SetIterationTime(a + b);
        state.PauseTiming();
        scene.CountContacts(oursContacts, bulletContacts);
        state.ResumeTiming();
    }
    const double perCarOurs = ours / double(steps * n) * 1e9;
    const double perCarBullet = theirs / double(steps * n) * 1e9;
    state.counters["ours_ns_per_car"] = perCarOurs;
    state.counters["bullet_ns_per_car"] = perCarBullet;
    state.counters["ratio"] = perCarBullet > 0 ? perCarOurs / perCarBullet : 0;
    state.counters["cars"] = n;
    state.counters["ours_wheels_down"] = oursContacts / double(steps * n);
    state.counters["bullet_wheels_down"] = bulletContacts / double(steps * n);
}
BENCHMARK(BM_CarStep)->Arg(1)->Arg(10)->Arg(50)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
