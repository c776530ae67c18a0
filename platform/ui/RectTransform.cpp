#include "platform/ui/RectTransform.h"

#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/UiLookup.h"

namespace eng::ui {

QV_COMPONENT(RectTransform);

void RectTransform::Describe(Fields& f) {
    Component::Describe(f);
    f.Add("anchorMin", &RectTransform::anchorMin_);
    f.Add("anchorMax", &RectTransform::anchorMax_);
    f.Add("pivot", &RectTransform::pivot_);
    f.Add("anchoredPosition", &RectTransform::anchoredPosition_);
    f.Add("sizeDelta", &RectTransform::sizeDelta_);
}

RectTransform* RectTransform::Of(SceneObject* obj) {
    if (!obj) return nullptr;
    if (auto* r = FindRect(obj)) return r;
    return obj->AddComponent<RectTransform>();
}

void RectTransform::OnCreate() { UpdateLayout(); }

namespace {
// The rectangle of an element given its parent's rectangle.
Vec4 RectIn(const RectTransform& r, const Vec4& parent, const Canvas* driver) {
    Vec2 size;
    Vec3 unused;
    if (!(driver && driver->DrivenLayout(size, unused))) {
        Vec2 span = r.anchorMax() - r.anchorMin();
        size = Vec2(span.x * parent.z, span.y * parent.w) + r.sizeDelta();
    }
    Vec2 p = r.pivot();
    return {-p.x * size.x, -p.y * size.y, size.x, size.y};
}

const Canvas* DriverOf(const RectTransform& r) {
    const Canvas* c = FindCanvas(r.object());
    return c && !c->IsDestroyed() ? c : nullptr;
}

// The build scope open now (0: none); each scope gets a number of its own.
uint64_t g_buildScope = 0;
uint64_t g_lastBuildScope = 0;

RectTransform* RectOf(Transform* t) {
    RectTransform* r = FindRect(t->object());
    return r && !r->IsDestroyed() ? r : nullptr;
}

// Setter calls that changed a value so far (builds that reopen a scope check that none came
// between).
uint64_t g_edits = 0;
}  // namespace

RectTransform::BuildScope::BuildScope() : outer_(g_buildScope), id_(++g_lastBuildScope) { g_buildScope = id_; }

RectTransform::BuildScope::BuildScope(uint64_t reopen) : outer_(g_buildScope), id_(reopen) { g_buildScope = id_; }

uint64_t RectTransform::Edits() { return g_edits; }

RectTransform::BuildScope::~BuildScope() { g_buildScope = outer_; }

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform()->parent();
    if (!p) return nullptr;
    RectTransform* r = FindRect(p->object());
    return r && !r->IsDestroyed() ? r : nullptr;
}

Vec4 RectTransform::ParentRectNow() const {
    RectTransform* p = parentRect();
    return p ? p->rect() : Vec4{0, 0, 0, 0};
}

Vec4 RectTransform::rect() const {
    if (g_buildScope && laidOutIn_ == g_buildScope) return rectInBuild_;
    return RectIn(*this, ParentRectNow(), DriverOf(*this));
}

Vec2 RectTransform::size() const {
    Vec4 r = rect();
    return {r.z, r.w};
}

Vec2 RectTransform::AnchorReference(const Vec4& parent) const {
    Vec2 a{LerpUnclamped(anchorMin_.x, anchorMax_.x, pivot_.x), LerpUnclamped(anchorMin_.y, anchorMax_.y, pivot_.y)};
    return {parent.x + a.x * parent.z, parent.y + a.y * parent.w};
}

void RectTransform::ApplyLocal(const Vec4& parent) const {
    Transform* t = transform();
    if (const Canvas* c = DriverOf(*this)) {
        Vec2 size;
        Vec3 pivotWorld;
        if (c->DrivenLayout(size, pivotWorld)) {
            auto* self = const_cast<RectTransform*>(this);
            self->driven_ = true;
            if (t->position() != pivotWorld) t->SetPosition(pivotWorld);
            if (t->rotation() != Quat::Identity()) t->SetRotation(Quat::Identity());
            if (t->localScale() != Vec3::One()) t->SetLocalScale(Vec3::One());
            self->sizeDelta_ = size;
            lastLocal_ = t->localPosition();
            synced_ = true;
            return;
        }
    }
    const_cast<RectTransform*>(this)->driven_ = false;
    Vec3 lp = t->localPosition();
    Vec2 ref = AnchorReference(parent);
    if (synced_ && lp != lastLocal_) {
        // Someone moved the Transform itself (a direct write or a re-parenting that kept the
        // world pose): the anchored position follows it.
        anchoredPosition_ = Vec2(lp.x, lp.y) - ref;
        lastLocal_ = lp;
        return;
    }
    Vec3 want{ref.x + anchoredPosition_.x, ref.y + anchoredPosition_.y, lp.z};
    if (want != lp) t->SetLocalPosition(want);
    lastLocal_ = want;
    synced_ = true;
}

void RectTransform::UpdateLayout() const {
    // Top down along the whole chain of transforms: a plain Transform in between counts as an
    // empty rectangle for the element right below it. In a build scope the chain stops at the
    // first element already laid out in it.
    const uint64_t scope = g_buildScope;
    if (scope && laidOutIn_ == scope) return;
    Vec4 parent{0, 0, 0, 0};
    Transform* chain[32];
    size_t n = 0;
    std::vector<Transform*> deep;  // chains deeper than the array, rare
    for (Transform* t = transform(); t; t = t->parent()) {
        if (scope && t != transform())
            if (RectTransform* r = RectOf(t); r && r->laidOutIn_ == scope) {
                parent = r->rectInBuild_;
                break;
            }
        if (n < 32) chain[n++] = t;
        else deep.push_back(t);
    }
    auto step = [&](Transform* t) {
        RectTransform* r = RectOf(t);
        if (!r) {
            parent = {0, 0, 0, 0};
            return;
        }
        r->ApplyLocal(parent);
        parent = RectIn(*r, parent, DriverOf(*r));
        if (scope) {
            r->laidOutIn_ = scope;
            r->rectInBuild_ = parent;
        }
    };
    for (auto it = deep.rbegin(); it != deep.rend(); ++it) step(*it);
    for (size_t i = n; i-- > 0;) step(chain[i]);
}

namespace {
// After a change of r's rectangle: the elements below follow at once, so that readers of their
// plain Transforms see the new layout too.
void PushDown(const RectTransform& r) {
    for (Transform* c : r.transform()->children()) {
        RectTransform* cr = FindRect(c->object());
        if (!cr || cr->IsDestroyed()) continue;
        cr->UpdateLayout();
        PushDown(*cr);
    }
}
}  // namespace

Vec2 RectTransform::anchoredPosition() const {
    UpdateLayout();
    return anchoredPosition_;
}

void RectTransform::SetAnchorMin(Vec2 v) { SetAnchors(v, anchorMax_); }
void RectTransform::SetAnchorMax(Vec2 v) { SetAnchors(anchorMin_, v); }

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    UpdateLayout();
    if (min != anchorMin_ || max != anchorMax_) ++g_edits;
    anchorMin_ = min;
    anchorMax_ = max;
    UpdateLayout();
    PushDown(*this);
}

void RectTransform::SetPivot(Vec2 v) {
    UpdateLayout();
    if (v != pivot_) ++g_edits;
    pivot_ = v;
    UpdateLayout();
    PushDown(*this);
}

void RectTransform::SetAnchoredPosition(Vec2 v) {
    UpdateLayout();
    if (v != anchoredPosition_) ++g_edits;
    anchoredPosition_ = v;
    UpdateLayout();
}

void RectTransform::SetSizeDelta(Vec2 v) {
    UpdateLayout();
    if (v != sizeDelta_) ++g_edits;
    sizeDelta_ = v;
    UpdateLayout();
    PushDown(*this);
}

void RectTransform::GetLocalCorners(Vec3 out[4]) const {
    Vec4 r = rect();
    out[0] = {r.x, r.y, 0};
    out[1] = {r.x, r.y + r.w, 0};
    out[2] = {r.x + r.z, r.y + r.w, 0};
    out[3] = {r.x + r.z, r.y, 0};
}

void RectTransform::GetWorldCorners(Vec3 out[4]) const {
    UpdateLayout();
    GetLocalCorners(out);
    const Mat4& m = transform()->localToWorldMatrix();
    for (int i = 0; i < 4; ++i) out[i] = m.MultiplyPoint3x4(out[i]);
}

}  // namespace eng::ui
