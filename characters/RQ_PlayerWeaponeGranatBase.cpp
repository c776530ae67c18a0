/*
 * Times a throw with two pieces of state: wasShot tells that a throw is under way, and cachItem
 * whether the model is still in the hand. Fire only starts the clock; OnUpdate releases the model,
 * later fetches the next one and then clears wasShot.
 */
#include "characters/RQ_PlayerWeaponeGranatBase.h"

#include "characters/RQ_Bomb.h"
#include "library/RQ_Zelqa_Time.h"
#include "platform/physics/Body.h"
#include "platform/render/Camera.h"
#include "players/RQ_InputControl.h"

void RQ_PlayerWeaponeGranatBase::YouSelect(bool selected) {
    RQ_PlayerWeaponeBase::YouSelect(selected);
    // Putting the weapon away ends a throw under way; a leftover flag would make OnUpdate fetch a
    // model for an unselected weapon.
    if (!selected) wasShot = false;
}

void RQ_PlayerWeaponeGranatBase::CreateCachObject() {
    RQ_PlayerWeaponeBase::CreateCachObject();
    eng::SceneObject* model = cachItem ? cachItem->obj.get() : nullptr;
    body = model ? model->GetComponent<eng::Body>() : nullptr;
    if (eng::Body* b = body.get()) {
        RQ_Bomb::SetBodyCollisions(b, false);
        b->SetKinematic(true);
    }
}

void RQ_PlayerWeaponeGranatBase::Fire() { StartShot(); }

void RQ_PlayerWeaponeGranatBase::OnUpdate() {
    RQ_PlayerWeaponeBase::OnUpdate();
    if (!wasShot) return;
    if (cachItem) {
        // Both waits count from the throw: started at 0, the model leaves after 500 ms and the
        // next one comes after 1000.
        if (!RQ_Zelqa_Time::GamePassed(last_time_shot, kReleaseMs)) return;
        eng::SceneObject* model = cachItem->obj.get();
        if (model) {
            RQ_CachObj* pool = RQ_CachObj::me();
            model->transform()->SetParent(pool ? pool->transform() : nullptr, true);
            if (eng::Body* b = body.get()) {
                RQ_Bomb::SetBodyCollisions(b, true);
                b->SetKinematic(false);
                RQ_InputControl* in = Input();
                eng::Camera* view = in ? in->viewCamera.get() : nullptr;
                const eng::Vec3 fwd = view ? view->transform()->forward() : model->transform()->forward();
                b->SetVelocity(fwd * kThrowSpeed);
            }
            Released(model);
        }
        // The thrown model is still in use, so its entry is dropped without being returned to the
        // pool. The empty cachItem sends later frames to the branch below.
        body = nullptr;
        cachItem = nullptr;
    } else if (RQ_Zelqa_Time::GamePassed(last_time_shot, kNextModelMs)) {
        CreateCachObject();
        wasShot = false;
    }
}

QV_COMPONENT(RQ_PlayerWeaponeGranatBase);
