/*
 * Turns a car's door by copying the rotation of an animated child through a pivot rotator. Init
 * binds the car and door and picks the enter or exit animation; OnUpdate then follows the car
 * until the CanDisable event returns the instance to the pool and drops both references. With no
 * car bound, updates do nothing, so an idle instance costs little.
 */
#include "vehicles/RQ_CarDoorAnim.h"

#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"

void RQ_CarDoorAnim::OnCreate() {
    animator = object()->GetComponent<eng::Animator>();
    if (!door) door = transform()->Find("Door");
    Calls().Add("OpenDoor", [this] { OpenDoor(); });
    Calls().Add("CloseDoor", [this] { CloseDoor(); });
    Calls().Add("CanDisable", [this] { CanDisable(); });
}

void RQ_CarDoorAnim::Init(eng::Vec3 pivot, eng::Transform* doorTr, eng::Transform* carTr, bool isEnter) {
    initCar = carTr;
    initDoor = doorTr;
    rot.Init(doorTr, carTr, pivot);
    if (eng::Animator* a = animator.get()) {
        a->SetBool("isEnter", isEnter);
        a->SetBool("isExit", !isEnter);
    }
}

void RQ_CarDoorAnim::OnUpdate() {
    eng::Transform* car = initCar.get();
    if (!car) return;
    transform()->SetPosition(car->position());
    if (eng::Transform* d = door.get(); d && initDoor) rot.SetLocalRotation(d->localRotation());
}

void RQ_CarDoorAnim::OpenDoor() {
    if (eng::AudioSource* s = openSound.get()) s->Play();
}

void RQ_CarDoorAnim::CloseDoor() {
    if (eng::AudioSource* s = closeSound.get()) s->Play();
}

void RQ_CarDoorAnim::CanDisable() {
    if (eng::Animator* a = animator.get()) {
        // Both flags are cleared so that the next use starts from neither animation.
        a->SetBool("isEnter", false);
        a->SetBool("isExit", false);
    }
    if (cachItem) cachItem->ReturnToCach();
    // The door back in its pose, unless the car went meanwhile.
    if (eng::Transform* d = initDoor.get(); d && initCar) {
        d->SetLocalRotation(rot.initRot);
        d->SetLocalPosition(rot.initPos);
    }
    initCar = nullptr;
    initDoor = nullptr;
    // Comes last because the pose restored above is read from rot.
    rot.Reset();
}

QV_COMPONENT(RQ_CarDoorAnim);
