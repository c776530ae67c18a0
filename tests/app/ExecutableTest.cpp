// The quorvane executable as a player or a script starts it: what a bad command line or a run
// that cannot be done says, and its exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/render/Image.h"
#include "platform/render/Texture.h"
#include "support/TempDir.h"

namespace {

struct Result {
    int status = -1;
    std::string output;  // stdout and stderr
};

std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// env: "NAME=value" settings for the program's environment.
Result RunGame(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::string cmd = "env";
    for (const std::string& e : env) cmd += " " + Quoted(e);
    cmd += " " + Quoted(QV_EXECUTABLE);
    for (const std::string& a : args) cmd += " " + Quoted(a);
    cmd += " 2>&1";
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class Executable : public ::testing::Test {
protected:
    eng::test::TempDir dir{"quorvane-exe-test"};
    std::string Path(const std::string& name) const { return (dir.path() / name).string(); }
};

// Everything a run cannot do is said, and the run fails: a bad command line with status 2 and the
// usage, a scene, script, save folder or screenshot folder that cannot be used with status 1.
TEST_F(Executable, BadInputFailsWithAMessage) {
    std::ofstream(Path("bad-script.txt")) << "10 key down F1\n20 key sideways W\n";
    std::filesystem::create_directories(Path("a-folder"));
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const std::string data = Path("data");
    const Case cases[] = {
        {{"--scene", "missing"}, 1, "quorvane: scene \"missing\" is not in the content (scenes: "},
        {{"--scene", "../../etc/passwd"}, 1, "scene \"../../etc/passwd\" is not in the content"},
        {{"--input-script", Path("none.txt")}, 1, "quorvane: input script: cannot read "},
        {{"--input-script", Path("bad-script.txt")}, 1, "bad-script.txt: line 2"},
        {{"--input-script", Path("a-folder")}, 1, "input script: cannot read "},
        {{"--screenshot", "/dev/null/shot.png@1", "--render", "gl"}, 1, "cannot write the screenshot /dev/null/shot.png"},
        {{"--screenshot", Path("no/such/folder/shot.png") + "@1"}, 1, "cannot write the screenshot"},
        {{"--data-dir", "/dev/null"}, 1, "quorvane: cannot use the save folder /dev/null"},
        {{"--data-dir", ""}, 2, "quorvane: --data-dir needs a folder"},
        {{"--input-script", ""}, 2, "--input-script needs a file"},
        {{"--seed", "-1"}, 2, "--seed needs a whole number from 0 to 4294967295"},
        {{"--seed", "4294967296"}, 2, "--seed needs a whole number from 0 to 4294967295"},
        {{"--scene", "TestTrack", "--scene", "UiDemo"}, 2, "--scene given twice"},
        {{"--screenshot", Path("late.png") + "@20"}, 2, "is past the last frame (10, --frames)"},
        {{"--render", "vulkan"}, 2, "--render needs gl or null"},
        {{"--render", "null", "--screenshot", Path("x.png") + "@1"}, 2, "--screenshot needs the GL renderer"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--frames", "10"};
        auto has = [&](const char* flag) { return std::find(c.args.begin(), c.args.end(), flag) != c.args.end(); };
        if (!has("--data-dir"))
            args.insert(args.end(), {"--data-dir", data});
        if (!has("--render") && !has("--screenshot")) args.insert(args.end(), {"--render", "null"});
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = RunGame(args);
        EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("frames 10"), std::string::npos) << "no frames run: " << r.output;
    }
}

// The values at the ends of the ranges are taken, and a headless run sums up where player 1 is.
TEST_F(Executable, AGoodRunExitsZeroWithItsSummary) {
    const Result r = RunGame({"--headless", "--frames", "5", "--render", "null", "--seed", "4294967295", "--data-dir",
                              Path("data")});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("frames 5\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("player 1 "), std::string::npos) << r.output;
}

// The first run: no options at all (the save folder comes from the environment, and the null
// renderer keeps the test quick) plays the demo world with player 1 on foot beside a car.
TEST_F(Executable, ThePlainHeadlessRunPlaysTheDemoWorldWithPlayerOneOnFoot) {
    const Result r = RunGame({"--headless"}, {"XDG_DATA_HOME=" + Path("xdg"), "QV_RENDER=null"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("frames 600\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("scene Main + "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("player 1 position "), std::string::npos) << r.output;
    // One of the people of the city's pool ("Person", "PersonBlond", "PersonGrey").
    EXPECT_NE(r.output.find(" km/h\nplayer 1 drives Person"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("errors 0\n"), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::exists(Path("xdg") + "/quorvane/prefs.sqlite3"));
}

// Every --screenshot takes its picture.
TEST_F(Executable, EachScreenshotIsTaken) {
    const Result r = RunGame({"--headless", "--frames", "3", "--scene", "UiDemo", "--data-dir", Path("data"),
                              "--screenshot", Path("one.png") + "@1", "--screenshot", Path("three.png") + "@3"});
    EXPECT_EQ(r.status, 0) << r.output;
    for (const char* f : {"one.png", "three.png"}) {
        EXPECT_TRUE(std::filesystem::exists(Path(f))) << f << "\n" << r.output;
        if (std::filesystem::exists(Path(f))) {
            EXPECT_GT(std::filesystem::file_size(Path(f)), 100u) << f;
        }
    }
}

// Where the darkest pixels of a picture lie (the car's body and tyres; the ground and the sky are
// lighter): their share of the picture and their centre, 0..1 from the left and from the top.
struct Dark {
    float share = 0, x = 0, y = 0;
};
Dark DarkPixels(const std::string& png) {
    Dark d;
    int w = 0, h = 0;
    std::vector<eng::Color32> px;
    if (!eng::Image::LoadPng(png, w, h, px)) return d;
    double sx = 0, sy = 0;
    int n = 0;
    for (int row = 0; row < h; ++row)  // rows run bottom to top in memory
        for (int col = 0; col < w; ++col) {
            const eng::Color32 c = px[size_t(row) * w + col];
            if (0.3f * c.r + 0.59f * c.g + 0.11f * c.b >= 24) continue;
            ++n;
            sx += col;
            sy += h - 1 - row;
        }
    if (n == 0) return d;
    d.share = float(n) / float(w * h);
    d.x = float(sx / n) / float(w);
    d.y = float(sy / n) / float(h);
    return d;
}

// The documented scripted drive: the camera rig follows the car from the hand-over on, so the car
// stays near the middle of the picture while it drives away down the track and turns. The rig
// glides onto the car after the hand-over (frame 10): the car is at about 0.68 of the width at
// frames 20-25 and back to the middle by frame 80, so the first picture is taken late in the glide.
TEST_F(Executable, TheCameraKeepsTheCarInThePictureDuringTheScriptedLap) {
    const int frames[] = {45, 100, 170, 240};
    std::vector<std::string> args = {"--headless", "--scene", "TestTrack", "--dev", "--frames", "240", "--data-dir",
                                     Path("data"), "--input-script",
                                     std::string(QV_SOURCE_DIR) + "/content/scripts/TestTrackLap.txt"};
    for (int f : frames) args.insert(args.end(), {"--screenshot", Path("lap" + std::to_string(f) + ".png") + "@" + std::to_string(f)});
    const Result r = RunGame(args);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("player 1 drives Saloon (car)"), std::string::npos) << r.output;
    for (int f : frames) {
        const Dark d = DarkPixels(Path("lap" + std::to_string(f) + ".png"));
        EXPECT_GT(d.share, 0.02f) << "frame " << f << ": the car fills a good part of the picture";
        EXPECT_NEAR(d.x, 0.5f, 0.15f) << "frame " << f;
        EXPECT_NEAR(d.y, 0.55f, 0.2f) << "frame " << f;
    }
}

// The plain run starts on the city's streets: from player 1's start marker the picture shows the
// road below (asphalt: dark, without colour) and the buildings above the horizon (neither sky nor
// black, some of them in warm brick and sandstone tints).
TEST_F(Executable, ThePlainRunStartsOnTheCityStreetsBetweenItsBuildings) {
    const Result r = RunGame({"--headless", "--frames", "40", "--data-dir", Path("data"), "--screenshot",
                              Path("start.png") + "@40"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("scene Main + City\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("player 1 position 1."), std::string::npos) << "on the start marker\n" << r.output;
    int w = 0, h = 0;
    std::vector<eng::Color32> px;
    ASSERT_TRUE(eng::Image::LoadPng(Path("start.png"), w, h, px));
    auto at = [&](int col, int rowFromTop) { return px[size_t(h - 1 - rowFromTop) * size_t(w) + size_t(col)]; };
    auto grey = [](eng::Color32 c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 28; };
    auto lum = [](eng::Color32 c) { return (c.r + c.g + c.b) / 3; };
    int road = 0, lower = 0;
    for (int y = 2 * h / 3; y < h; ++y)
        for (int x = 0; x < w; ++x, ++lower) {
            const eng::Color32 c = at(x, y);
            road += grey(c) && lum(c) >= 25 && lum(c) <= 125;
        }
    EXPECT_GT(float(road) / float(lower), 0.5f) << "the lower third is mostly road";
    // The sky as the picture draws it: the top of the street's gap, straight ahead.
    const eng::Color32 sky = at(w / 2, 2);
    int building = 0, warm = 0, upper = 0;
    for (int y = 0; y < h * 2 / 5; ++y)
        for (int x = 0; x < w; ++x, ++upper) {
            const eng::Color32 c = at(x, y);
            const int fromSky = std::abs(c.r - sky.r) + std::abs(c.g - sky.g) + std::abs(c.b - sky.b);
            if (fromSky < 45 || lum(c) < 20) continue;
            ++building;
            warm += c.r > c.b + 12;
        }
    EXPECT_GT(float(building) / float(upper), 0.3f) << "buildings stand above the horizon";
    EXPECT_GT(float(warm) / float(upper), 0.05f) << "some of them brick or sandstone";
}

}  // namespace
