#include "platform/render/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "platform/render/QualitySettings.h"

namespace eng {

QV_COMPONENT(SkinnedMeshRenderer);

namespace {
// Grows [lo, hi] (empty until any) to hold the box of half-size r around c.
void Reach(const Vec3& c, const Vec3& r, bool& any, Vec3& lo, Vec3& hi) {
    if (!any) {
        lo = c - r;
        hi = c + r;
        any = true;
    } else {
        lo = Vec3::Min(lo, c - r);
        hi = Vec3::Max(hi, c + r);
    }
}
}  // namespace

const std::vector<Transform*>& SkinnedMeshRenderer::BoneRecords() const {
    static_assert(std::is_trivially_copyable_v<Ref<Transform>>);
    const uint64_t releases = HandleTable::Releases();
    const bool same = releases == boneReleases_ && bonesSeen_.size() == bones.size() &&
                      (bones.empty() || std::memcmp(bones.data(), bonesSeen_.data(), bones.size() * sizeof(Ref<Transform>)) == 0);
    if (!same) {
        bonesSeen_ = bones;
        boneRecords_.resize(bones.size());
        for (size_t b = 0; b < bones.size(); ++b) boneRecords_[b] = bones[b].get();
        boneReleases_ = releases;
    }
    return boneRecords_;
}

int SkinnedMeshRenderer::WeightsPerVertex() { return QualitySettings::skinWeights() == 0 ? 2 : 4; }

void SkinnedMeshRenderer::Refresh() const {
    MeshFilter* f = filter();
    const Mesh* m = f ? f->mesh.get() : nullptr;
    if (!m || m->bindPoses.empty()) {
        palette_.clear();
        versions_.clear();
        paletteMesh_ = m;
        return;
    }
    const size_t n = m->bindPoses.size();
    bool meshChanged = m != paletteMesh_ || m->Version() != paletteMeshVersion_;
    if (meshChanged) {
        paletteMesh_ = m;
        paletteMeshVersion_ = m->Version();
        bindPos_.assign(n, Vec3());
        reach_.assign(n, 0.0f);
        for (size_t b = 0; b < n; ++b) bindPos_[b] = m->bindPoses[b].Inverse().MultiplyPoint3x4(Vec3());
        for (size_t v = 0; v < m->boneWeights.size() && v < m->vertices.size(); ++v) {
            size_t b = m->boneWeights[v].index[0];
            if (b < n) reach_[b] = std::max(reach_[b], Vec3::Distance(m->vertices[v], bindPos_[b]));
        }
    }
    // Up to date when no bone (nor the renderer) moved since.
    const Transform* self = transform();
    bool same = !meshChanged && self == paletteSelf_ && palette_.size() == n && versions_.size() == n + 1 &&
                versions_[n] == self->PoseVersion();
    std::vector<Transform*>& ts = bonesNow_;
    ts.assign(n, nullptr);
    const std::vector<Transform*>& records = BoneRecords();
    for (size_t b = 0; b < n; ++b) {
        ts[b] = b < records.size() ? records[b] : nullptr;
        uint32_t v = ts[b] ? ts[b]->PoseVersion() : ~0u;
        if (same && versions_[b] != v) same = false;
    }
    if (same) return;
    paletteSelf_ = self;
    palette_.resize(n);
    versions_.resize(n + 1);
    const Mat4 toLocal = self->worldToLocalMatrix();
    const Mat4& toWorld = self->localToWorldMatrix();
    Vec3 scale = self->lossyScale();
    float s = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    bool any = false;
    Vec3 lo, hi;
    for (size_t b = 0; b < n; ++b) {
        Transform* t = ts[b];
        versions_[b] = t ? t->PoseVersion() : ~0u;
        palette_[b] = t ? toLocal * t->localToWorldMatrix() * m->bindPoses[b] : Mat4::Identity();
        if (reach_[b] <= 0) continue;
        Vec3 c = toWorld.MultiplyPoint3x4(palette_[b].MultiplyPoint3x4(bindPos_[b]));
        Reach(c, Vec3::One() * (reach_[b] * s), any, lo, hi);
    }
    versions_[n] = self->PoseVersion();
    skinBounds_ = any ? Bounds((lo + hi) * 0.5f, hi - lo) : MeshRenderer::bounds();
}

const std::vector<Mat4>& SkinnedMeshRenderer::BoneMatrices() const {
    Refresh();
    return palette_;
}

const std::vector<Mat4>* SkinnedMeshRenderer::SkinMatrices() const {
    Refresh();
    return palette_.empty() ? nullptr : &palette_;
}

bool SkinnedMeshRenderer::LooseBounds(Bounds& out) const {
    // bounds() puts each bone's reach around toWorld * toLocal * bone * bindPose * bindPos, which
    // is the bone's own position up to rounding: toWorld * toLocal is the identity and bindPos is
    // where bindPose takes the origin from. The box here is the same reach around the bones'
    // positions, grown by far more than that rounding can be, so it holds the box of bounds().
    const Mesh* m = FilterMesh();
    if (!m || m->bindPoses.empty() || m != paletteMesh_ || m->Version() != paletteMeshVersion_) return false;
    const size_t n = m->bindPoses.size();
    if (reach_.size() != n || bindPos_.size() != n) return false;
    const Transform* self = transform();
    // The rounding of toWorld * toLocal grows with how unevenly the scales along the way stretch.
    float spread = 1;
    for (const Transform* p = self; p; p = p->parent()) {
        const Vec3 l = p->localScale();
        const float lo = std::min({std::fabs(l.x), std::fabs(l.y), std::fabs(l.z)});
        const float hi = std::max({std::fabs(l.x), std::fabs(l.y), std::fabs(l.z)});
        if (!(lo > 0)) return false;
        spread *= hi / lo;
    }
    if (!(spread <= 4)) return false;
    const Vec3 scale = self->lossyScale();
    const float s = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    const Mat4* toWorld = nullptr;
    bool any = false;
    Vec3 lo, hi;
    float size = 0;
    const std::vector<Transform*>& records = BoneRecords();
    for (size_t b = 0; b < n; ++b) {
        if (reach_[b] <= 0) continue;
        const Transform* t = b < records.size() ? records[b] : nullptr;
        Vec3 c;
        if (t) {
            c = t->position();
        } else {
            // A missing bone stays where the mesh was modelled: the same sum as bounds() makes.
            if (!toWorld) toWorld = &self->localToWorldMatrix();
            c = toWorld->MultiplyPoint3x4(bindPos_[b]);
        }
        const float r = reach_[b] * s;
        // The corners by plain comparisons (a position that is not a number gives no box: the
        // exact one decides).
        if (!std::isfinite(c.x + c.y + c.z + r)) return false;
        size = std::max({size, std::fabs(c.x), std::fabs(c.y), std::fabs(c.z), r});
        const Vec3 a = c - Vec3::One() * r, z = c + Vec3::One() * r;
        if (!any) {
            lo = a;
            hi = z;
            any = true;
            continue;
        }
        lo = {a.x < lo.x ? a.x : lo.x, a.y < lo.y ? a.y : lo.y, a.z < lo.z ? a.z : lo.z};
        hi = {z.x > hi.x ? z.x : hi.x, z.y > hi.y ? z.y : hi.y, z.z > hi.z ? z.z : hi.z};
    }
    if (!any) return false;
    const Vec3 at = self->position();
    size = std::max({size, std::fabs(at.x), std::fabs(at.y), std::fabs(at.z)});
    const float margin = 0.05f + 1e-3f * size;
    const Vec3 grow = Vec3::One() * margin;
    lo = lo - grow;
    hi = hi + grow;
    out = Bounds((lo + hi) * 0.5f, hi - lo);
    return std::isfinite(out.center.x) && std::isfinite(out.center.y) && std::isfinite(out.center.z) && std::isfinite(out.extents.x) &&
           std::isfinite(out.extents.y) && std::isfinite(out.extents.z);
}

Bounds SkinnedMeshRenderer::bounds() const {
    Refresh();
    return palette_.empty() ? MeshRenderer::bounds() : skinBounds_;
}

}  // namespace eng
