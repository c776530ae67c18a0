#pragma once
// The door-animation template's component (instances are pooled): while it serves a car, it
// follows the car and hands the rotation of its animated "door" child to a pivot rotator that
// turns the car's door about its hinge. The animation's events play the sounds and end it.
#include <memory>

#include "frame/RQ_CachObj.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "frame/RQ_RotateOverPivot.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_CarDoorAnim : public eng::Component {
public:
    eng::Ref<eng::Transform> door;          // the animated child
    eng::Ref<eng::AudioSource> openSound;
    eng::Ref<eng::AudioSource> closeSound;
    RQ_RotateOverPivot rot;
    eng::Ref<eng::Transform> initCar;       // the car served; none when idle (or when it went)
    eng::Ref<eng::Transform> initDoor;      // the car's door being moved
    eng::Ref<eng::Animator> animator;
    std::shared_ptr<RQ_CachObj::Item> cachItem;

    static void Describe(eng::Fields& f) {
        eng::Component::Describe(f);
        f.Add("door", &RQ_CarDoorAnim::door);
        f.Add("openSound", &RQ_CarDoorAnim::openSound);
        f.Add("closeSound", &RQ_CarDoorAnim::closeSound);
    }

    void OnCreate() override;
    void OnUpdate() override;

    // Serves a car: the door turns about pivot (car space) as the animation plays.
    void Init(eng::Vec3 pivot, eng::Transform* doorTr, eng::Transform* carTr, bool isEnter);
    // The animation's events.
    void OpenDoor();
    void CloseDoor();
    void CanDisable();
};
