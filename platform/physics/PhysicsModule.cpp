// The physics module and the static queries, on the simulation behind the facility.
#include "platform/physics/Physics.h"

#include <memory>

#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/physics/ContactTracker.h"
#include "platform/physics/RaycastFiltered.h"
#include "platform/physics/backend/Simulation.h"

namespace eng {

// Ties the simulation to the engine's frame and puts the static queries in front of it. The module
// owns the simulation and the contact tracker, steps the one in the fixed-step phase and then lets
// the other send notifications. The queries look up the current simulation on each call, so
// without a module they report no hits and the setters do nothing.
QV_ENGINE_MODULE(PhysicsModule, [](const EngineConfig& c) { return std::make_unique<PhysicsModule>(c); });

PhysicsModule::PhysicsModule(const EngineConfig&) {
    current_ = this;
    // The tracker comes first because the simulation is built with a reference to it; the
    // destructor goes the other way round.
    contacts_ = std::make_unique<ContactTracker>();
    sim_ = MakeSimulation(World::Current(), *contacts_);
    On(FramePhase::FixedStep, [this] { FixedStep(Time::FixedStep()); });
}

PhysicsModule::~PhysicsModule() {
    sim_.reset();
    contacts_.reset();
    // A module created later may have taken current_ over, and its pointer must survive this one's
    // end.
    if (current_ == this) current_ = nullptr;
}

void PhysicsModule::FixedStep(float dt) {
    int64_t before = sim_->Steps();
    // An unchanged step count means nothing was simulated, and delivering then would report the
    // previous step's pairs a second time.
    sim_->Step(dt);
    // Notifications go out after the step, outside the simulation.
    if (sim_->Steps() != before) contacts_->Deliver(sim_->TouchingPairs(), *sim_);
}

int64_t PhysicsModule::Steps() const { return sim_->Steps(); }

namespace {
Simulation* Sim() { return CurrentSimulation(); }
// UseGlobal reads queriesHitTriggers at the time of the call, so a change affects the next query.
bool HitTriggers(QueryTriggers q) {
    return q == QueryTriggers::Collide || (q == QueryTriggers::UseGlobal && Physics::queriesHitTriggers);
}
}  // namespace

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t mask, QueryTriggers q) {
    Simulation* w = Sim();
    return w && w->Raycast(ray, hit, maxDistance, mask, HitTriggers(q));
}

bool Physics::Raycast(const Ray& ray, float maxDistance, uint32_t mask, QueryTriggers q) {
    RaycastHit h;
    return Raycast(ray, h, maxDistance, mask, q);
}

int Physics::RaycastAll(const Ray& ray, std::span<RaycastHit> hits, float maxDistance, uint32_t mask,
                        QueryTriggers q) {
    Simulation* w = Sim();
    return w ? w->RaycastAll(ray, hits, maxDistance, mask, HitTriggers(q)) : 0;
}

int Physics::OverlapSphere(const Vec3& centre, float radius, std::span<Collider*> out, uint32_t mask,
                           QueryTriggers q) {
    Simulation* w = Sim();
    return w ? w->OverlapSphere(centre, radius, out, mask, HitTriggers(q)) : 0;
}

Vec3 Physics::gravity() {
    Simulation* w = Sim();
    return w ? w->Gravity() : Vec3(0, -9.81f, 0);
}

void Physics::SetGravity(const Vec3& g) {
    if (Simulation* w = Sim()) w->SetGravity(g);
}

void Physics::SyncTransforms() {
    if (Simulation* w = Sim()) {
        // Structure goes first, so that poses are pushed into pieces that are already rebuilt.
        w->SyncStructure();
        w->SyncPoses();
    }
}

bool Physics::Available() { return Sim() != nullptr; }

bool RaycastNearestFiltered(const Ray& ray, RaycastHit& hit, float maxDistance, const Body* skipBody,
                            const RayHitFilter& filter) {
    Simulation* w = Sim();
    return w && w->RaycastFiltered(ray, hit, maxDistance, skipBody, filter);
}

void RaycastNearestFilteredGroup(std::span<GroupRay> rays, const Body* skipBody, const RayHitFilter& filter) {
    // Cleared up front, so a reused array holds no old result even when there is no simulation to
    // cast in.
    for (GroupRay& r : rays) r.found = false;
    if (Simulation* w = Sim()) w->RaycastFilteredGroup(rays, skipBody, filter);
}

}  // namespace eng
