/*
 * Paces and places the traffic of one kind. OnCreate claims the slot for its kind, OnStart adopts
 * the routes already listed, and OnUpdate times the attempts. In UpCreate, CaclPoint picks a spot,
 * a ray finds the ground and GetOrCreate takes the actors from the pool. A car spawner gets its
 * drivers through the shared human handle, so it depends on that spawner existing. The count rises
 * in GetOrCreate and falls in minusOne, which RQ_TrafficItem calls as it disables an actor.
 */
#include "ai/RQ_TrafficSpawner.h"

#include <algorithm>
#include <cmath>

#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_AI_TrassaBlock.h"
#include "ai/RQ_Spawn.h"
#include "ai/RQ_TrafficItem.h"
#include "frame/RQ_Game_Camera.h"
#include "frame/RQ_Game_Physics.h"
#include "library/RQ_AABB.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"

using eng::Quat;
using eng::Vec2;
using eng::Vec3;

void RQ_TrafficSpawner::OnCreate() {
    count = 0;
    const int t = int(type);
    if (t < 0 || t >= int(arrByType.size())) return;
    // The first spawner of a kind keeps the slot; a later one logs an error and destroys itself.
    if (arrByType[size_t(t)]) {
        eng::Log::Error("TrafficSpawner by type " + eng::EnumName(type) + " already created");
        if (eng::World* w = object()->world()) w->Destroy(this);
        return;
    }
    arrByType[size_t(t)] = this;
    if (type == RQ_ControlArray::Type::Human) human = this;
}

void RQ_TrafficSpawner::OnStart() {
    // Routes that started before this spawner existed are adopted now (later ones register
    // themselves when they start).
    const auto routes = RQ_AI_Trassa::trasses;
    // Iterates over a copy, so changes to the shared list during adoption cannot disturb the loop.
    for (const auto& r : routes)
        if (RQ_AI_Trassa* t = r.get(); t && !t->IsDestroyed()) AddTrassaIfNeed(t);
}

void RQ_TrafficSpawner::OnDestroy() {
    // Clears only slots that point to this spawner, so a rejected duplicate does not unregister
    // the first one.
    for (auto& r : arrByType)
        if (r.get() == this) r = nullptr;
    if (human.get() == this) human = nullptr;
}

bool RQ_TrafficSpawner::CheckOnRelease() {
    if (IsActiveAndEnabled()) return true;
    eng::Log::Error("TrafficSpawner not enabled (" + eng::PathOf(object()) + ")");
    return false;
}

RQ_TrafficSpawner* RQ_TrafficSpawner::GetByType(RQ_ControlArray::Type t) {
    const int i = int(t);
    return i >= 0 && i < int(arrByType.size()) ? arrByType[size_t(i)].get() : nullptr;
}

float RQ_TrafficSpawner::GetMinDist(RQ_ControlArray::Type t) {
    if (const RQ_TrafficSpawner* s = GetByType(t)) return s->MinDist;
    return t == RQ_ControlArray::Type::Car ? 60.0f : 30.0f;
}

void RQ_TrafficSpawner::AddTrassaIfNeed(RQ_AI_Trassa* ad) {
    if (!ad || ad->spawnType != type) return;
    // A route may be offered both by OnStart and by its own start; this check keeps Init from
    // running twice.
    if (std::any_of(trasses.begin(), trasses.end(), [ad](const eng::Ref<RQ_AI_Trassa>& r) { return r.get() == ad; })) return;
    trasses.push_back(ad);
    ad->Init();
}

RQ_AI_Trassa* RQ_TrafficSpawner::FirstTrassa() const {
    for (const auto& r : trasses)
        if (RQ_AI_Trassa* t = r.get()) return t;
    return nullptr;
}

bool RQ_TrafficSpawner::CanCreateNew() const {
    const RQ_ControlArray* pool = RQ_ControlArray::byType(type);
    return pool && pool->CanCreateNew(MaxCount);
}

// With MaxCount 5 the interval is 150 ms at count 0, 1150 ms at 2 and 2650 ms at 5. The max avoids
// a division by zero.
void RQ_TrafficSpawner::UpSpawnTime() { spawnTime = float(count) / float(std::max(MaxCount, 1)) * 2500.0f + 150.0f; }

RQ_TrafficItem* RQ_TrafficSpawner::GetOrCreate() {
    RQ_ControlArray* pool = RQ_ControlArray::byType(type);
    RQ_TrafficItem* item = pool ? pool->GetOrCreate() : nullptr;
    // Runs before count rises, so the interval reflects the actors out before this one, and it is
    // updated even when the pool gives nothing.
    UpSpawnTime();
    if (item) {
        ++count;
        item->countedBySpawner = true;
    }
    return item;
}

void RQ_TrafficSpawner::minusOne(RQ_TrafficItem* item) {
    // Only the actors this spawner handed out count: parked, race and shop cars taken from the
    // pool directly leave the count alone.
    if (!item || !item->countedBySpawner) return;
    // Cleared so that disabling the same actor again cannot lower the count twice.
    item->countedBySpawner = false;
    --count;
}

void RQ_TrafficSpawner::OnUpdate() {
    const float now = RQ_Zelqa_Time::Game();
    if (!(now - last_time_create > spawnTime)) return;
    // Stamped before the checks, so an attempt that fails also waits a full interval before the
    // next.
    last_time_create = now;
    if (!FirstTrassa() || !CanCreateNew()) return;
    if (type == RQ_ControlArray::Type::Car) {
        RQ_TrafficSpawner* h = human.get();
        // No car is tried unless the human pool can supply a driver.
        if (!h || !h->CanCreateNew()) return;
    }
    UpCreate();
}

void RQ_TrafficSpawner::UpCreate() {
    Spot spot;
    if (!(CaclPoint(spot) > 0)) return;
    eng::RaycastHit hit;
    // The ray starts 1 m above the spot, so ground slightly higher than the route is still found.
    // Nothing has been taken from the pool yet, so giving up here costs no actor.
    if (!RQ_Game_Physics::RaycastNoTriggers(eng::Ray(spot.pos + Vec3(0, 1, 0), Vec3(0, -1, 0)), hit, 4)) return;
    Quat rot;
    if (!RQ_Spawn::GetRotByNormal(hit.normal, rot, spot.rot)) return;
    if (type != RQ_ControlArray::Type::Car) {
        if (RQ_TrafficItem* item = GetOrCreate()) item->EnalbeHuman(hit.point, rot);
        return;
    }
    // The car first: when no car comes, no driver is taken out of the pool for nothing.
    RQ_TrafficItem* car = GetOrCreate();
    if (!car) return;
    RQ_TrafficSpawner* h = human.get();
    // Counted by the human spawner, not this one. It may still be null, and the car is then placed
    // without a driver.
    RQ_TrafficItem* driver = h ? h->GetOrCreate() : nullptr;
    car->EnalbeCar(driver, hit.point, rot);
}

Vec3 RQ_TrafficSpawner::SearchReference() {
    Vec3 r = RQ_Game_Camera::firstCamPos;
    if (RQ_InputControl* user = RQ_InputControl::GetFirstUser())
        if (RQ_Control* c = user->current.get()) {
            const Vec3 v = c->body_linearW;
            // At 10 m/s along x the reference moves 30 m ahead; vertical speed is ignored.
            r.x += 3 * v.x;
            r.z += 3 * v.z;
        }
    return r;
}

float RQ_TrafficSpawner::CaclPoint(Spot& spot) {
    spot = Spot{};
    if (count >= MaxCount) return spot.dist;
    const Vec3 r = SearchReference();
    const Vec2 r2{r.x, r.z};
    for (const auto& ref : trasses) {
        RQ_AI_Trassa* t = ref.get();
        if (!t || !t->blocks) continue;
        t->blocks->GetNear(r2, MinDist, near_);
        // Samples lie every 5 m from the block's start: a dist3 of 12 gives 0, 5 and 10.
        for (const RQ_AI_TrassaBlock* b : near_)
            for (float s = 0; s < b->dist3; s += 5) CalcPointToUse(b->pos_in3 + b->dir3 * s, *b, spot);
    }
    near_.clear();
    return spot.dist;
}

void RQ_TrafficSpawner::CalcPointToUse(Vec3 p, const RQ_AI_TrassaBlock& block, Spot& spot) const {
    const float a = (RQ_Game_Camera::firstCamPos - p).Magnitude();
    if (!(a > MinDist)) return;
    // The first valid sample is taken because dist is still -1; after that only a nearer one
    // replaces it. With MinDist 15, a sample at 18 gives way to one at 16, while 14 was refused
    // above.
    if (spot.dist > 0 && !(a < spot.dist)) return;
    const Vec3 half{2, 2, 2};
    const RQ_AABB box(p - half, p + half);
    // The walk over all controls comes last, so it runs only for samples that would win on
    // distance.
    for (const auto& ref : RQ_Control::controls) {
        const RQ_Control* c = ref.get();
        if (!c || c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
        if (box.intersects(RQ_AABB(c->body_pos - half, c->body_pos + half))) return;
    }
    spot.dist = a;
    spot.pos = p;
    spot.rot = block.rot;
}

QV_COMPONENT(RQ_TrafficSpawner);
