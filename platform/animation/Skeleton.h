#pragma once
// Skeletons: a bone hierarchy of ordinary transforms under an object, with the humanoid bones
// found by their role. A clip may address a bone by role ("LeftUpperLeg") instead of by path, so
// one clip plays on every humanoid skeleton.
//
// Content lists the roles it knows:
//   <Skeleton>
//     <bones> <bone role="Hips" transform="Armature/Hips"/> ... </bones>
//   </Skeleton>
// A role left out of the list is the first transform below the object (depth first, the object
// itself included) whose name is the role's name, so a rig whose bones are named by role needs
// no list at all.
#include <array>
#include <vector>

#include "platform/core/Object.h"

namespace eng {

enum class HumanBone {
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
    LeftShoulder,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightShoulder,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    LeftToes,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
    RightToes,
    Count
};
QV_ENUM_NAMES(HumanBone, "Hips", "Spine", "Chest", "Neck", "Head", "LeftShoulder", "LeftUpperArm", "LeftLowerArm",
              "LeftHand", "RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand", "LeftUpperLeg",
              "LeftLowerLeg", "LeftFoot", "LeftToes", "RightUpperLeg", "RightLowerLeg", "RightFoot", "RightToes")

inline constexpr int kHumanBoneCount = int(HumanBone::Count);

// The role named by text ("LeftFoot"); false for any other text.
bool HumanBoneFromName(std::string_view name, HumanBone& out);

class Skeleton : public Component {
public:
    struct Entry {
        HumanBone role = HumanBone::Hips;
        Ref<Transform> transform;
        static void Describe(Fields& f) {
            f.Add("role", &Entry::role);
            f.Add("transform", &Entry::transform);
        }
    };
    std::vector<Entry> bones;

    static void Describe(Fields& f) {
        Component::Describe(f);
        f.Add("bones", &Skeleton::bones);
    }

    // The bone of that role, or null when the skeleton has none (or it was destroyed).
    Transform* GetBoneTransform(HumanBone role) const;
    // Hips and head present: enough for the humanoid parts of the game.
    bool IsHuman() const;
    // Finds the roles again (after bones were added, renamed or re-parented). The first query
    // finds them anyway.
    void Rebuild();

private:
    void EnsureBuilt() const;
    mutable std::array<Ref<Transform>, kHumanBoneCount> map_;
    mutable bool built_ = false;
};

}  // namespace eng
