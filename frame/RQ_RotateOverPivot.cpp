/*
 * Lets two nodes work out the turn: the outer one sits at the pivot and takes the rotation, the
 * inner one is shifted back by it, and its world pose gives the turn and shift added to the bound
 * pose.
 */
#include "frame/RQ_RotateOverPivot.h"

#include "platform/core/Object.h"

RQ_RotateOverPivot::RQ_RotateOverPivot() { node_local_offset->SetParentNode(node_global.get()); }

RQ_RotateOverPivot::~RQ_RotateOverPivot() {
    // Detached first, so the child never points at a freed parent.
    node_local_offset->SetParentNode(nullptr);
    node_local_offset.reset();
    node_global.reset();
}

void RQ_RotateOverPivot::Init(eng::Transform* transform, eng::Transform* parent, eng::Vec3 pivot) {
    tr = transform;
    trParent = parent;
    pos = pivot;
    if (transform) {
        initRot = transform->localRotation();
        initPos = transform->localPosition();
    }
    node_global->SetPos(pivot);
    node_local_offset->SetPos(-pivot);
}

void RQ_RotateOverPivot::SetLocalRotation(eng::Quat q) {
    node_global->SetRot(q);
    eng::Transform* t = tr.get();
    eng::Transform* p = trParent.get();
    if (!t) return;
    const eng::Quat parentRot = p ? p->rotation() : eng::Quat();
    t->SetRotation(parentRot * node_local_offset->GetRotW());
    // Built from initRot each time, so repeated calls replace the turn.
    t->SetLocalRotation(t->localRotation() * initRot);
    t->SetLocalPosition(initPos + node_local_offset->GetPosW());
}

void RQ_RotateOverPivot::Reset() {
    tr = nullptr;
    trParent = nullptr;
}
