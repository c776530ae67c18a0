#pragma once
// A light transform node outside the scene hierarchy: local pose, optional parent, children, and a
// world pose computed on demand and cached until something above it changes. Camera rigs and
// hinged parts build small chains of them and copy the world poses to scene objects.
//
// Nodes are owned by whoever made them; a node that goes away detaches itself from its parent and
// leaves its children as roots. Never make a node a child of its own descendant.
#include <vector>

#include "platform/core/Math.h"

class RQ_Zelqa_Node {
public:
    enum TransformSpace : int32_t { TS_LOCAL = 0, TS_PARENT = 1, TS_WORLD = 2 };

    // Scale, rotation, position. A default record has zero scale; Reset gives the identity.
    struct mTr {
        eng::Vec3 scale;
        eng::Quat rot;
        eng::Vec3 pos;

        void Reset();
        // This local transform placed under the parent's world transform t.
        mTr ToGlobal(const mTr& t) const;
        // The child composed under this transform.
        mTr TransformIt(const mTr& child) const { return child.ToGlobal(*this); }
        // Position and scale linear (not clamped), rotation spherical.
        mTr Blend(float alpha, const mTr& to) const;
    };

    bool is_dirty_tr = false;
    RQ_Zelqa_Node* parent = nullptr;
    mTr local;
    mTr global;
    std::vector<RQ_Zelqa_Node*> childs;

    RQ_Zelqa_Node();
    ~RQ_Zelqa_Node();
    RQ_Zelqa_Node(const RQ_Zelqa_Node&) = delete;
    RQ_Zelqa_Node& operator=(const RQ_Zelqa_Node&) = delete;

    void SetParentNode(RQ_Zelqa_Node* newParent);
    // Detaches this node and takes its whole subtree apart.
    void DestoroyIt();
    // Marks this node and everything below it dirty.
    void WasTransformed();

    void SetPos(eng::Vec3 p);
    void SetRot(eng::Quat q);
    void SetScale(eng::Vec3 s);
    // Adds v to the local position (parent's axes).
    void Translate(eng::Vec3 v);
    void SetLocalTransform(const mTr& t);
    const mTr& GetLocalTransform() const { return local; }
    eng::Vec3 GetPos() const { return local.pos; }
    eng::Quat GetRot() const { return local.rot; }
    eng::Vec3 GetScale() const { return local.scale; }

    const mTr& GetGlobalTransform();
    eng::Vec3 GetPosW() { return GetGlobalTransform().pos; }
    eng::Quat GetRotW() { return GetGlobalTransform().rot; }
    eng::Vec3 GetScaleW() { return GetGlobalTransform().scale; }
    void SetPosW(eng::Vec3 p);
    void SetRotW(eng::Quat q);
    void SetScaleW(eng::Vec3 s);
    void SetGlobalTransform(const mTr& t);

    void Rotate(eng::Quat q, TransformSpace space);
    void Rotate(eng::Vec3 axis, float angle, TransformSpace space);
    // Radians.
    void Pitch(float angle, TransformSpace space) { Rotate(eng::Vec3::Right(), angle, space); }
    void Yaw(float angle, TransformSpace space) { Rotate(eng::Vec3::Up(), angle, space); }
    void Roll(float angle, TransformSpace space) { Rotate(eng::Vec3::Forward(), angle, space); }
    // Degrees; they add a turn, they do not set an absolute angle.
    void SetPitch(float degrees, TransformSpace space) { Pitch(degrees * 0.017453292f, space); }
    void SetYaw(float degrees, TransformSpace space) { Yaw(degrees * 0.017453292f, space); }
    void SetRoll(float degrees, TransformSpace space) { Roll(degrees * 0.017453292f, space); }

    // Turns the node so that its local direction localDir points along vec.
    void SetDirection(eng::Vec3 vec, TransformSpace space, eng::Vec3 localDir);
    void SetLookAt(eng::Vec3 target, TransformSpace space, eng::Vec3 localDir);
    // Not implemented: throws "Imp it".
    void SetLookAtPointByZ(eng::Vec3 point);

    static eng::Quat UnitInverse(eng::Quat q) { return {-q.x, -q.y, -q.z, q.w}; }
    static eng::Quat Norm(eng::Quat q);
    static eng::Quat FromAngleAxis(float angle, eng::Vec3 axis);
    static eng::Quat getRotationTo(eng::Vec3 a, eng::Vec3 b);

private:
    void RemoveChild(RQ_Zelqa_Node* child);
};
