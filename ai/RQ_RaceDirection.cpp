/*
 * Links a route's checkpoints into a ring ordered by distance from the start and moves the visible
 * one forward as players drive through. Init labels, sorts and links them and leaves the first one
 * shown. A player's trigger then shows the next and hides the current one. The running race's
 * static lap progress decides when the ring stops and when an arrow turns to the finish.
 */
#include "ai/RQ_RaceDirection.h"

#include <algorithm>
#include <numeric>

#include "ai/RQ_AI_Trassa.h"
#include "ai/RQ_AI_TrassaBlocks.h"
#include "ai/RQ_Race.h"
#include "ai/RQ_WayPoint.h"
#include "frame/RQ_CachParticles.h"
#include "platform/physics/Collider.h"
#include "platform/render/Particles.h"
#include "players/RQ_Control.h"

using eng::Vec3;

void RQ_RaceDirection::Init(RQ_AI_Trassa* route) {
    if (!route) return;
    std::vector<RQ_RaceDirection*> points = route->object()->GetComponentsInChildren<RQ_RaceDirection>();
    if (points.empty()) return;
    for (RQ_RaceDirection* p : points) {
        p->isSprint = route->isSprint();
        const Vec3 at = p->transform()->position();
        // Measured on the ground plane from x and z; a route without blocks labels every
        // checkpoint 0.
        p->distToStart = route->blocks ? route->blocks->GetDistByPos({at.x, at.z}, true) : 0.0f;
    }
    // Equal labels keep the order they have under the route.
    std::vector<size_t> order(points.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (points[a]->distToStart != points[b]->distToStart) return points[a]->distToStart < points[b]->distToStart;
        return a < b;
    });
    std::vector<RQ_RaceDirection*> ring;
    for (size_t i : order) ring.push_back(points[i]);
    ring.front()->object()->SetActive(true);
    // The modulo closes the ring: with three checkpoints the links run 0 to 1, 1 to 2 and 2 to 0.
    // A single checkpoint links to itself.
    for (size_t i = 0; i < ring.size(); ++i) ring[i]->SetNext(ring[(i + 1) % ring.size()]);
    for (size_t i = 1; i < ring.size(); ++i) ring[i]->object()->SetActive(false);
}

void RQ_RaceDirection::TurnFrom(Vec3 from) {
    Vec3 f = transform()->position() - from;
    f.y = 0;
    // Directly above or below `from` there is no ground direction to face, so the old rotation
    // stays.
    if (f.Magnitude() < eng::kEpsilon) return;
    transform()->SetRotation(eng::Quat::LookRotation(f.Normalized(), Vec3::Up()));
}

void RQ_RaceDirection::SetNext(RQ_RaceDirection* n) {
    next = n;
    if (n) TurnFrom(n->transform()->position());
}

namespace {
RQ_Race* RunningRace() {
    RQ_Race* r = RQ_Race::me.get();
    return r && !r->IsDestroyed() ? r : nullptr;
}
}  // namespace

void RQ_RaceDirection::NextAcitvateIfNeed() {
    RQ_RaceDirection* n = next.get();
    if (!n) return;
    // On the final lap a label smaller than the leader's progress means the next checkpoint lies
    // behind. With the leader at 900 and the first checkpoint at 20, the ring ends instead of
    // wrapping round.
    if (RunningRace() && RQ_Race::isFinalLap && RQ_Race::complite_player_CurLap > n->distToStart) return;
    n->object()->SetActive(true);
}

void RQ_RaceDirection::OnEnable() {
    // Shown on the final lap (or on a sprint) with the ring passed: point at the finish instead.
    RQ_Race* race = RunningRace();
    const RQ_RaceDirection* n = next.get();
    // A next checkpoint already behind the leader means this one is the last, so the finish
    // replaces it as the reference for the arrow.
    if (!race || !n || !(RQ_Race::isFinalLap || isSprint) || !(RQ_Race::complite_player_CurLap > n->distToStart)) return;
    const RQ_AI_Trassa* route = race->trassa_select.get();
    if (const RQ_WayPoint* finish = route ? route->finish_id.get() : nullptr) TurnFrom(finish->GetPosW());
}

void RQ_RaceDirection::OnTriggerEnter(eng::Collider* other) {
    if (!other || !other->attachedBody() || !enabled()) return;
    const RQ_Control* c = other->object()->GetComponent<RQ_Control>();
    // Computer-driven cars pass through without taking the checkpoint.
    if (!c || !c->isInputFromUser()) return;
    NextAcitvateIfNeed();
    object()->SetActive(false);
    if (eng::ParticleSystem* fx = TakeParticles.get())
        if (RQ_CachParticles* pool = RQ_CachParticles::me()) pool->PlayAll(transform(), fx);
    if (takeCallBack) takeCallBack(this);
}

QV_COMPONENT(RQ_RaceDirection);
