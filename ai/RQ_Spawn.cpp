/*
 * Runs a parking spot as a small state machine driven by camera distance. Coming within 120 m
 * draws once whether a car will stand here, and going beyond 140 m forgets the result. The 20 m
 * between them keeps a camera hovering at the edge from drawing again and again. A static helper
 * turns a ground normal and a heading into a rotation.
 */
#include "ai/RQ_Spawn.h"

#include <cmath>

#include "ai/RQ_ControlArray.h"
#include "ai/RQ_TrafficItem.h"
#include "frame/RQ_Game_Camera.h"
#include "frame/RQ_mRandom.h"
#include "library/RQ_Zelqa_Help.h"
#include "platform/core/World.h"
#include "platform/render/MeshRenderer.h"
#include "vehicles/RQ_CarControl.h"

void RQ_Spawn::OnCreate() {
    if (auto* r = object()->GetComponent<eng::MeshRenderer>()) object()->world()->Destroy(r);
}

void RQ_Spawn::OnUpdate() {
    if (--skipCount >= 0) return;
    const eng::Vec3 pos = transform()->position();
    const float d = RQ_Game_Camera::GetMinDist(pos);
    // Checks thin out with distance: at 100 m the next 130 frames are skipped, with a car placed
    // only 5.
    skipCount = state == State::Created ? 5 : int(d + 30);
    if (d < 120 && state == State::Unknow) {
        state = RQ_mRandom::Range(0.0f, 3.0f) > 1.5f ? State::WillCreate : State::WillSkip;
    } else if (d > 140) {
        state = State::Unknow;
    } else if (d > 50 && d < 70 && state == State::WillCreate) {
        RQ_ControlArray* pool = RQ_ControlArray::byType(RQ_ControlArray::Type::Car);
        RQ_TrafficItem* item = pool ? pool->GetOrCreate(this, {}) : nullptr;
        // The state stays WillCreate, so a later check tries again if the camera is still in the
        // band.
        if (!item) return;
        state = State::Created;
        const eng::Quat rot = transform()->rotation();
        item->EnalbeCar(nullptr, pos + eng::Vec3(0, 1, 0), rot);
        if (RQ_Control* c = item->control.get())
            if (RQ_CarControl* car = c->ToCar()) car->Align(pos, rot, 2);
    }
}

bool RQ_Spawn::GetRotByNormal(eng::Vec3 normal, eng::Quat& rotation, eng::Quat createRot) {
    eng::Vec3 f = createRot * eng::Vec3::Forward();
    f.y = 0;
    if (std::fabs(f.x) + std::fabs(f.z) == 0) return false;
    const eng::Vec3 n = normal.Normalized();
    // Forward laid onto the ground plane, so the three axes stay square on a slope too.
    const eng::Vec3 along = f - n * eng::Vec3::Dot(f, n);
    // A heading parallel to the normal leaves nothing on the plane, so the flattened heading is
    // used instead.
    f = along.SqrMagnitude() > 1e-12f ? along.Normalized() : f.Normalized();
    rotation = RQ_Zelqa_Help::FromAxes(eng::Vec3::Cross(n, f), n, f);
    return true;
}

QV_COMPONENT(RQ_Spawn);
