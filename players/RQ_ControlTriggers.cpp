/*
 * Tracks which controls overlap a trigger volume and finds the nearest one ahead. The enter and
 * exit events add and remove one entry per overlapping collider, and ForwardNear scans the list,
 * dropping dead entries as it goes. OnStart links the volume to its control, without which a scan
 * finds nothing.
 */
#include "players/RQ_ControlTriggers.h"

#include <algorithm>

#include "platform/physics/Collider.h"
#include "players/RQ_Control.h"

void RQ_ControlTriggers::OnStart() {
    ourColliders.clear();
    for (eng::Collider* c : object()->GetComponents<eng::Collider>()) ourColliders.push_back(c);
    control = object()->GetComponentInParent<RQ_Control>();
    if (RQ_Control* c = control.get()) c->triggers = this;
}

namespace {
// Only a collider whose object has its own RQ_ControlTriggers counts; other colliders are ignored.
RQ_Control* ControlOf(eng::Collider* other) {
    if (!other) return nullptr;
    RQ_ControlTriggers* t = other->object()->GetComponent<RQ_ControlTriggers>();
    return t ? t->control.get() : nullptr;
}
}  // namespace

void RQ_ControlTriggers::OnTriggerEnter(eng::Collider* other) {
    if (RQ_Control* c = ControlOf(other)) inside.push_back(c);
}

void RQ_ControlTriggers::OnTriggerExit(eng::Collider* other) {
    RQ_Control* c = ControlOf(other);
    if (!c) return;
    // One entry goes per exit, so a control touching with two colliders stays listed until both
    // have left.
    auto it = std::find_if(inside.begin(), inside.end(), [c](const eng::Ref<RQ_Control>& r) { return r.get() == c; });
    if (it == inside.end()) return;
    // Order is not kept: the last entry takes the freed place.
    *it = inside.back();
    inside.pop_back();
}

RQ_Control* RQ_ControlTriggers::GetForwardNear(float& dist) { return ForwardNear(dist, 0.9f, 0.98f); }

RQ_Control* RQ_ControlTriggers::GetForwardNearPlayer(float& dist) { return ForwardNear(dist, 0.7f, 0.9f); }

RQ_Control* RQ_ControlTriggers::ForwardNear(float& dist, float base, float max) {
    dist = 9999;
    RQ_Control* best = nullptr;
    RQ_Control* self = control.get();
    for (size_t i = 0; i < inside.size();) {
        RQ_Control* c = inside[i].get();
        // An inactive control is dropped as well. The index stays put after erasing, because the
        // next entry has moved into its place.
        if (!c || c->IsDestroyed() || c->object()->IsDestroyed() || !c->object()->activeInHierarchy()) {
            inside.erase(inside.begin() + long(i));
            continue;
        }
        ++i;
        // A seated control is passed over, leaving its parent to be judged in its own right.
        if (c->parent_control) continue;
        if (!self) continue;
        const eng::Vec3 delta = c->body_pos - self->body_pos;
        const float d = delta.Magnitude();
        const eng::Vec3 u = d > 0.00001f ? delta / d : eng::Vec3{0, 0, 0};
        // The limit is a cosine, so the cone narrows with distance. With base 0.9 it is 0.94 at 5
        // m and stays at 0.98, about 11 degrees to each side, from 10 m on.
        const float cone = std::min(std::max(base + 0.008f * d, base), max);
        if (eng::Vec3::Dot(u, self->body_dir) > cone && d < dist) {
            dist = d;
            best = c;
        }
    }
    return best;
}

QV_COMPONENT(RQ_ControlTriggers);
