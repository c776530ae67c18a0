/*
 * Shows a car's wheel where the physics wheel puts it and feeds two kinds of effect from its
 * ground contact: particles with sound for a surface, and skid ribbons for a skid material.
 * OnCreate must run before Init, because it finds or adds the physics wheel that Init sets up. An
 * update near the camera picks the current surface, passes it to the existing effects so that the
 * others fade or end, and creates one that is lacking. Effects stay in their lists for reuse until
 * ReleaseEffects.
 */
#include "vehicles/RQ_CarWheel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/GRenderer.h"
#include "library/RQ_Zelqa_Help.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/render/MeshRenderer.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarPh.h"
#include "vehicles/RQ_CarPhWheel.h"
#include "vehicles/RQ_Created.h"
#include "vehicles/RQ_PhysicMaterialData.h"

using eng::Color32;
using eng::Quat;
using eng::Vec2;
using eng::Vec3;

namespace {

eng::World* WorldOf(const eng::Component* c) {
    eng::World* w = c->object()->world();
    return w ? w : eng::World::Current();
}

constexpr Color32 kUntouched{0, 0, 0, 255};

}  // namespace

// ---- the visible wheel --------------------------------------------------------------------------

RQ_CarWheel::~RQ_CarWheel() = default;

void RQ_CarWheel::OnCreate() {
    RQ_CarPhWheel* pw = object()->GetComponent<RQ_CarPhWheel>();
    if (!pw) pw = object()->AddComponent<RQ_CarPhWheel>();
    ph_wheel = pw;
    // The wheel's own setting overrides the one on the physics wheel.
    pw->is_leading = is_leading;
}

void RQ_CarWheel::OnDestroy() { ReleaseEffects(); }

void RQ_CarWheel::Init(RQ_CarControl* setCar) {
    car = setCar;
    RQ_CarPhWheel* pw = ph_wheel.get();
    if (!pw || !setCar) return;
    pw->Init(transform(), setCar->ph_car.get());
    pw->UpViewRad(transform());
}

void RQ_CarWheel::UpdateFromCarControl() {
    RQ_CarPhWheel* pw = ph_wheel.get();
    if (!pw || !pw->car_ph) return;
    eng::Vec3 pos;
    eng::Quat rot;
    pw->GetFinalPoseForView(pos, rot);
    transform()->SetPositionAndRotation(pos, rot);
    const RQ_CarControl* c = car.get();
    const bool far = c && c->distToCam > kFarDist;
    if (far) {
        // Runs on the first far update only; after that just the pose is kept up to date.
        if (!isWasFar) NowFar();
        isWasFar = true;
        return;
    }
    isWasFar = false;
    // Must come before UpdateSled, which reads the curPhMatData chosen here.
    UpdateOnPhMat();
    UpdateSled();
}

void RQ_CarWheel::UpdateOnPhMat() {
    curPhMatData = nullptr;
    const RQ_CarPhWheel* pw = ph_wheel.get();
    if (!pw) return;
    RQ_PhysicMaterialData* data = pw->contactInfo.isInContact() ? pw->contactInfo.phMatData() : nullptr;
    // A surface counts when the tyre slips by more than 0.3, or without slip if it is marked to
    // paint all the time.
    if (data && (data->wheel.SledAllTimePaint || pw->m_frictionSlip > 0.3f)) curPhMatData = data;
    RQ_PhysicMaterialData* cur = curPhMatData.get();
    bool found = false;
    for (auto& m : phMats) {
        const bool isCur = cur && m->phMatData.get() == cur;
        found = found || isCur;
        // The other surfaces are updated too, with false, so that their sound and particles can
        // fade out.
        m->Update(isCur);
    }
    if (!found && cur) phMats.push_back(std::make_unique<OnPhMat>(this, cur));
}

void RQ_CarWheel::UpdateSled() {
    const RQ_CarPhWheel* pw = ph_wheel.get();
    if (!pw) return;
    const RQ_PhysicMaterialData* cur = curPhMatData.get();
    const eng::Material* want = cur ? cur->wheel.SledMat.get() : nullptr;
    bool found = false;
    for (auto& s : mats) {
        found = found || (want && s->fromMat.get() == want);
        s->Update(want, pw->mContactPointWs);
    }
    if (!found && want) {
        mats.push_back(std::make_unique<TireSledMaterial>(this, cur->wheel.SledMat));
        // Updated at once so that the mark starts in this update, not the next.
        mats.back()->Update(want, pw->mContactPointWs);
    }
}

void RQ_CarWheel::NowFar() {
    curPhMatData = nullptr;
    for (auto& m : phMats) m->NowFar();
    for (auto& s : mats) s->NowFar();
}

void RQ_CarWheel::ReleaseEffects() {
    for (auto& m : phMats) m->Destroy();
    phMats.clear();
    for (auto& s : mats) s->DestorySelf();
    mats.clear();
}

void RQ_CarWheel::RemoveIt() {
    // OnDestroy calls this again later and then finds both lists empty.
    ReleaseEffects();
    if (eng::World* w = WorldOf(this)) w->Destroy(this);
}

// ---- surface effect -----------------------------------------------------------------------------

RQ_CarWheel::OnPhMat::OnPhMat(RQ_CarWheel* w, RQ_PhysicMaterialData* data) : wheel(w), phMatData(data) {
    // Start here, or the first distance in UpdateParticles would be measured from elsewhere.
    last_pos = w->transform()->position();
    eng::SceneObject* tmpl = data->wheel.ParticlesAndSound.get();
    // Without a template the particle and sound handles stay null, and the updates return at once.
    if (!tmpl) return;
    eng::SceneObject* copy = WorldOf(w)->Clone(tmpl, w->transform());
    RQ_Zelqa_Help::ResetLocal(copy->transform());
    if (!copy->activeSelf()) copy->SetActive(true);
    copyParticlesAndSound = copy;
    if (eng::ParticleSystem* ps = copy->GetComponentInChildren<eng::ParticleSystem>(true)) {
        particleSystem = ps;
        ps->emissionEnabled = false;
        startColor = ps->startColor;
        baseAlpha = startColor.a;
    }
    if (eng::AudioSource* s = copy->GetComponentInChildren<eng::AudioSource>(true)) {
        sound = s;
        baseVolume = s->volume;
        // Starts silent and disabled; SetSoundVolume enables the source once the volume passes
        // 0.02.
        s->volume = 0;
        s->SetEnabled(false);
    }
}

void RQ_CarWheel::OnPhMat::Update(bool isCurrent) {
    UpdateSound(isCurrent);
    UpdateParticles(isCurrent);
}

void RQ_CarWheel::OnPhMat::UpdateSound(bool isCurrent) {
    eng::AudioSource* s = sound.get();
    if (!s) return;
    const RQ_CarControl* c = wheel->car.get();
    if (c && c->distToCam > 1.3f * s->maxDistance) {
        s->SetEnabled(false);
        volume = 0;
        return;
    }
    const RQ_CarPhWheel* pw = wheel->ph_wheel.get();
    float a = 0;
    if (isCurrent && pw) a = std::min(std::max(pw->velocity_squared, 0.0f), 0.015f) / 0.015f * 0.1f;
    // A smoothed level that changes per update, not per second. Full slip adds 0.1 each time and
    // settles at (1.9 + 0.1) * 0.95 = 1.9. The clamp below plays this as 1, so after the slip ends
    // the sound stays full for 12 updates before it fades.
    volume = (volume + a) * 0.95f;
    SetSoundVolume(baseVolume * eng::Clamp01(volume));
}

void RQ_CarWheel::OnPhMat::SetSoundVolume(float v) {
    eng::AudioSource* s = sound.get();
    if (!s) return;
    // An unchanged volume leaves the source alone.
    if (!(std::fabs(v - s->volume) > std::numeric_limits<float>::denorm_min())) return;
    s->volume = v;
    // The level shrinks by a factor and would take very long to reach zero, so the source is
    // switched off at 0.02.
    if (v > 0.02f) {
        s->SetEnabled(true);
        if (!s->isPlaying()) s->Play();
    } else {
        s->SetEnabled(false);
    }
}

void RQ_CarWheel::OnPhMat::UpdateParticles(bool isCurrent) {
    eng::ParticleSystem* ps = particleSystem.get();
    if (!ps) return;
    const Vec3 pos = wheel->transform()->position();
    if (isCurrent) {
        const RQ_CarPhWheel* pw = wheel->ph_wheel.get();
        opacity += std::min(pw ? pw->velocity_squared : 0.0f, 0.2f);
        const RQ_PhysicMaterialData* d = phMatData.get();
        // Adds by distance, so plain rolling raises the effect as well: 0.1 m adds 0.2, as much as
        // the largest slip share.
        if (d && d->wheel.SledAllTimePaint) opacity += 2 * Vec3::Distance(pos, last_pos);
        opacity = std::min(opacity, 2.0f) * 0.97f;
    } else {
        if (opacity <= 0) return;
        opacity *= 0.95f;
        // Scaling alone would not end the fade; from the peak of 1.94 this cut comes after about
        // 50 updates.
        if (opacity < 0.15f) opacity = 0;
    }
    last_pos = pos;
    startColor.a = opacity * baseAlpha;
    ps->startColor = startColor;
    const bool on = startColor.a > 0.1f;
    if (on == ps->emissionEnabled) return;
    // The first switch-on is put off by one update; later ones take effect at once.
    if (on && !isSkipedFirstFrame) {
        isSkipedFirstFrame = true;
        return;
    }
    ps->emissionEnabled = on;
}

void RQ_CarWheel::OnPhMat::NowFar() {
    opacity = 0;
    if (eng::ParticleSystem* ps = particleSystem.get()) ps->emissionEnabled = false;
    SetSoundVolume(0);
}

void RQ_CarWheel::OnPhMat::Destroy() {
    phMatData = nullptr;
    copyParticlesAndSound = nullptr;
    particleSystem = nullptr;
    sound = nullptr;
}

// ---- skid ribbon --------------------------------------------------------------------------------

void RQ_CarWheel::TireSledMaterial::Vertex::Init(const TireSledMaterial& s, int i) {
    pos = s.vertexArr[size_t(i)];
    uv = s.uvArr[size_t(i)];
    color = s.colorArr[size_t(i)];
}

void RQ_CarWheel::TireSledMaterial::Vertex::ToBuffer(TireSledMaterial& s, int i) const {
    s.vertexArr[size_t(i)] = pos;
    s.uvArr[size_t(i)] = uv;
    s.colorArr[size_t(i)] = color;
}

RQ_CarWheel::TireSledMaterial::TireSledMaterial(RQ_CarWheel* w, std::shared_ptr<eng::Material> mat)
    : fromMat(std::move(mat)), wheel(w) {
    // Ribbons hang under the shared Sleds object, not under the wheel, so that marks stay on the
    // ground as the car drives on.
    eng::Transform* parent = RQ_Created::me ? RQ_Created::me->Sleds.get() : nullptr;
    eng::SceneObject* o = WorldOf(w)->CreateObject("Sled", parent);
    // The ribbon's vertices are world positions.
    o->transform()->SetPositionAndRotation(Vec3(), Quat::Identity());
    if (int layer = eng::Layers::NameToLayer("Static"); layer >= 0) o->SetLayer(layer);
    go = o;

    colorArr.fill(kUntouched);
    for (int q = 0; q < kIndices / 6; ++q) {
        // Each strip has four vertices of its own: for q = 1 the triangles are 6, 4, 5 and 6, 5,
        // 7.
        const uint32_t a = uint32_t(4 * q);
        const uint32_t tri[6] = {a + 2, a, a + 1, a + 2, a + 1, a + 3};
        std::copy(tri, tri + 6, indexArr.begin() + 6 * q);
    }
    mesh = std::make_shared<eng::Mesh>();
    mesh->name = "TireSled(Generated)";
    // The sizes are fixed here; Upload later copies into these buffers without resizing them.
    mesh->vertices.assign(vertexArr.begin(), vertexArr.end());
    mesh->uv.assign(uvArr.begin(), uvArr.end());
    mesh->colors.assign(colorArr.begin(), colorArr.end());
    mesh->normals.assign(kVertices, Vec3::Up());
    mesh->tangents.assign(kVertices, eng::Vec4(1, 0, 0, 1));
    mesh->SetTriangles(std::vector<uint32_t>(indexArr.begin(), indexArr.end()));
    mesh->MarkIndicesChanged();
    mesh->RecalculateBounds();

    auto* filter = o->AddComponent<eng::MeshFilter>();
    filter->SetMesh(mesh);
    auto* gr = o->AddComponent<GRenderer>();
    gr->m_Material = fromMat;
    gr->mesh = filter;
    gr->UpKinde();
}

Vec3 RQ_CarWheel::TireSledMaterial::ContactPoint() const {
    const RQ_CarPhWheel* pw = wheel->ph_wheel.get();
    return pw ? pw->mContactPointWs : Vec3();
}

void RQ_CarWheel::TireSledMaterial::Update(const eng::Material* want, Vec3 p) {
    if (!wasStarted) {
        if (Is(want)) Start(want);
        return;
    }
    const RQ_CarControl* c = wheel->car.get();
    const float camDist = c ? c->distToCam : 0.0f;
    const float moved = Vec3::Distance(p, last_up_contact_pos);
    // The step needed grows with camera distance: at 50 m, moves under 0.5 m are ignored. The last
    // position is not stored then, so small moves add up.
    if (moved < 0.01f * camDist) return;
    last_up_contact_pos = p;
    if (moved > 1) {
        // A jump: this ribbon ends here.
        wasStarted = false;
        if (!Is(want)) Start(want);
        return;
    }
    const float len = Vec3::Distance(p, last_point);
    // Cuts a new strip at a bend. The limit is 0.96 for a 1 m strip and passes 1 beyond 5 m, so a
    // long strip is cut even when straight. The absolute value is needed because last_dir points
    // backward on a running ribbon and forward on a fresh one. The length test also keeps the
    // division away from zero.
    if (len > 0.5f && std::fabs(Vec3::Dot(last_dir, (p - last_point) / len)) < 0.95f + 0.01f * len)
        NewSegment(want);
    else if (!Is(want))
        NewSegment(want);
    else {
        // Nearly straight: the current strip's far edge is just pulled along to the contact point.
        MoveHead();
        Upload();
    }
}

void RQ_CarWheel::TireSledMaterial::Start(const eng::Material* want) {
    last_point = last_up_contact_pos = ContactPoint();
    NewSegment(want);
}

void RQ_CarWheel::TireSledMaterial::NewSegment(const eng::Material* want) {
    AddStrip();
    MoveHead();
    last_point = last_up_contact_pos = ContactPoint();
    // Set only now, because AddStrip and MoveHead branch on whether the ribbon was running before
    // this call.
    wasStarted = Is(want);
    if (!wasStarted)
        for (int i = curIndex; i < curIndex + 5 && i < kVertices; ++i) colorArr[size_t(i)] = kUntouched;
    Upload();
}

void RQ_CarWheel::TireSledMaterial::AddStrip() {
    const RQ_CarPhWheel* pw = wheel->ph_wheel.get();
    const Vec3 C = ContactPoint();
    Vertex v0, v1;
    if (wasStarted) {
        last_dir = (last_point - C).Normalized();
        // The new strip begins at the far edge of the last one, so the ribbon has no gap and keeps
        // its colour and texture position.
        v0.Init(*this, curIndex + 2);
        v1.Init(*this, curIndex + 3);
    } else {
        last_dir = wheel->transform()->forward();
        const float force = pw ? pw->m_SuspensionForce : 0.0f;
        // Load sets the red value when a ribbon starts, and later strips copy it: a force of 0
        // gives 133, and 0.8 or more gives 255.
        const uint8_t red = uint8_t(255 * std::pow(eng::Clamp01(force + 0.2f), 0.4f));
        v0 = v1 = Vertex{Vec3(), Vec2(), Color32{red, 0, 0, 0}};
    }
    curIndex += 4;
    // The buffer is a ring: the strip at 120 is followed by the one at 0, which overwrites the
    // oldest mark.
    if (curIndex > 123) curIndex = 0;
    v0.ToBuffer(*this, curIndex);
    v1.ToBuffer(*this, curIndex + 1);
    // The far edge starts on top of the near one, so the strip has no area until MoveHead moves
    // it.
    v0.ToBuffer(*this, curIndex + 2);
    v1.ToBuffer(*this, curIndex + 3);
}

void RQ_CarWheel::TireSledMaterial::MoveHead() {
    const RQ_CarPhWheel* pw = wheel->ph_wheel.get();
    if (!pw) return;
    const Vec3 C = ContactPoint();
    const Vec3 n = pw->mContactNormalWs;
    // Points back along the mark in both cases, so the two sides do not swap when the ribbon gets
    // going.
    const Vec3 e = wasStarted ? (last_point - C).Normalized() : -wheel->transform()->forward();
    const Quat Q = Quat::LookRotation(e, n);
    const RQ_PhysicMaterialData* data = pw->contactInfo.phMatData();
    // 29 cm with a SledAddWidth of 0.1 gives 0.319 m. The edges then lie at x = -0.319 and 0 for a
    // left wheel, and at 0 and 0.319 for a right one.
    const float m = pw->Width_cm / 100 * (1 + (data ? data->wheel.SledAddWidth : 0.0f));
    const float a = pw->IsLeft ? m : 0.0f;
    const float b = pw->IsLeft ? 0.0f : -m;
    const size_t h = size_t(curIndex);
    // Lifted about 3 cm along the ground normal so that the mark does not lie in the ground's own
    // plane.
    vertexArr[h + 2] = C + Q * Vec3(-a, 0.03f, 0);
    vertexArr[h + 3] = C + Q * Vec3(-b, 0.035f, 0);
    if (wasStarted) {
        const float u = Vec3::Distance(last_point, C);
        // Texture v falls by 2 per metre from the near edge: -3 there and 0.5 m of strip give -4.
        const float v = uvArr[h].y - 2 * u;
        uvArr[h + 2] = Vec2(0, v);
        uvArr[h + 3] = Vec2(1, v);
    } else {
        // A fresh ribbon starts with no length: both edges coincide, texture v restarts at 0 and
        // the near edge keeps the untouched colour.
        vertexArr[h] = vertexArr[h + 2];
        vertexArr[h + 1] = vertexArr[h + 3];
        uvArr[h] = Vec2(0, 0);
        uvArr[h + 1] = Vec2(1, 0);
        colorArr[h] = colorArr[h + 1] = kUntouched;
    }
}

void RQ_CarWheel::TireSledMaterial::Upload() {
    if (!mesh) return;
    std::copy(vertexArr.begin(), vertexArr.end(), mesh->vertices.begin());
    std::copy(colorArr.begin(), colorArr.end(), mesh->colors.begin());
    std::copy(uvArr.begin(), uvArr.end(), mesh->uv.begin());
    mesh->MarkChanged();
    // The vertices are world positions, so the bounds must follow the mark or it could be culled
    // while in view.
    mesh->RecalculateBounds();
}

void RQ_CarWheel::TireSledMaterial::DestorySelf() {
    // The ribbon's object is not a child of the wheel and must be destroyed explicitly.
    if (eng::SceneObject* o = go.get())
        if (eng::World* w = o->world() ? o->world() : eng::World::Current()) w->Destroy(o);
    go = nullptr;
    mesh = nullptr;
    fromMat = nullptr;
}

QV_COMPONENT(RQ_CarWheel);
