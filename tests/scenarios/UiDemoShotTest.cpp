// The executable's own screenshot of the UI demo scene: its overlay canvas lies over the split-
// screen panes from the very first frame, with one player and with two.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Runner.h"
#include "platform/render/Image.h"
#include "platform/render/Texture.h"
#include "support/TempDir.h"

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<eng::Color32> px;
    eng::Color32 At(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }  // y from the bottom
};

bool Near(eng::Color32 c, int r, int g, int b, int tol = 6) {
    return std::abs(c.r - r) <= tol && std::abs(c.g - g) <= tol && std::abs(c.b - b) <= tol;
}

TEST(UiDemoShot, TheOverlayCanvasDrawsOverThePanesAtFrameOne) {
    for (int players : {1, 2}) {
        SCOPED_TRACE(std::to_string(players) + " player(s)");
        const eng::test::TempDir dir("quorvane-uidemo-shot");
        const std::string file = (dir.path() / "uidemo.png").string();
        quorvane::Options o = quorvane::ParseOptions({"--headless", "--frames", "1", "--scene", "UiDemo", "--players",
                                                      std::to_string(players), "--data-dir", dir.str(),
                                                      "--screenshot", file + "@1"});
        ASSERT_TRUE(o.error.empty()) << o.error;
        quorvane::RunSummary run = quorvane::Run(o);
        EXPECT_EQ(run.errors, 0);
        if (!std::filesystem::exists(file)) GTEST_SKIP() << "no GL renderer here";
        Picture p;
        std::string err;
        ASSERT_TRUE(eng::Image::LoadPng(file, p.w, p.h, p.px, &err)) << err;
        ASSERT_GE(p.w, 400);
        ASSERT_GE(p.h, 300);

        // The stretched panel leaves a 20-pixel margin where the panes' picture shows.
        for (auto [x, y] : {std::pair{p.w / 2, p.h / 4}, {p.w / 4, p.h / 2}, {p.w - 25, 25}})
            EXPECT_TRUE(Near(p.At(x, y), 51, 51, 153)) << "panel at " << x << "," << y;
        eng::Color32 margin = p.At(10, p.h / 2);
        EXPECT_FALSE(Near(margin, 51, 51, 153)) << "the pane shows beside the panel";
        // The red icon in the top-right corner, the view camera's green picture at the centre.
        EXPECT_TRUE(Near(p.At(p.w - 54, p.h - 54), 255, 0, 0));
        EXPECT_TRUE(Near(p.At(p.w / 2, p.h / 2), 0, 255, 0));
        // The white price text in its rectangle at the bottom-left.
        int white = 0;
        for (int y = 40; y < 80; ++y)
            for (int x = 40; x < 240; ++x) {
                eng::Color32 c = p.At(x, y);
                white += c.r > 150 && c.g > 150 && c.b > 150 ? 1 : 0;
            }
        EXPECT_GT(white, 60);
    }
}

}  // namespace
