/*
 * Turns hits on one pane into a cracked or smashed state and shows that state through the
 * material's colour. Creation registers the pane with its car and damage hub, then works out the
 * car-space box that later decides which hits count and where the glass burst plays. A positional
 * hit passes the box test, then the thresholds, and ends in SetState, which repairs also use.
 * Colour and alpha are written separately, so a state change keeps the transparency and a camera
 * refresh keeps the state.
 */
#include "vehicles/RQ_CarWindow.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "frame/Quorvane.h"
#include "frame/RQ_CachParticles.h"
#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "players/RQ_Cam.h"
#include "players/RQ_InputControl.h"
#include "vehicles/RQ_CarControl.h"

using eng::Vec3;

void RQ_CarWindow::OnCreate() {
    try {
        car = object()->GetComponentInParent<RQ_CarControl>();
        RQ_CarControl* c = car.get();
        if (!c) throw std::runtime_error("the window is not part of a car");
        // Registration comes before the material and mesh checks, so a pane that fails them stays
        // in the lists until OnDestroy, and the colour helpers must cope with a null material.
        c->windows.push_back(this);
        hub_ = object()->GetComponentInParent<RQ_CarDamage>();
        if (RQ_CarDamage* hub = hub_.get()) hub->AddPoint(this);
        eng::MeshRenderer* r = object()->GetComponent<eng::MeshRenderer>();
        if (!r) throw std::runtime_error("the window has no mesh renderer");
        mat = r->material();
        if (!mat) throw std::runtime_error("the window has no material");
        mat->SetColor(eng::Color(0, 0, 0, 1));
        eng::MeshFilter* f = object()->GetComponent<eng::MeshFilter>();
        if (!f || !f->sharedMesh()) throw std::runtime_error("the window has no mesh");
        // The box around the pane's eight turned corners (a turned pane keeps a proper box).
        const eng::Bounds b = f->sharedMesh()->bounds;
        // Only the rotation is applied. A pane moved away from the car root's origin would get a
        // misplaced box.
        const eng::Quat rot = transform()->localRotation();
        Vec3 mn(1e30f, 1e30f, 1e30f), mx(-1e30f, -1e30f, -1e30f);
        // Bits 0, 1 and 2 of i pick the sign on x, y and z, so i = 5 is the corner (+, -, +).
        for (int i = 0; i < 8; ++i) {
            const Vec3 s((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
            const Vec3 p = rot * (b.center + eng::Vec3::Scale(b.extents, s));
            mn = Vec3::Min(mn, p);
            mx = Vec3::Max(mx, p);
        }
        aabb = RQ_AABB(mn, mx);
        isFront = aabb.GetCenter().z > 0.2f && aabb.GetRadius() > 0.5f;
        // Replaces the opaque alpha set above with the one for the current camera.
        CheckCameraInside();
    } catch (const std::exception& e) {
        RQ_CarControl* c = car.get();
        eng::Log::Error("Car error[" + (c ? c->object()->name : std::string()) + "] " + e.what());
    }
}

void RQ_CarWindow::OnDestroy() {
    if (RQ_CarControl* c = car.get())
        std::erase_if(c->windows, [this](const eng::Ref<RQ_CarWindow>& w) { return w.get() == this || !w; });
    if (RQ_CarDamage* hub = hub_.get()) hub->RemovePoint(this);
}

void RQ_CarWindow::OnUpdate() {
    if (!isDrawDebug) return;
    if (RQ_CarControl* c = car.get())
        aabb.DrawDebug(c->transform()->position(), c->transform()->rotation(),
                       state == State::Normal ? eng::Color(1, 1, 1, 1) : eng::Color(1, 0, 0, 1));
}

void RQ_CarWindow::Damage(Vec3, Vec3 local_pos, Vec3, float value, RQ_CarDamage::CarDamageType) {
    if (state != State::Destroed && aabb.intersectSphere(local_pos, 1)) Damage(value);
}

void RQ_CarWindow::Damage(float value) {
    // Hits do not add up; each value is judged alone. At strength 1 a value of 60 cracks a whole
    // pane and 130 smashes it; at strength 2 the limits are 100 and 240, so 130 only cracks it.
    if (value > 120 * strength) SetState(State::Destroed);
    else if (value > 50 * strength && state == State::Normal) SetState(State::Damaget);
}

void RQ_CarWindow::SetColorKeepAlpha(float r, float g) {
    if (mat) mat->SetColor(eng::Color(r, g, 0, mat->color().a));
}

void RQ_CarWindow::SetState(State set) {
    // Also keeps a smashed pane from bursting again on a repeated call.
    if (set == state) return;
    state = set;
    if (set == State::Destroed) {
        SetColorKeepAlpha(0, 1);
        const float radius = aabb.GetRadius();
        Quorvane* root = Quorvane::me();
        RQ_CarControl* c = car.get();
        // Radius 0.3 or less changes colour without a burst, 0.5 plays the medium one and 0.7 the
        // big one.
        if (aabb.is_init && radius > 0.3f && root && c) {
            const auto& burst = radius > 0.6f ? root->destruction.CrashCarWindows.big
                                              : root->destruction.CrashCarWindows.medium;
            if (eng::ParticleSystem* p = burst.get())
                if (RQ_CachParticles* pool = RQ_CachParticles::me()) {
                    eng::Transform* t = c->transform();
                    pool->PlayAll(t->position() + t->rotation() * aabb.GetCenter(), t->rotation(), p);
                }
        }
    } else if (set == State::Damaget) {
        SetColorKeepAlpha(1, 0);
    } else {
        SetColorKeepAlpha(0, 0);
    }
    CheckCameraInside();
}

void RQ_CarWindow::CheckCameraInside() {
    // This value stands when the car, its input or its camera is absent.
    matAlpha = 0.4f;
    if (RQ_CarControl* c = car.get())
        if (RQ_InputControl* in = c->input.get())
            if (RQ_Cam* rig = in->cam.get(); rig && rig->isFirstPerson()) matAlpha = 0.1f;
    if (mat) {
        eng::Color col = mat->color();
        col.a = matAlpha;
        mat->SetColor(col);
    }
}

void RQ_CarWindow::DestroyIfFront() {
    if (isFront) SetState(State::Destroed);
}

void RQ_CarWindow::FakeDiform() {
    if (state == State::Damaget) Damage(60);
    else if (state == State::Normal) Damage(160);
}

QV_COMPONENT(RQ_CarWindow);
