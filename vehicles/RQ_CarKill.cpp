/*
 * Plays a car's destruction as a timed sequence and scatters bonus boxes round the wreck. OnCreate
 * sets off the first explosion, moves the weapons' ammunition into counters and kicks the body
 * into the air. OnUpdate sets off the second explosion over 2.5 seconds later, and more than a
 * second after that makes sure a respawn component exists, enables the wheels and destroys this
 * component. AddBonusBox can be called repeatedly with the same index variable, which it advances
 * to the next free place.
 */
#include "vehicles/RQ_CarKill.h"

#include "characters/RQ_BonusBox.h"
#include "frame/Quorvane.h"
#include "frame/RQ_CachObj.h"
#include "frame/RQ_CachParticles.h"
#include "frame/RQ_mRandom.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/physics/Body.h"
#include "players/RQ_Cam.h"
#include "players/RQ_InputControl.h"
#include "vehicles/RQ_CarBron.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarPhWheel.h"
#include "vehicles/RQ_CarRespaum.h"

using eng::Vec3;
using WType = RQ_Weapone::Type;

namespace {

void PlayAtCar(const eng::Ref<eng::ParticleSystem>& effect, eng::Transform* at) {
    if (eng::ParticleSystem* p = effect.get())
        if (RQ_CachParticles* pool = RQ_CachParticles::me()) pool->PlayAll(at, p);
}

}  // namespace

// Empties the first weapon of the type and returns what it held, so the same ammunition cannot be
// counted twice. Further weapons of that type keep theirs.
int RQ_CarKill::GetWeaponeItemCount(const std::vector<RQ_Weapone*>& weapons, WType type) {
    for (RQ_Weapone* w : weapons)
        if (w && w->type == type) {
            const int n = w->itemCount();
            w->SetItemCount(0);
            return n;
        }
    return 0;
}

void RQ_CarKill::Jolt(float val) const {
    if (RQ_CarControl* c = car.get())
        if (RQ_InputControl* in = c->input.get())
            if (RQ_Cam* rig = in->cam.get()) rig->SetJolt(val);
}

void RQ_CarKill::OnCreate() {
    RQ_CarControl* c = object()->GetComponent<RQ_CarControl>();
    car = c;
    if (!c) return;
    c->kill = this;
    if (RQ_CarBron* b = c->bron.get()) b->DoNotUse();
    if (Quorvane* root = Quorvane::me()) PlayAtCar(root->destruction.CarExplosionLow, transform());

    const std::vector<RQ_Weapone*> weapons = object()->GetComponentsInChildren<RQ_Weapone>();
    count_mins = GetWeaponeItemCount(weapons, WType::CarMine);
    count_roket = GetWeaponeItemCount(weapons, WType::CarRocket);
    // Integer division: 57 bullets count as 5, and fewer than 10 as none.
    count_bullets = GetWeaponeItemCount(weapons, WType::CarBullet) / 10;
    count_azot = GetWeaponeItemCount(weapons, WType::CarAzot);
    if (RQ_InputControl* in = c->input.get(); in && in->type == RQ_InputControl::Type::Ai) {
        count_mins += RQ_mRandom::Range(0, 2);
        count_roket += RQ_mRandom::Range(0, 2);
        count_bullets += RQ_mRandom::Range(0, 2);
    }
    time_kill_1 = RQ_Zelqa_Time::Game();
    Jolt(80);

    // The kick: a lift and a roll, all at once.
    if (eng::Body* b = c->body.get()) {
        const Vec3 p = transform()->position();
        b->AddForceAtPosition(Vec3(10, 30, 0), p, eng::ForceMode::Impulse);
        // Applied off the centre, so this impulse also turns the car.
        b->AddForceAtPosition(Vec3(0, 20, 0), p + Vec3(-2, 0, 2), eng::ForceMode::Impulse);
        b->AddTorque(Vec3(2800, 0, 0), eng::ForceMode::Impulse);
        // Adds the same lift whatever the car's mass, unlike the impulses above.
        b->SetVelocity(b->velocity() + Vec3(0, 6, 0));
        const float roll = float(RQ_mRandom::Range(5, 10));
        // Picks the side of the roll at random.
        const float sign = RQ_mRandom::Range(0, 10) < 5 ? 1.0f : -1.0f;
        b->SetLocalAngularVelocity(b->LocalAngularVelocity() + Vec3(3, 3, sign * roll));
    }
}

void RQ_CarKill::OnUpdate() {
    RQ_CarControl* c = car.get();
    if (!c) return;
    const float now = RQ_Zelqa_Time::Game();
    // A zero time_kill_2 means the second explosion is still to come; setting it makes this stage
    // run once and starts the wait for the next.
    if (time_kill_2 == 0 && now - time_kill_1 > 2500) {
        time_kill_2 = now;
        if (Quorvane* root = Quorvane::me()) PlayAtCar(root->destruction.CarExplosionHi, transform());
        Jolt(80);
        const int dead = eng::Layers::NameToLayer("CarDead");
        // A project without this layer gives a negative number, and the car then keeps its current
        // layer.
        if (dead >= 0) object()->SetLayer(dead);
        is_can_visible = false;
        c->SetLive(50);
        // The counts taken in OnCreate last only until this stage.
        count_mins = count_roket = count_bullets = count_azot = 0;
    }
    if (time_kill_2 != 0 && now - time_kill_2 > 1000) {
        if (!c->resp) {
            // A respawn component already on the car is reused, so a second one is not added.
            RQ_CarRespaum* r = object()->GetComponent<RQ_CarRespaum>();
            c->resp = r ? r : object()->AddComponent<RQ_CarRespaum>();
        }
        SetEnableWheels(true);
        Jolt(30);
        DestroySelf();
    }
}

void RQ_CarKill::DestroySelf() {
    // Clears the link only if it still points here, so a newer instance's link survives.
    if (RQ_CarControl* c = car.get(); c && c->kill.get() == this) c->kill = nullptr;
    if (!IsDestroyed()) object()->world()->Destroy(this);
}

void RQ_CarKill::SetEnableWheels(bool enable) {
    for (RQ_CarPhWheel* w : object()->GetComponentsInChildren<RQ_CarPhWheel>(true)) w->SetEnabled(enable);
}

Vec3 RQ_CarKill::GetBonusPosByIndex(int index) const {
    static const float kXZ[8][2] = {{-1, 2}, {1, 2}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {-1, -2}, {1, -2}};
    const eng::Transform* t = transform();
    if (index < 0 || index > 7) return t->position();
    // The offsets are in the car's own space, so on an overturned car the height is negated to
    // keep the boxes on the upper side. Index 0 gives (-1, 1, 2) upright and (-1, -1, 2) upside
    // down.
    const float u = t->up().y > 0 ? 1.0f : -1.0f;
    return t->position() + t->rotation() * Vec3(kXZ[index][0], u, kXZ[index][1]);
}

void RQ_CarKill::AddBonusBox(RQ_BonusBox* obj, int& index) {
    // Eight places around the wreck: a ninth box would land inside it.
    if (!obj || index >= 8) return;
    RQ_CachObj* pool = RQ_CachObj::me();
    if (!pool) return;
    const Vec3 at = GetBonusPosByIndex(index);
    eng::SceneObject* copy = pool->Get(at, eng::Quat(), obj->object());
    if (!copy) return;
    RQ_BonusBox* box = copy->GetComponent<RQ_BonusBox>();
    if (box)
        for (auto& it : pool->items)
            if (it->obj.get() == copy) box->cachItem = it;
    // Advanced only once a copy exists, so a failed request leaves the place free for the next
    // box.
    ++index;
    if (eng::Body* b = copy->GetComponent<eng::Body>()) {
        // A pooled body may still carry motion from its last use; the spin in particular is not
        // set again below.
        b->SetVelocity(Vec3());
        b->SetAngularVelocity(Vec3());
        const Vec3 p = transform()->position();
        const Vec3 d = (at - p).Normalized();
        const float s = float(RQ_mRandom::Range(3, 10));
        Vec3 carVel;
        if (RQ_CarControl* c = car.get())
            if (eng::Body* cb = c->body.get()) carVel = cb->GetPointVelocity(at);
        // The box flies outwards and keeps the car's motion at that point, spin included. With the
        // car at rest and s at 5, it leaves at 3.5.
        b->SetVelocity((d * s + carVel) * 0.7f);
    }
}

QV_COMPONENT(RQ_CarKill);
