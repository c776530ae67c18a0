#pragma once
// The people of the game: one humanoid rig and a skinned body mesh built over it.
//
// The rig stands on the origin facing +z (its left is -x) with the arms hanging, `height` metres
// from the soles to the top of the head (1.8 m unless told). Its 20 bones are named by their
// humanoid roles and listed parents first; the mesh's bone indices and bind poses follow that
// order. Everything scales with the height.
//
// The body mesh ("humanoid 1.8" in content) has three sub-meshes: 0 the body (clothes and skin
// from one texture: trousers in v 0..0.25, shirt 0.25..0.5, skin 0.5..0.75, shoes 0.75..1),
// 1 the head (a face texture mapped around it, the front of the face at u 0.5), 2 the hair.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/mesh/Mesh.h"

namespace eng::Humanoid {

inline constexpr float kDefaultHeight = 1.8f;

enum SubMesh { kBodySub = 0, kHeadSub = 1, kHairSub = 2 };

struct Bone {
    std::string name;  // the humanoid role ("Hips", "LeftUpperArm", ...)
    int parent = -1;   // index of the parent bone, -1 for the hips
    Vec3 local;        // position in the parent's space (the rig has no rotations)
};

// The rig of a person of that height.
std::vector<Bone> Rig(float height = kDefaultHeight);
// Index of the bone with that name, or -1.
int BoneIndex(const std::vector<Bone>& rig, const std::string& name);
// A bone's position in the rig's (root's) space.
Vec3 BindPosition(const std::vector<Bone>& rig, int bone);
// Path of a bone below the root ("Hips/Spine/Chest").
std::string BonePath(const std::vector<Bone>& rig, int bone);

// The skinned body of a person of that height (bounded to 1..2.5 m).
std::shared_ptr<Mesh> Body(float height = kDefaultHeight);

}  // namespace eng::Humanoid
