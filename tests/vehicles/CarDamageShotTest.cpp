// A GL picture of the saloon's front before and after a hard hit: the dented, scraped front and
// its broken lamps and windscreen look different from the whole car.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/render/Light.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "vehicles/RQ_CarControl.h"
#include "vehicles/RQ_CarDamage.h"
#include "vehicles/RQ_CarLight.h"
#include "vehicles/RQ_CarWindow.h"

using eng::Vec3;

namespace {

struct Picture {
    std::vector<eng::Color32> px;
    int w = 0, h = 0;
};

Picture Grab(eng::test::RenderWorld& rw, const char* file) {
    Picture p;
    rw.Step(1);
    eng::Render::ReadScreen(p.px, p.w, p.h);
    eng::Render::SaveScreenshot((std::filesystem::path(testing::TempDir()) / file).string());
    return p;
}

// The share of pixels in the picture's middle that changed clearly between two pictures.
float Changed(const Picture& a, const Picture& b) {
    int n = 0, changed = 0;
    for (int y = a.h / 4; y < a.h * 3 / 4; ++y)
        for (int x = a.w / 4; x < a.w * 3 / 4; ++x) {
            const size_t i = size_t(y) * size_t(a.w) + size_t(x);
            ++n;
            if (!eng::test::Near(a.px[i], b.px[i], 24)) ++changed;
        }
    return n ? float(changed) / float(n) : 0;
}

}  // namespace

TEST(CarDamageShot, TheDentedFrontLooksDifferentFromTheWholeCar) {
    eng::test::RenderWorld rw(eng::RenderBackend::Gl, 640, 480);
    if (rw.module().IsNull()) GTEST_SKIP() << "no GL renderer";
    eng::Layers::Load(eng::App::ContentDir() + "/layers.xml");
    eng::World& w = rw.world();
    eng::LogCapture quiet;
    eng::SceneObject* sun = w.CreateObject("Sun");
    sun->transform()->SetEulerAngles({45, -30, 0});
    auto* light = sun->AddComponent<eng::Light>();
    light->type = eng::LightType::Directional;
    rw.AddMesh("Ground", eng::MeshGen::Plane(40, 40, 1, 1), eng::test::RenderWorld::Flat("Standard", {0.35f, 0.4f, 0.35f, 1}));
    rw.AddClearCamera("Camera", {2.6f, 1.8f, 5.0f}, {0, 0.6f, 0.8f}, {0.4f, 0.55f, 0.8f, 1});
    eng::SceneObject* tmpl = eng::Content::Template(w, "Saloon");
    ASSERT_NE(tmpl, nullptr);
    eng::SceneObject* car = w.Clone(tmpl, Vec3(0, 0.36f, 0), eng::Quat());
    auto* hub = car->GetComponent<RQ_CarDamage>();
    ASSERT_NE(hub, nullptr);
    rw.Step(2);
    const Picture whole = Grab(rw, "car_whole.png");

    // A rocket into the middle of the front, then the frames the dent needs.
    hub->Roket(car->transform()->position() + Vec3(0.25f, 0.55f, 2.15f), {0, 0, -1});
    rw.Step(60);
    const Picture dented = Grab(rw, "car_dented.png");
    int dead = 0;
    for (RQ_CarLight* l : car->GetComponentsInChildren<RQ_CarLight>()) dead += l->isDead();
    EXPECT_EQ(dead, 2);  // both head lamps
    EXPECT_GT(Changed(whole, dented), 0.05f);
}
