#pragma once
// Turns a transform about a pivot point given in its parent's space, on top of the pose it had
// when it was bound (the car door animation turns a door about its hinge this way).
#include <memory>

#include "library/RQ_Zelqa_Node.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace eng {
class Transform;
}

class RQ_RotateOverPivot {
public:
    std::unique_ptr<RQ_Zelqa_Node> node_global = std::make_unique<RQ_Zelqa_Node>();        // the pivot
    std::unique_ptr<RQ_Zelqa_Node> node_local_offset = std::make_unique<RQ_Zelqa_Node>();  // child of the pivot
    eng::Vec3 pos;      // the pivot in the parent's space
    eng::Quat initRot;  // the transform's local pose when bound
    eng::Vec3 initPos;
    eng::Ref<eng::Transform> tr;
    eng::Ref<eng::Transform> trParent;

    RQ_RotateOverPivot();
    ~RQ_RotateOverPivot();
    RQ_RotateOverPivot(const RQ_RotateOverPivot&) = delete;
    RQ_RotateOverPivot& operator=(const RQ_RotateOverPivot&) = delete;

    void Init(eng::Transform* transform, eng::Transform* parent, eng::Vec3 pivot);
    eng::Quat localRotation() const { return node_global->GetRot(); }
    // Turns the bound transform by q about the pivot.
    void SetLocalRotation(eng::Quat q);
    void Reset();
};
