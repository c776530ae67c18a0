#pragma once
// The physics wheel of a car: a suspension ray with spring and damper, a tyre that holds the
// ground at an anchor point inside a friction circle, brake, anti-lock, drive split and spin. It
// has no body of its own: every force goes to the car's rigid body. The car body steps all wheels
// in three passes per physics step: RayCast, UpdateTireFriction, ApplyImpulses.
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastFiltered.h"
#include "vehicles/RQ_ParamWheel.h"
#include "vehicles/Zv_ContactInfo.h"

class RQ_CarPh;

class RQ_CarPhWheel : public eng::Component {
public:
    // Editor fields.
    eng::Ref<RQ_ParamWheel> wheelParams;
    bool is_leading = false;   // driven wheel
    bool is_steering = false;  // steered wheel
    float Radius_cm = 32;
    float Width_cm = 29;
    bool is_enable = true;     // casts its ray; when false it never has contact
    bool is_yaw_show = true;   // steering turns the wheel frame

    // State.
    eng::Ref<RQ_CarPh> car_ph;
    eng::Vec3 create_pos;
    eng::Quat create_rot;
    bool IsLeft = false;
    bool IsBack = false;
    eng::Quat word_rotation;
    eng::Vec3 pos_WS;
    eng::Vec3 pos_WithRadiusWS;
    eng::Vec3 mPosWithOffsetWs;
    eng::Vec3 m_RayCastXOffsetWS;
    eng::Vec3 mSuspensionDir;
    eng::Vec3 m_DirX;
    eng::Vec3 m_DirY;
    Zv_ContactInfo contactInfo;
    eng::Vec3 mContactPointWs;
    eng::Vec3 mContactNormalWs;
    float m_suspensionLength = 0;
    float m_suspensionLengthLast = 0;
    float m_SuspensionDenominator = 1;
    float m_SuspensionForce = 0;         // in units of the car's mass
    eng::Vec3 mContactPointWs_last;      // tyre anchor
    eng::Vec3 tire_friction;             // world space, units of the car's mass
    eng::Vec3 last_offset;
    float m_frictionSlip = 0;
    float friction_curve = 0;
    float velocity_squared = 0;
    float rot_speed = 0;  // turns per step
    float rotate = 0;     // accumulated turns, for the view
    bool wasMovedNeedResetForces = false;

    static void Describe(eng::Fields& f) {
        Component::Describe(f);
        f.Add("wheelParams", &RQ_CarPhWheel::wheelParams);
        f.Add("is_leading", &RQ_CarPhWheel::is_leading);
        f.Add("is_steering", &RQ_CarPhWheel::is_steering);
        f.Add("Radius_cm", &RQ_CarPhWheel::Radius_cm).Range(eng::FloatRange::Above(0), 32);
        f.Add("Width_cm", &RQ_CarPhWheel::Width_cm).Range(eng::FloatRange::AtLeast(0), 29);
        f.Add("is_enable", &RQ_CarPhWheel::is_enable);
        f.Add("is_yaw_show", &RQ_CarPhWheel::is_yaw_show);
    }

    void Init(eng::Transform* setTransform, RQ_CarPh* setCar);
    void RayCast();
    // RayCast in two halves, so that a car casts its wheels' rays together: AimRay works out this
    // step's wheel frame and fills in the ray (false: no ray this step), TakeRayHit sets the
    // contact and the suspension from what the ray found (null when AimRay gave none).
    bool AimRay(eng::GroupRay& ray);
    void TakeRayHit(const eng::GroupRay* ray);
    void UpdateTireFriction();
    void ApplyImpulses();
    void WasMovedResetForces() { wasMovedNeedResetForces = true; }
    bool IsInContact() const { return contactInfo.isInContact(); }

    // Where the shown wheel goes: at the spring's end under its mount, turned with the body and
    // the steering, spun about its axle.
    void GetFinalPoseForView(eng::Vec3& pos, eng::Quat& rot) const;
    void DrawDebug2() const;

    // Small helpers.
    void SetVisible(bool v) { SetEnabled(v); }
    float GetWidthMM() const { return Width_cm / 100.0f; }
    float GetRadiusMM() const { return Radius_cm / 100.0f; }
    float GetSuspMM() const;
    float GetTireSizeMM() const { return 0; }
    float GetSpeed() const { return rot_speed * 2.0f * eng::kPi * GetRadiusWithTireMM(); }
    // Radius with tyre in metres, raised to 0.001 when smaller.
    float GetRadiusWithTireMM() const;
    static float DontSlide(float val, float minVal);
    static float DamperFriction(float cur, float& last);
    static float FloatStep2(float from, float to, float step, float mul_dist);
    static void CalcTwoSuspesion(float allSize, float curSize, float force1, float length1, float force2,
                                 float length2, float& ret1, float& ret2);
    // Friction limit of a demand vector (sets friction_curve, velocity_squared, m_frictionSlip).
    eng::Vec3 CalculateFriction(eng::Vec3 v);
    // Scales the wheel object (view): (0.03 x width, 0.03 x radius, 0.03 x radius).
    void UpViewRad(eng::Transform* tr) const;

    // The suspension ray: the same hit as RQ_Game_Physics::RaycastWheel, found without the shared
    // hit buffer.
    static bool RaycastWheel(const eng::Ray& ray, eng::RaycastHit& hit, float maxDist, const eng::Body* carBody);
    // The rays of one car's wheels at once: each finds what RaycastWheel would.
    static void RaycastWheels(std::span<eng::GroupRay> rays, const eng::Body* carBody);

private:
    // What AimRay worked out for TakeRayHit.
    struct Aim {
        bool active = false;  // the car has a body: the pass runs
        bool cast = false;    // a ray was cast
        eng::Vec3 mount;
        eng::Quat R;
        eng::Vec3 u;          // the ray's unit direction
        float r = 0, susp = 0;
    };
    Aim aim_;
    void UpdateSuspension();
    // Brake force from the displacement's rolling part; b is the remaining brake budget.
    float GetGroundForce(const eng::Vec3& d, float& b, float& w);
    float GetEngineForce(float& b) const;
    void SavePosVithOffset(const eng::Vec3& d, const eng::Vec3& f, float& w);
};
