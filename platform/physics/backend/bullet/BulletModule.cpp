// The physics module and the static query facade.
#include "platform/physics/backend/bullet/BulletWorld.h"

#include <memory>

namespace eng {

// Owns the Bullet world and its contact tracker for as long as the module lives, and steps them in
// the fixed-step phase. After a step that really ran, the touching pairs are handed to the tracker
// for delivery. The static Physics calls look up the current module each time and forward to its
// world; with no module they report no hits, count 0 or do nothing.
QV_ENGINE_MODULE(PhysicsModule, [](const EngineConfig& c) { return std::make_unique<PhysicsModule>(c); });

PhysicsModule::PhysicsModule(const EngineConfig&) {
    current_ = this;
    contacts_ = std::make_unique<ContactTracker>();
    impl_ = std::make_unique<BulletWorld>(World::Current(), contacts_.get());
    On(FramePhase::FixedStep, [this] { FixedStep(Time::FixedStep()); });
}

PhysicsModule::~PhysicsModule() {
    // The world was given a pointer to the tracker, so it has to go first.
    impl_.reset();
    contacts_.reset();
    if (current_ == this) current_ = nullptr;
}

void PhysicsModule::FixedStep(float dt) {
    // Step may return without simulating. Comparing the step counts keeps the same pairs from
    // being delivered a second time.
    int64_t before = impl_->steps();
    impl_->Step(dt);
    // Notifications go out after the step, outside the simulation.
    if (impl_->steps() != before) contacts_->Deliver(impl_->TouchingPairs(), *impl_);
}

int64_t PhysicsModule::Steps() const { return impl_->steps(); }

namespace {
BulletWorld* BW() {
    PhysicsModule* m = PhysicsModule::Current();
    return m ? &m->backend() : nullptr;
}
bool HitTriggers(QueryTriggers q) {
    // An explicit choice by the caller wins; the global switch counts only for UseGlobal.
    return q == QueryTriggers::Collide || (q == QueryTriggers::UseGlobal && Physics::queriesHitTriggers);
}
}  // namespace

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t mask, QueryTriggers q) {
    BulletWorld* w = BW();
    return w && w->Raycast(ray, hit, maxDistance, mask, HitTriggers(q));
}

bool Physics::Raycast(const Ray& ray, float maxDistance, uint32_t mask, QueryTriggers q) {
    RaycastHit h;
    return Raycast(ray, h, maxDistance, mask, q);
}

int Physics::RaycastAll(const Ray& ray, std::span<RaycastHit> hits, float maxDistance, uint32_t mask,
                        QueryTriggers q) {
    BulletWorld* w = BW();
    return w ? w->RaycastAll(ray, hits, maxDistance, mask, HitTriggers(q)) : 0;
}

int Physics::OverlapSphere(const Vec3& centre, float radius, std::span<Collider*> out, uint32_t mask,
                           QueryTriggers q) {
    BulletWorld* w = BW();
    return w ? w->OverlapSphere(centre, radius, out, mask, HitTriggers(q)) : 0;
}

Vec3 Physics::gravity() {
    BulletWorld* w = BW();
    // Without a world, callers still get ordinary downward gravity rather than zero.
    return w ? w->gravity() : Vec3(0, -9.81f, 0);
}

void Physics::SetGravity(const Vec3& g) {
    if (BulletWorld* w = BW()) w->SetGravity(g);
}

void Physics::SyncTransforms() {
    if (BulletWorld* w = BW()) {
        // Structure comes first, so that poses are synchronised for bodies and shapes that are
        // already up to date.
        w->SyncStructure();
        w->SyncPoses();
    }
}

bool Physics::Available() { return BW() != nullptr; }

}  // namespace eng
