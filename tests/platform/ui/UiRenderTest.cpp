// The demo canvas drawn offscreen (GL), and the same canvas under the null renderer.
#include <gtest/gtest.h>

#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/render/Render.h"
#include "platform/ui/DevOverlay.h"
#include "platform/ui/UiModule.h"
#include "support/TestWorld.h"

using namespace eng;
using namespace eng::ui;

namespace {

struct Rig {
    explicit Rig(RenderBackend backend) {
        RenderOptions o;
        o.backend = backend;
        o.width = 400;
        o.height = 300;
        o.visibleWindow = false;
        o.keepRecords = true;  // the null rig's test reads what was drawn
        render = std::make_unique<RenderModule>(tw.engine().config(), o);
        ui = std::make_unique<UiModule>(tw.engine().config());
        tw.engine().AddModule(render.get());
        tw.engine().AddModule(ui.get());
    }
    ~Rig() {
        tw.engine().RemoveModule(ui.get());
        tw.engine().RemoveModule(render.get());
    }
    test::TestWorld tw;
    std::unique_ptr<RenderModule> render;
    std::unique_ptr<UiModule> ui;
};

struct Px {
    int w = 0, h = 0;
    std::vector<Color32> px;
    Color32 At(int x, int y) const { return px[size_t(y) * w + x]; }
};

bool Near(Color32 c, int r, int g, int b, int tol = 4) {
    return std::abs(c.r - r) <= tol && std::abs(c.g - g) <= tol && std::abs(c.b - b) <= tol;
}
bool Whiteish(Color32 c) { return c.r > 150 && c.g > 150 && c.b > 150; }

TEST(UiRender, DemoCanvasDrawsOffscreen) {
    Rig rig(RenderBackend::Gl);
    if (rig.render->IsNull()) GTEST_SKIP() << "no GL context here";
    Content::LoadScene(rig.tw.world(), "UiDemo");
    rig.tw.Step(3);
    Px s;
    ASSERT_TRUE(Render::ReadScreen(s.px, s.w, s.h));
    ASSERT_EQ(s.w, 400);
    ASSERT_EQ(s.h, 300);

    // The stretched panel covers (20, 20)-(380, 280) and nothing beyond it.
    for (auto [x, y] : {std::pair{21, 21}, {378, 278}, {100, 150}, {21, 278}})
        EXPECT_TRUE(Near(s.At(x, y), 51, 51, 153)) << "panel at " << x << "," << y;
    for (auto [x, y] : {std::pair{18, 150}, {381, 150}, {200, 18}, {200, 282}})
        EXPECT_TRUE(Near(s.At(x, y), 0, 0, 0)) << "margin at " << x << "," << y;
    // The image anchored to the top-right corner: (322, 222)-(370, 270).
    EXPECT_TRUE(Near(s.At(346, 246), 255, 0, 0));
    EXPECT_TRUE(Near(s.At(323, 223), 255, 0, 0));
    EXPECT_TRUE(Near(s.At(372, 246), 51, 51, 153));
    // The raw image shows the view camera's green picture at the centre: (168, 118)-(232, 182).
    EXPECT_TRUE(Near(s.At(200, 150), 0, 255, 0));
    EXPECT_TRUE(Near(s.At(169, 119), 0, 255, 0));
    EXPECT_TRUE(Near(s.At(166, 150), 51, 51, 153));
    // The price is drawn inside its rectangle (40, 40)-(240, 80), and only there.
    int inside = 0, outside = 0;
    for (int y = 25; y < 100; ++y)
        for (int x = 25; x < 300; ++x) {
            bool in = x >= 40 && x < 240 && y >= 40 && y < 80;
            if (Whiteish(s.At(x, y))) ++(in ? inside : outside);
        }
    EXPECT_GT(inside, 60);
    EXPECT_EQ(outside, 0);
}

TEST(UiRender, DevOverlayLabelDrawsOverTheScreen) {
    Rig rig(RenderBackend::Gl);
    if (rig.render->IsNull()) GTEST_SKIP() << "no GL context here";
    Content::LoadScene(rig.tw.world(), "UiDemo");
    auto frameWithLabel = [&] {
        DevOverlay::Label({100, 170, 150, 30}, "Game paused");
        rig.tw.Step(1);
    };
    frameWithLabel();
    frameWithLabel();
    Px s;
    ASSERT_TRUE(Render::ReadScreen(s.px, s.w, s.h));
    int white = 0;
    for (int y = 170; y < 200; ++y)
        for (int x = 100; x < 250; ++x) white += Whiteish(s.At(x, y)) ? 1 : 0;
    EXPECT_GT(white, 20);
    EXPECT_TRUE(DevOverlay::Items().empty());  // dropped after the frame
}

TEST(UiRender, NullRendererBuildsTheSameLists) {
    Rig rig(RenderBackend::Null);
    Content::LoadScene(rig.tw.world(), "UiDemo");
    rig.tw.Step(2);
    const UiStats& st = rig.ui->stats();
    EXPECT_EQ(st.canvases, 1);
    // Panel, icon, raw image and one quad per visible glyph of "Price: 1 250 $" (11).
    EXPECT_EQ(st.quads, 3 + 11);
    bool uiDrawn = false;
    for (const DrawRecord& r : Render::Records()) uiDrawn = uiDrawn || (r.pass == "Overlay" && r.object == "Canvas");
    EXPECT_TRUE(uiDrawn);
    // The overlay only keeps its calls without a GL context.
    DevOverlay::Label({0, 0, 10, 10}, "x");
    EXPECT_EQ(DevOverlay::Items().size(), 1u);
    rig.tw.Step(1);
    EXPECT_TRUE(DevOverlay::Items().empty());
}

}  // namespace
