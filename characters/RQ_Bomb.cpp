#include "characters/RQ_Bomb.h"

#include <algorithm>

#include "characters/RQ_PlayerControl.h"
#include "frame/RQ_CachParticles.h"
#include "frame/RQ_Game_Physics.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "players/RQ_InputControl.h"

void RQ_Bomb::SetBodyCollisions(eng::Body* body, bool on) {
    if (!body) return;
    for (eng::Collider* c : body->object()->GetComponentsInChildren<eng::Collider>(true)) {
        // Colliders below a body of their own belong to that body.
        eng::Body* owner = c->object()->GetComponentInParent<eng::Body>();
        if (owner == body) c->SetEnabled(on);
    }
}

void RQ_Bomb::OnContactEnter(const eng::Collision& c) {
    eng::Body* own = object()->GetComponent<eng::Body>();
    if (own && own->isKinematic()) return;  // held, or stuck already
    if (eng::Body* other = c.body) {
        // A bomb never sticks to a walking character (its capsule or any of its bones).
        if (other->object()->GetComponentInParent<RQ_PlayerControl>()) return;
        if (other != own) transform()->SetParent(other->transform(), true);
    }
    if (own) {
        SetBodyCollisions(own, false);
        own->SetVelocity({});
        own->SetAngularVelocity({});
        own->SetKinematic(true);
    }
}

void RQ_Bomb::OnDestroy() {
    std::erase_if(ListActiveBombs, [this](const eng::Ref<RQ_Bomb>& r) { return !r || r.get() == this; });
}

void RQ_Bomb::Install(RQ_InputControl* input) {
    whoActivate = input;
    if (std::none_of(ListActiveBombs.begin(), ListActiveBombs.end(), [this](const eng::Ref<RQ_Bomb>& r) { return r.get() == this; }))
        ListActiveBombs.push_back(this);
}

void RQ_Bomb::Activate(RQ_InputControl* input) {
    auto& list = ListActiveBombs;
    size_t i = 0;
    while (i < list.size()) {
        RQ_Bomb* b = list[i].get();
        if (b && b->whoActivate.get() != input) {
            ++i;
            continue;
        }
        // Swap with the last: the moved entry is looked at next.
        list[i] = list.back();
        list.pop_back();
        if (!b) continue;  // a bomb that no longer exists
        const eng::Vec3 p = b->transform()->position();
        if (RQ_CachParticles* fx = RQ_CachParticles::me()) fx->PlayAll(p, eng::Quat::Identity(), b->explosion.get());
        b->whoActivate = nullptr;
        if (std::shared_ptr<RQ_CachObj::Item> item = std::move(b->ourCach)) item->ReturnToCach();
        RQ_Game_Physics::Explosion(p, kRadius, nullptr);
    }
}

QV_COMPONENT(RQ_Bomb);
