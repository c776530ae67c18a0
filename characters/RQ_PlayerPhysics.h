#pragma once
// The on-foot physics of a person. The person is a dynamic body with an upright capsule whose lower
// end sits above the feet; a short downward ray holds the body on the ground like a stiff spring,
// so steps and slopes never catch the capsule. Every physics step (run by the person) it ramps a
// speed value from the input or the walk-to point, turns the body, writes its velocity and
// cancels its spin. It also notices falls, crouches the capsule during jumps, turns hard
// contacts into damage and ragdoll, throws a seated person out through the windscreen and brings
// a dead or drowned player back at a hospital. The per-step factors assume 60 steps a second.
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "vehicles/Zv_ContactInfo.h"

namespace eng {
class Body;
class CapsuleCollider;
struct Collision;
}  // namespace eng

class RQ_PlayerControl;
class RQ_RagDoll;

class RQ_PlayerPhysics : public eng::Component {
public:
    // Shapes the capsule: its lower end sits offsetY above the body origin (the feet).
    struct Capsule {
        eng::Ref<eng::CapsuleCollider> collider;
        float DefH = 0;  // editor height
        float DefY = 0;  // editor centre height
        float footOffsetY() const { return footOffsetY_; }
        void SetFootOffsetY(float v);
        float sitDown() const { return sitDown_; }
        void SetSitDown(float v);
        float offsetY() const { return footOffsetY_ + sitDown_; }
        // Height DefH - offsetY, centre (0, DefY + offsetY / 2, 0).
        void UpSize();

    private:
        float footOffsetY_ = 0;
        float sitDown_ = 0;
    };

    eng::Ref<RQ_PlayerControl> player;
    eng::Ref<RQ_RagDoll> ragdoll;
    eng::Ref<eng::Body> body;
    Zv_ContactInfo contactInfo;          // what the feet stand on
    float time_collision_ground = 0;     // game ms: last time the feet were near the ground
    float start_fly_time = 0;            // game ms: start of the fall; 0 when not falling
    float distToRayCast = 10;            // ground distance of the last ray; 10 when it hit nothing
    float defFootY = 0;                  // highest foot height at initialisation
    eng::Ref<eng::Transform> foots[2];   // left, right
    eng::Vec3 carLinearWhenStartExitWindow;
    float up_speed = 0;                  // 0 standing, about 1.1 walking, 5 running
    Capsule capsule;
    // The jump touched the ground after it began (its landing may then end the forward carry).
    bool jumpTouchedGround = false;

    void Init();
    float GetFootY() const;
    // The ground ray: holds the body at the ground while the feet are near it.
    void DoRaycast();
    // One movement step.
    void UpdateBodyPhysics();
    void UpFlyDown();
    void UpdateCapsuleSize();
    // Ramps up_speed; the result tells whether the person walks backwards.
    bool UpMoveSpeed(bool fixed, bool fp);
    void UpRotation(bool fixed, bool fp);
    void UpMove(eng::Vec3& v, bool fixed, bool fp, bool reverse);
    eng::Vec3 GetDirectionForRotation(bool fp) const;
    bool isFly() const;
    void ForceReset();
    // Throws the seated person out through the windscreen; the catapult adds an upward kick.
    bool ExitTrougtWindow(bool isCatapulta);
    // Full health, out of any car, at the hospital nearest to where the person is.
    void ToHospital();

    void OnContactEnter(const eng::Collision& c) override { Contact(c, true); }
    void OnContactStay(const eng::Collision& c) override { Contact(c, false); }
    void Contact(const eng::Collision& c, bool isNew);

private:
    eng::Vec3 MoveToOffset() const;
};
