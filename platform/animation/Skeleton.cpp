/*
 * Resolves humanoid bone roles to transforms and caches the result. Listed entries fill the map
 * first, then a depth-first name search fills roles still empty. The first query triggers this,
 * and later ones read the cache, including roles that were not found, until Rebuild runs again.
 */
#include "platform/animation/Skeleton.h"

#include <algorithm>

namespace eng {

QV_COMPONENT(Skeleton);

bool HumanBoneFromName(std::string_view name, HumanBone& out) {
    auto names = EnumNames<HumanBone>();
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return false;
    // The position in the name list is the enum value ("Spine" is 1), so names and enumerators
    // must stay in the same order.
    out = HumanBone(it - names.begin());
    return true;
}

namespace {
Transform* FindByName(Transform* t, std::string_view name) {
    if (t->object()->name == name && !t->IsDestroyed()) return t;
    for (Transform* c : t->children())
        if (Transform* f = FindByName(c, name)) return f;
    return nullptr;
}
}  // namespace

void Skeleton::Rebuild() {
    for (auto& r : map_) r = nullptr;
    for (const Entry& e : bones) {
        int i = int(e.role);
        // When two entries share a role, the later one wins.
        if (i >= 0 && i < kHumanBoneCount && e.transform) map_[size_t(i)] = e.transform.get();
    }
    auto names = EnumNames<HumanBone>();
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (!map_[size_t(i)]) map_[size_t(i)] = FindByName(transform(), names[size_t(i)]);
    built_ = true;
}

void Skeleton::EnsureBuilt() const {
    if (!built_) const_cast<Skeleton*>(this)->Rebuild();
}

Transform* Skeleton::GetBoneTransform(HumanBone role) const {
    int i = int(role);
    if (i < 0 || i >= kHumanBoneCount) return nullptr;
    EnsureBuilt();
    return map_[size_t(i)].get();
}

bool Skeleton::IsHuman() const { return GetBoneTransform(HumanBone::Hips) && GetBoneTransform(HumanBone::Head); }

}  // namespace eng
