/*
 * Simulates a ray-cast wheel: finds the ground, works out spring and tyre forces and pushes the
 * car's body at the contact point. In a step, AimRay and TakeRayHit come first and set the wheel's
 * frame, contact and suspension force; UpdateTireFriction then turns the drift between the contact
 * point and a remembered tyre anchor into grip, brake and drive; ApplyImpulses adds the result to
 * the body. Each pass reads what the one before it stored, so the order matters. Suspension and
 * tyre forces are kept per unit of body mass until the last pass.
 */
#include "vehicles/RQ_CarPhWheel.h"

#include <cmath>
#include <limits>

#include "frame/RQ_Game_Physics.h"
#include "library/RQ_Consts.h"
#include "platform/physics/Body.h"
#include "platform/physics/RaycastFiltered.h"
#include "platform/render/Debug.h"
#include "vehicles/RQ_CarPh.h"
#include "vehicles/RQ_ParamCar.h"
#include "vehicles/RQ_ParamWheel.h"
#include "vehicles/RQ_PhysicMaterialData.h"

QV_COMPONENT(RQ_CarPhWheel);

using eng::Quat;
using eng::Vec3;

namespace {
constexpr float kTwoPi = 2.0f * eng::kPi;
constexpr float kMinTravel = 0.001f;  // metres

// The wheel ray's skip rules (those of RQ_Game_Physics::RaycastWheel), judged as the simulation
// finds the hits instead of after filling the shared hit buffer; the car's own body is left out
// of the search altogether.
class WheelRayFilter final : public eng::RayHitFilter {
public:
    // The layer numbers are set up before any of them is read.
    explicit WheelRayFilter(const eng::Body* carBody) {
        RQ_Game_Physics::InitLayers();
        carOwnLayer_ = carBody ? carBody->object()->layer() : -1;
    }
    bool Accept(const eng::RaycastHit& h) const override {
        if (h.layer == RQ_Game_Physics::layerRayCast || h.layer == RQ_Game_Physics::Wheels_Ignore) return false;
        const eng::Transform* t = h.transform();
        // The hit's own layer and that of its transform's object can differ, so both are judged. A
        // car on the respawn layer carries no wheels, and its own wheels in turn pass through
        // objects on the car layer.
        const int hitLayer = t ? t->object()->layer() : h.layer;
        if (hitLayer == RQ_Game_Physics::carRespaumLayer) return false;
        return !(carOwnLayer_ == RQ_Game_Physics::carRespaumLayer && hitLayer == RQ_Game_Physics::carLayer);
    }
    // Lists just the layers Accept refuses by h.layer alone. The other refusals depend on the
    // object's layer or on this car, so they cannot be given as a fixed mask; keep this in step
    // with Accept's first test.
    uint32_t RejectedLayers() const override { return Bit(RQ_Game_Physics::layerRayCast) | Bit(RQ_Game_Physics::Wheels_Ignore); }

private:
    // A layer outside 0..31 gives no bit, as shifting by such an amount is undefined.
    static uint32_t Bit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }
    int carOwnLayer_ = -1;
};
}  // namespace

bool RQ_CarPhWheel::RaycastWheel(const eng::Ray& ray, eng::RaycastHit& hit, float maxDist, const eng::Body* carBody) {
    return eng::RaycastNearestFiltered(ray, hit, maxDist, carBody, WheelRayFilter(carBody));
}

// Parameters already assigned win, then the car's shared set, then a new set on the wheel itself.
// The side and axle come from the sign of the mount position, and a coordinate of exactly 0 counts
// as right or front.
void RQ_CarPhWheel::Init(eng::Transform* setTransform, RQ_CarPh* setCar) {
    if (!wheelParams) {
        RQ_ParamWheel* p = setCar ? setCar->object()->GetComponent<RQ_ParamWheel>() : nullptr;
        if (!p) p = object()->AddComponent<RQ_ParamWheel>();
        wheelParams = p;
    }
    car_ph = setCar;
    create_pos = setTransform->localPosition();
    create_rot = setTransform->localRotation();
    IsLeft = create_pos.x < 0;
    IsBack = create_pos.z < 0;
    UpViewRad(setTransform);
    m_suspensionLength = GetSuspMM();
    m_suspensionLengthLast = m_suspensionLength;
    // The tyre takes hold where it first touches the ground. Left at the world's origin, the
    // anchor of a wheel in contact on its first step would pull the car toward the origin with
    // all its grip: a parked car would jump and turn as the scene starts.
    wasMovedNeedResetForces = true;
}

void RQ_CarPhWheel::UpViewRad(eng::Transform* tr) const {
    tr->SetLocalScale({0.03f * Width_cm, 0.03f * Radius_cm, 0.03f * Radius_cm});
}

// The result is in metres despite the name: the fallback of 14 cm gives 0.14.
float RQ_CarPhWheel::GetSuspMM() const {
    const RQ_ParamWheel* p = wheelParams.get();
    return (p ? p->susp_cm : 14.0f) / 100.0f;
}

// Also in metres. A radius of almost nothing becomes one millimetre, because the rolling speed is
// divided by the circumference.
float RQ_CarPhWheel::GetRadiusWithTireMM() const {
    float r = Radius_cm / 100.0f;
    if (std::fabs(r) < 0.001f) r = 0.001f;
    return r;
}

void RQ_CarPhWheel::RaycastWheels(std::span<eng::GroupRay> rays, const eng::Body* carBody) {
    eng::RaycastNearestFilteredGroup(rays, carBody, WheelRayFilter(carBody));
}

// The one-wheel form of what the car does for its wheels as a group: aim, cast, take the hit.
void RQ_CarPhWheel::RayCast() {
    eng::GroupRay ray;
    if (AimRay(ray)) ray.found = RaycastWheel(ray.ray, ray.hit, ray.maxDistance, car_ph->body.get());
    TakeRayHit(aim_.cast ? &ray : nullptr);
}

// False has two meanings, told apart by aim_. Without a body, active is false and TakeRayHit
// changes nothing; for a disabled wheel active is true but cast is false, so the frame is still
// updated and the contact is cleared.
bool RQ_CarPhWheel::AimRay(eng::GroupRay& ray) {
    aim_.active = aim_.cast = false;
    RQ_CarPh* car = car_ph.get();
    eng::Body* body = car ? car->body.get() : nullptr;
    if (!body) return false;
    aim_.active = true;
    const float r = GetRadiusWithTireMM();
    const float h = Width_cm / 200.0f;
    const float l = IsLeft ? h : -h;
    const float susp = GetSuspMM();
    aim_.r = r;
    aim_.susp = susp;

    // The pose cached at the start of the step, so that the passes agree on one frame.
    const Quat bodyRot = car->StepRotation();
    aim_.mount = car->StepPosition() + bodyRot * create_pos;
    Quat R = bodyRot * create_rot;
    if (is_steering && is_yaw_show) R = R * car->SteerYaw();
    word_rotation = R;
    aim_.R = R;

    // For a left wheel 20 cm wide, l is 0.1: the reference point sits 0.1 m outward from the mount
    // and one radius up, while the ray starts 0.2 m further in, at the inner edge.
    m_RayCastXOffsetWS = R * Vec3{2 * l, 0, 0};
    mPosWithOffsetWs = aim_.mount + R * Vec3{-l, r, 0};
    mSuspensionDir = R * Vec3{0, -1, 0};
    m_DirX = R * Vec3{1, 0, 0};
    m_DirY = R * Vec3{0, 1, 0};
    if (!is_enable) return false;
    aim_.cast = true;
    aim_.u = mSuspensionDir.Normalized();
    ray.ray = eng::Ray{mPosWithOffsetWs + m_RayCastXOffsetWS, aim_.u};
    // With a radius of 0.35 and a travel of 0.14 the ray is 0.98 m long. The bottom of a fully
    // extended wheel is 0.84 m below the start, so the ray sees ground slightly out of reach,
    // which the length check in TakeRayHit discards.
    ray.maxDistance = 2 * (r + susp);
    ray.found = false;
    return true;
}

void RQ_CarPhWheel::TakeRayHit(const eng::GroupRay* ray) {
    if (!aim_.active) return;
    const float r = aim_.r;
    const float susp = aim_.susp;
    const Vec3& mount = aim_.mount;
    const Quat& R = aim_.R;
    const Vec3 P = mPosWithOffsetWs;

    // Contact point.
    if (!aim_.cast || !ray) {
        contactInfo.Reset();
    } else if (ray->found) {
        const eng::RaycastHit& hit = ray->hit;
        const Vec3& u = aim_.u;
        contactInfo.SetHit(hit);
        mContactPointWs = hit.point;
        mContactNormalWs = hit.normal;
        const Vec3 n = hit.normal.Normalized();
        const float k = Vec3::Dot(n, u);
        const float tiny = std::fmax(std::fabs(k) * 0.000001f, 8 * std::numeric_limits<float>::denorm_min());
        // Distance from the outer reference point P, along the suspension, to the plane of the
        // surface that was hit. On flat ground below an upright wheel k is -1 and t is simply P's
        // height. The plane is used only if it lies ahead of P and its normal is within about 73
        // degrees of the wheel's up.
        const float t = std::fabs(k) < tiny ? 0.0f : (Vec3::Dot(hit.point, n) - Vec3::Dot(P, n)) / k;
        if (std::fabs(k) < tiny || t <= 0 || Vec3::Dot(m_DirY, hit.normal) <= 0.3f)
            mContactPointWs = hit.point + m_RayCastXOffsetWS;
        else
            mContactPointWs = P + u * t;
    } else {
        contactInfo.Reset();
        mContactPointWs = mount - R * Vec3{0, 2 * (r + susp), 0};
    }

    if (contactInfo.isInContact()) {
        // P is one radius above the mount and the tyre reaches one radius below the hub, hence 2r:
        // a distance of 0.80 with a radius of 0.35 leaves a length of 0.10. More than the full
        // travel means the wheel hangs free.
        m_suspensionLength = (P - mContactPointWs).Magnitude() - 2 * r;
        if (m_suspensionLength > susp) contactInfo.Reset();
        else m_SuspensionDenominator = 1;
    }
    if (!contactInfo.isInContact()) m_suspensionLength = susp;

    pos_WS = mount - R * Vec3{0, m_suspensionLength, 0};
    pos_WithRadiusWS = pos_WS - R * Vec3{0, r, 0};
    UpdateSuspension();
}

// Spring plus damper. With the fallback values and a travel of 0.14, a length of 0.07 gives c =
// 0.5 and a spring force of 0.0575; shortening by 0.01 in this step adds about 0.049 of damping.
void RQ_CarPhWheel::UpdateSuspension() {
    m_SuspensionForce = 0;
    if (!contactInfo.isInContact()) return;
    const RQ_ParamWheel* p = wheelParams.get();
    const float stiffness = p ? p->stiffness : 0.115f;
    const float damper = p ? p->damper : 0.13f;
    const float susp = GetSuspMM();
    eng::Body* body = car_ph->body.get();

    // A travel of next to nothing (or less, or no number) counts as a millimetre: a wheel in
    // contact is then fully compressed, and the step never divides by zero.
    const float c = 1 - m_suspensionLength / std::fmax(susp, kMinTravel);
    // The old length must be read before it is overwritten, as the damper works on their
    // difference.
    const float L0 = m_suspensionLengthLast;
    m_suspensionLengthLast = m_suspensionLength;
    float k = damper * (0.5f * c + 1);
    if (c > 0.98f) k *= 1.5f;
    float F = stiffness * c * m_SuspensionDenominator - 30 * k * (m_suspensionLength - L0);
    // A fast-extending wheel would give a negative force; the spring may push the car but not pull
    // it down.
    if (F < 0) F = 0;
    if (F > 0.35f) F = 0.35f;
    // A hard landing: above 3 m/s of closing speed the force follows the speed, without the limit.
    const float mass = body->mass();
    const float v = -Vec3::Dot(body->GetPointVelocity(mContactPointWs), car_ph->StepRotation() * Vec3::Up());
    // At 4 m/s this gives 0.48, above the normal ceiling of 0.35.
    if (v * mass > 3 * mass) F = v * (0.005f * std::fabs(v) + 0.1f);
    if (F <= 0) {
        m_SuspensionForce = 0;
        // Without force there is no grip either, so the later passes treat the wheel as airborne.
        contactInfo.Reset();
    } else {
        m_SuspensionForce = F;
    }
}

// Limits a wanted ground-plane movement to the grip circle, whose radius m grows with the
// suspension force. With g 0.8, force 0.1 and friction 1.8, m is 0.072: a movement of 0.144 is
// halved and the slip becomes 0.5. It runs twice in a tyre pass, and the slip that remains is that
// of the second call.
Vec3 RQ_CarPhWheel::CalculateFriction(Vec3 v) {
    const float slip = std::sqrt(v.x * v.x + v.z * v.z);
    friction_curve = slip;
    const RQ_PhysicMaterialData* data = contactInfo.phMatData();
    const float g = data ? data->wheel.Friction.Evaluate(slip) : 0.8f;
    const RQ_ParamWheel* p = wheelParams.get();
    const float m = g * m_SuspensionForce * (p ? p->friction : 1.8f) * 0.5f;
    const float s2 = v.x * v.x + v.z * v.z;
    velocity_squared = s2;
    if (s2 > m * m) {
        const float ratio = m / std::sqrt(s2);
        m_frictionSlip = 1 - ratio;
        return Vec3{v.x, 0, v.z} * ratio;
    }
    m_frictionSlip = 0;
    return Vec3{v.x, 0, v.z};
}

// Splits the drift between braking and rolling. For d.z = 0.1 within grip and a brake of 0.025, it
// returns -0.025, sets the roll w to -0.1 and uses up the brake. A brake stronger than the grip
// locks the wheel: w stays 0 and what is left of b goes on to oppose the engine.
float RQ_CarPhWheel::GetGroundForce(const Vec3& d, float& b, float& w) {
    const float q = CalculateFriction(-d).z;
    // Avoids dividing by zero below, and leaves the whole brake for the engine.
    if (q == 0) return 0;
    const RQ_CarPh* car = car_ph.get();
    const float aq = std::fabs(q);
    // Anti-lock (not with the handbrake): the brake keeps below the grip so the wheel turns on.
    if (b > aq && car->use_break_abs && car->user_input.v_hadbreak < 0.01f) b = 0.2f * aq;
    float G = 0;
    if (b < aq) {
        G = -d.z * b / aq;
        w = q;
        b = 0;
    } else if (b > aq) {
        G = -d.z;
        b -= aq;
    }
    return G;
}

float RQ_CarPhWheel::GetEngineForce(float& b) const {
    const RQ_CarPh* car = car_ph.get();
    // Two driven wheels at a demand of 1 get 0.07 each.
    float e = is_leading ? car->leadingWheelsMul * car->val_up * 0.14f : 0.0f;
    if (!is_yaw_show) {
        const float vl = car->user_input.v_left;
        // Wheels without a shown yaw steer by drive instead: the one on the inside of the turn
        // loses drive in proportion to the steering, down to nothing at full lock.
        if ((IsLeft && vl > 0.001f) || (!IsLeft && vl < -0.001f)) e *= 1 - std::fabs(vl);
    }
    if (e == 0) return 0;
    const float ae = std::fabs(e);
    if (b < ae) {
        // Takes the brake off the drive while keeping its sign: -0.07 against 0.02 leaves -0.05.
        const float E = e * (1 - b / ae);
        b = 0;
        return E;
    }
    if (b > ae) b -= ae;
    return 0;
}

// Moves the anchor after the contact point but lets it lag by a small band, so a standing car
// keeps being pulled back to its place instead of creeping. With the aid off or the wheel in the
// air, the anchor simply jumps to the contact point.
void RQ_CarPhWheel::SavePosVithOffset(const Vec3& d, const Vec3& f, float& w) {
    const RQ_CarPh* car = car_ph.get();
    const RQ_ParamCar* pc = car->paramCar.get();
    if (!contactInfo.isInContact() || !pc || !pc->antySlide.is_enabled) {
        mContactPointWs_last = mContactPointWs;
        return;
    }
    // The band shrinks as the tyre slips and is gone at full slip. For 2 cm, no slip and rho 0.5,
    // cx and cz are 0.01 each: a sideways drift of 0.03 moves the anchor by 0.02, and 0.01 remains
    // for the next step.
    const float B = pc->antySlide.dist_cm * 0.01f * (1 - m_frictionSlip);
    const float ax = std::fabs(f.x) + 0.0001f;
    const float az = std::fabs(f.z) + 0.0001f;
    const float rho = ax + az < 0.1f ? 0.5f : std::fmin(ax, az) / std::fmax(ax, az);
    const float cx = B * rho;
    const float cz = B * (1 - rho);
    const float sigma = d.z < 0 ? -1.0f : 1.0f;
    // The roll has the opposite sign to d.z, so this shortens it by the same band and a held wheel
    // does not turn.
    w = std::fabs(w) > cz ? w + sigma * cz : 0.0f;
    const float xs = std::fabs(d.x) > cx ? d.x - eng::Sign(d.x) * cx : 0.0f;
    const float zs = std::fabs(d.z) > cz ? d.z - sigma * cz : 0.0f;
    mContactPointWs_last += word_rotation * Vec3{xs, d.y, zs};
}

void RQ_CarPhWheel::UpdateTireFriction() {
    RQ_CarPh* car = car_ph.get();
    if (!car) return;
    // After a reposition the old anchor may be far away; starting from the current contact makes
    // the first drift zero.
    if (wasMovedNeedResetForces) {
        mContactPointWs_last = mContactPointWs;
        wasMovedNeedResetForces = false;
    }
    const Quat R = word_rotation;
    const Vec3 d = Quat::Inverse(R) * (mContactPointWs - mContactPointWs_last);
    // A slight rolling resistance remains without any braking; the handbrake adds 0.1 on back
    // wheels only.
    float b = (IsBack && car->user_input.v_hadbreak > 0 ? 0.101f : 0.001f) + 0.5f * car->val_break;
    float w = 0;
    const float G = GetGroundForce(d, b, w);
    const float E = GetEngineForce(b);
    // Side grip and drive share one grip circle, so strong drive leaves less hold against sliding
    // sideways.
    const Vec3 f = CalculateFriction({-d.x, -d.y, G + E});
    SavePosVithOffset(d, f, w);

    const float r = GetRadiusWithTireMM();
    const float circumference = std::fabs(r) < 0.001f ? 0.006283186f : kTwoPi * r;
    // In turns per step: 0.1 m rolled on a radius of 0.35 is about 0.045 of a turn.
    rot_speed = (E - w) / circumference;

    if (contactInfo.isInContact())
        tire_friction = R * Vec3{f.x + 0.75f * (f.x - last_offset.x), 0, f.z + 0.75f * (f.z - last_offset.z)};
    else
        tire_friction = Vec3::Zero();
    last_offset = f;
}

// Tyre force enters through x and z only, while the suspension pushes along the surface normal.
// Applying both at the contact point is what makes the body pitch and roll.
void RQ_CarPhWheel::ApplyImpulses() {
    RQ_CarPh* car = car_ph.get();
    if (!car) return;
    if (contactInfo.isInContact()) {
        eng::Body* body = car->body.get();
        const float k = body->mass() * RQ_Consts::fixedDeltaTimeAlphaOf60() * 60.0f;
        const float F = m_SuspensionForce;
        const Vec3 n = mContactNormalWs;
        const Vec3 force{k * tire_friction.x + 0.5f * k * F * n.x, 0.5f * k * F * n.y,
                         0.5f * k * F * n.z + k * tire_friction.z};
        body->AddForceAtPosition(force, mContactPointWs, eng::ForceMode::Force);
    }
    // Counts turns, at most 0.113 (about 41 degrees) a step. The forces do not read it.
    rotate += eng::Clamp(rot_speed, -0.113f, 0.113f);
    if (std::fabs(rotate) > 1000 || car->in_menu) rotate = 0;
}

// Uses the body's present pose, not the step's cached one, so the drawn wheel stays with the body
// after the simulation has moved it.
void RQ_CarPhWheel::GetFinalPoseForView(Vec3& pos, Quat& rot) const {
    const RQ_CarPh* car = car_ph.get();
    const eng::Body* body = car ? car->body.get() : nullptr;
    // The body's pose is read once for both.
    const Quat q = body ? body->rotation() : Quat::Identity();
    pos = body ? body->position() + q * create_pos - q * Vec3{0, m_suspensionLength, 0} : transform()->position();
    Quat r = q * create_rot;
    if (is_steering && is_yaw_show && car) r = r * car->SteerYaw();
    // The spin comes last, so it turns about the axle as already steered; a rotate of 0.25 is 90
    // degrees.
    rot = r * Quat::AngleAxis(rotate * 360.0f, Vec3::Right());
}

void RQ_CarPhWheel::DrawDebug2() const {
    eng::DebugLines::DrawLine(mPosWithOffsetWs, mContactPointWs,
                              contactInfo.isInContact() ? eng::Color::Green() : eng::Color::Red());
    const Vec3 side = word_rotation * (IsLeft ? Vec3{-1, 0, 0} : Vec3{1, 0, 0});
    eng::DebugLines::DrawLine(pos_WS, pos_WS + side, eng::Color::Blue());
}

// The result moves toward zero when minVal has the sign of val: 5 and 2 give 3, -5 and -2 give -3.
float RQ_CarPhWheel::DontSlide(float val, float minVal) {
    return std::fabs(val) > std::fabs(minVal) ? val - minVal : 0.0f;
}

// Exaggerates a change to damp it: 0.04 after 0.02 gives 0.055. The raw value is remembered, not
// the result, so the excess does not build up.
float RQ_CarPhWheel::DamperFriction(float cur, float& last) {
    const float r = cur + 0.75f * (cur - last);
    last = cur;
    return r;
}

// Lands exactly on the goal when it is within one step. A positive mul_dist speeds up long ways:
// from 0 to 10 with step 1 and mul_dist 0.1 moves by 2.
float RQ_CarPhWheel::FloatStep2(float from, float to, float step, float mul_dist) {
    const float diff = std::fabs(from - to);
    const float s = mul_dist > 0 ? step + diff * mul_dist : step;
    if (diff <= s) return to;
    return from < to ? from + s : from - s;
}

// Shares a compression between two springs in series. For sizes 10 and 4 the compression is 6;
// stiffnesses of 2 and 1 give 2 and 4, the softer spring yielding more.
void RQ_CarPhWheel::CalcTwoSuspesion(float allSize, float curSize, float force1, float length1, float force2,
                                     float length2, float& ret1, float& ret2) {
    const float compression = allSize != 0 ? (1 - curSize / allSize) * allSize : -curSize;
    const float k1 = length1 != 0 ? force1 / length1 : 0.0f;
    const float k2 = length2 != 0 ? force2 / length2 : 0.0f;
    const float sum = k1 + k2;
    // Each spring takes the share given by the other's stiffness.
    ret1 = sum != 0 ? compression * (k2 / sum) : compression * 0.5f;
    ret2 = sum != 0 ? compression * (k1 / sum) : compression * 0.5f;
    // Neither share may exceed the current size, which must not be negative for this range to
    // hold.
    ret1 = eng::Clamp(ret1, 0.0f, curSize);
    ret2 = eng::Clamp(ret2, 0.0f, curSize);
}
