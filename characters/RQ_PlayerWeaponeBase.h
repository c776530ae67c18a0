#pragma once
// Base of the weapons a person holds: selecting one sets its arm animation, takes its model from
// the object pool into the right hand, shows its crosshair and moves the camera over the
// shoulder; a shot is a simulated bullet from the player's view camera. After the frame's poses
// the arms follow the camera's pitch and, while firing, the upper body keeps facing the camera.
// Hand weapons never run out.
#include <memory>
#include <string>

#include "characters/RQ_Weapone.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"

class RQ_InputControl;
class RQ_PlayerControl;
class RQ_WeaponeInfo;

class RQ_PlayerWeaponeBase : public RQ_Weapone {
public:
    static constexpr float kShotSpeed = 700;
    static constexpr float kShotMass = 5.6f;
    static constexpr float kMaxTwist = 45;  // degrees of hip twist at full side input

    std::string Anim_Up;
    std::string Anim_Down = "Weapone_Down";
    std::string Anim_Shot = "Weapone_Shot";
    eng::Ref<RQ_PlayerControl> player;
    bool wasShot = false;
    eng::Ref<eng::Transform> rHand, lHand, rArm, lArm, hips, spine, Chest;
    eng::Ref<RQ_WeaponeInfo> weaponeInfo;
    bool alignRArm = true;
    bool alignLArm = true;
    float repeatShotTime = 100;  // ms
    bool isNeedCreateCachObj = true;

    RQ_PlayerWeaponeBase();

    static void Describe(eng::Fields& f) {
        RQ_Weapone::Describe(f);
        f.Add("Anim_Up", &RQ_PlayerWeaponeBase::Anim_Up);
        f.Add("Anim_Down", &RQ_PlayerWeaponeBase::Anim_Down);
        f.Add("Anim_Shot", &RQ_PlayerWeaponeBase::Anim_Shot);
        f.Add("alignRArm", &RQ_PlayerWeaponeBase::alignRArm);
        f.Add("alignLArm", &RQ_PlayerWeaponeBase::alignLArm);
        f.Add("repeatShotTime", &RQ_PlayerWeaponeBase::repeatShotTime);
        f.Add("isNeedCreateCachObj", &RQ_PlayerWeaponeBase::isNeedCreateCachObj);
    }

    void OnStart() override;
    void OnLateUpdate() override;

    void InitToPlayer(RQ_Control* owner, std::shared_ptr<RQ_CachObj::Item> item) override;
    bool ForceRotatePlayer() override { return firePressed; }
    void YouSelect(bool selected) override;
    void Fire() override;

    // Takes the model (CreateCachObj) and mounts it in the right hand.
    virtual void CreateCachObject();
    // The model's pool entry; each weapon with a model names its template.
    virtual std::shared_ptr<RQ_CachObj::Item> CreateCachObj();
    // After the arm pose (the rifle turns its model toward the left hand).
    virtual void AfterPose() {}

protected:
    // Finds the owner and its bones, once.
    void FindBones();
    // A pool entry of the template (null without one).
    static std::shared_ptr<RQ_CachObj::Item> FromPool(eng::SceneObject* tmpl, const char* what);
    // Puts the object into the right hand at the pose its weapon info asks for.
    void MountInHand(eng::SceneObject* obj);
    void SetAnim(const std::string& name);
    RQ_InputControl* Input() const;
    // The common start of a shot or throw: false within repeatShotTime of the last one; otherwise
    // stamps the time, sets the shot animation and marks the shot.
    bool StartShot();
    // The next muzzle effect of the model at its fire point.
    void PlayMuzzle();

private:
    bool bonesFound_ = false;
};
