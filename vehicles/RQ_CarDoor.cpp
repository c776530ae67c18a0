/*
 * Lends the door to a pooled animation instance. StartOpen puts the door back in the local pose
 * saved at creation, then passes its transform, the first hinge's position and the car's transform
 * to the instance, which moves the door from then on.
 */
#include "vehicles/RQ_CarDoor.h"

#include "frame/RQ_CachObj.h"
#include "platform/core/Log.h"
#include "players/RQ_Control.h"
#include "vehicles/RQ_CarDetail.h"
#include "vehicles/RQ_CarDoorAnim.h"

void RQ_CarDoor::OnCreate() {
    initRot = transform()->localRotation();
    initPos = transform()->localPosition();
}

void RQ_CarDoor::StartOpen(bool isEnter) {
    RQ_CarDetail* detail = object()->GetComponent<RQ_CarDetail>();
    if (!detail) {
        eng::Log::WarningOnce("Car door " + object()->name + " has no hinged part (RQ_CarDetail)");
        return;
    }
    if (!detail->isOnCar) return;
    RQ_CarDoorAnim* tmpl = anim.get();
    RQ_CachObj* pool = RQ_CachObj::me();
    if (!tmpl || !pool) return;
    eng::SceneObject* inst = pool->Get(transform()->position(), transform()->rotation(), tmpl->object());
    RQ_CarDoorAnim* a = inst ? inst->GetComponent<RQ_CarDoorAnim>() : nullptr;
    if (!a) return;
    // The instance needs its own pool item to return itself when the animation ends.
    for (const auto& it : pool->items)
        if (it->obj.get() == inst) a->cachItem = it;
    // Done before a->Init, so the rotator receives the door in its creation pose.
    transform()->SetLocalRotation(initRot);
    transform()->SetLocalPosition(initPos);
    RQ_Control* car = object()->GetComponentInParent<RQ_Control>();
    a->Init(detail->first.pos, transform(), car ? car->transform() : nullptr, isEnter);
}

QV_COMPONENT(RQ_CarDoor);
