/*
 * Keeps a local pose per node and derives world poses lazily up the parent chain. The pose setters
 * write local and then call WasTransformed, which marks the subtree; the next GetGlobalTransform
 * rebuilds global from the parent's record. World-space setters first bring their value into the
 * parent's space, so local stays the single source. A dirty node has only dirty descendants,
 * because reading a node also cleans its ancestors; the marking relies on this to stop early.
 */
#include "library/RQ_Zelqa_Node.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "library/RQ_Zelqa_Quat.h"

using eng::Quat;
using eng::Vec3;

void RQ_Zelqa_Node::mTr::Reset() {
    scale = Vec3::One();
    rot = Quat::Identity();
    pos = Vec3::Zero();
}

// Scales the position, then turns it, then shifts it: position (1, 0, 0) under scale 2, no
// rotation and position (10, 0, 0) becomes (12, 0, 0).
RQ_Zelqa_Node::mTr RQ_Zelqa_Node::mTr::ToGlobal(const mTr& t) const {
    mTr r;
    r.scale = Vec3::Scale(t.scale, scale);
    r.rot = t.rot * rot;
    r.pos = t.rot * Vec3::Scale(t.scale, pos) + t.pos;
    return r;
}

RQ_Zelqa_Node::mTr RQ_Zelqa_Node::mTr::Blend(float alpha, const mTr& to) const {
    mTr r;
    r.pos = pos * (1 - alpha) + to.pos * alpha;
    r.scale = scale * (1 - alpha) + to.scale * alpha;
    r.rot = Quat::Slerp(rot, to.rot, alpha);
    return r;
}

RQ_Zelqa_Node::RQ_Zelqa_Node() {
    local.Reset();
    global.Reset();
}

// Clears the children's parent directly, since SetParentNode would erase from childs while this
// loop walks it.
RQ_Zelqa_Node::~RQ_Zelqa_Node() {
    if (parent) parent->RemoveChild(this);
    for (RQ_Zelqa_Node* c : childs) {
        c->parent = nullptr;
        c->WasTransformed();
    }
}

void RQ_Zelqa_Node::RemoveChild(RQ_Zelqa_Node* child) {
    auto it = std::find(childs.begin(), childs.end(), child);
    if (it != childs.end()) childs.erase(it);
}

// Leaves local as it is, so the world pose follows the new parent.
void RQ_Zelqa_Node::SetParentNode(RQ_Zelqa_Node* newParent) {
    if (newParent == this || newParent == parent) return;
    if (parent) parent->RemoveChild(this);
    parent = newParent;
    if (parent) parent->childs.push_back(this);
    WasTransformed();
}

// Each child's own call removes it from childs, which ends the loop; no node is deleted.
void RQ_Zelqa_Node::DestoroyIt() {
    SetParentNode(nullptr);
    while (!childs.empty()) childs.front()->DestoroyIt();
}

void RQ_Zelqa_Node::WasTransformed() {
    if (is_dirty_tr) return;
    is_dirty_tr = true;
    for (RQ_Zelqa_Node* c : childs) c->WasTransformed();
}

void RQ_Zelqa_Node::SetPos(Vec3 p) {
    local.pos = p;
    WasTransformed();
}
void RQ_Zelqa_Node::SetRot(Quat q) {
    local.rot = q;
    WasTransformed();
}
void RQ_Zelqa_Node::SetScale(Vec3 s) {
    local.scale = s;
    WasTransformed();
}
void RQ_Zelqa_Node::Translate(Vec3 v) {
    local.pos += v;
    WasTransformed();
}
void RQ_Zelqa_Node::SetLocalTransform(const mTr& t) {
    local = t;
    WasTransformed();
}

// The reference points at the cache, which is rewritten by a read after a change; copy it to keep
// an old pose.
const RQ_Zelqa_Node::mTr& RQ_Zelqa_Node::GetGlobalTransform() {
    if (is_dirty_tr) {
        is_dirty_tr = false;
        global = parent ? local.ToGlobal(parent->GetGlobalTransform()) : local;
    }
    return global;
}

void RQ_Zelqa_Node::SetPosW(Vec3 p) {
    if (!parent) {
        local.pos = p;
    } else {
        const mTr& t = parent->GetGlobalTransform();
        // Undoes ToGlobal in reverse order: with parent position 10 and scale 2 on an axis, and no
        // rotation, world 12 becomes local 1. The parent scale must have no zero component.
        Vec3 v = Quat::Inverse(t.rot) * (p - t.pos);
        local.pos = {v.x / t.scale.x, v.y / t.scale.y, v.z / t.scale.z};
    }
    WasTransformed();
}

void RQ_Zelqa_Node::SetRotW(Quat q) {
    local.rot = parent ? Quat::Inverse(parent->GetGlobalTransform().rot) * q : q;
    WasTransformed();
}

void RQ_Zelqa_Node::SetScaleW(Vec3 s) {
    if (!parent) {
        local.scale = s;
    } else {
        const Vec3& ps = parent->GetGlobalTransform().scale;
        local.scale = {s.x / ps.x, s.y / ps.y, s.z / ps.z};
    }
    WasTransformed();
}

void RQ_Zelqa_Node::SetGlobalTransform(const mTr& t) {
    mTr copy = t;  // t may be this node's own cached record
    SetPosW(copy.pos);
    SetRotW(copy.rot);
    SetScaleW(copy.scale);
}

void RQ_Zelqa_Node::Rotate(Quat q, TransformSpace space) {
    Quat n = Norm(q);
    switch (space) {
        case TS_LOCAL: local.rot = local.rot * n; break;
        case TS_PARENT: local.rot = n * local.rot; break;
        case TS_WORLD: {
            // With w = p * local, the new world rotation p * local * inverse(w) * n * w reduces to
            // n * w, a turn about the world axes.
            Quat w = GetGlobalTransform().rot;
            local.rot = local.rot * Quat::Inverse(w) * n * w;
            break;
        }
        default: break;
    }
    WasTransformed();
}

void RQ_Zelqa_Node::Rotate(Vec3 axis, float angle, TransformSpace space) { Rotate(FromAngleAxis(angle, axis), space); }

void RQ_Zelqa_Node::SetDirection(Vec3 vec, TransformSpace space, Vec3 localDir) {
    // The negated test also returns for a NaN length, not just for zero.
    if (!(vec.Magnitude() > std::numeric_limits<float>::denorm_min())) return;
    Vec3 t = vec.Normalized();
    if (space == TS_LOCAL) t = GetGlobalTransform().rot * t;
    else if (space == TS_PARENT && parent) t = parent->GetGlobalTransform().rot * t;
    Quat w = GetGlobalTransform().rot;
    Vec3 c = w * localDir;
    Quat newWorld;
    // Opposite directions give the arc no unique axis, so the node makes a half turn about its own
    // y axis, as when localDir (0, 0, 1) must face (0, 0, -1). The sum only nears zero if localDir
    // has unit length.
    if ((c + t).Magnitude() < 5e-5f) newWorld = Quat(-w.z, w.w, w.x, -w.y);  // w * (0, 1, 0, 0)
    else newWorld = getRotationTo(c, t) * w;
    if (parent) {
        Quat p = parent->GetGlobalTransform().rot;
        local.rot = Quat(-p.x, -p.y, -p.z, p.w) * newWorld;
    } else {
        local.rot = newWorld;
    }
    WasTransformed();
}

void RQ_Zelqa_Node::SetLookAt(Vec3 target, TransformSpace space, Vec3 localDir) {
    Vec3 origin;
    // In its own space the node sits at zero. A target equal to the origin gives a zero vector,
    // which SetDirection ignores.
    if (space == TS_LOCAL) origin = Vec3::Zero();
    else if (space == TS_PARENT) origin = local.pos;
    else origin = GetGlobalTransform().pos;
    SetDirection(target - origin, space, localDir);
}

void RQ_Zelqa_Node::SetLookAtPointByZ(Vec3) { throw std::runtime_error("Imp it"); }

Quat RQ_Zelqa_Node::Norm(Quat q) { return RQ_Zelqa_Quat::Norm(q); }
Quat RQ_Zelqa_Node::FromAngleAxis(float angle, Vec3 axis) { return RQ_Zelqa_Quat::FromAngleAxis(angle, axis); }
Quat RQ_Zelqa_Node::getRotationTo(Vec3 a, Vec3 b) { return RQ_Zelqa_Quat::getRotationTo(a, b); }
