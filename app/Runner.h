#pragma once
// The executable's options and one whole run of the game: set up the facilities, load the main
// scene (and an additive one), run frames, and sum up what happened.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool dev = false;
    int frames = -1;  // -1: until quit (headless default 600)
    float dt = 1.0f / 60.0f;
    std::string scene;
    std::optional<uint32_t> seed;
    std::string dataDir;
    int players = 0;  // --players N (1..4): local players at start; 0 keeps the game's own start
    std::string screenshot;   // --screenshot FILE@FRAME: a PNG of the screen after that frame
    int screenshotFrame = 0;
    std::string inputScript;  // --input-script FILE: timed input events (platform/input/InputScript.h)
    std::string error;  // set when the command line is bad
};

Options ParseOptions(const std::vector<std::string>& args);
std::string UsageText();

struct RunSummary {
    int64_t frames = 0;
    double gameSeconds = 0;
    double realSeconds = 0;
    int64_t fixedSteps = 0;
    size_t objects = 0;
    int errors = 0;
    int64_t inputEvents = 0;  // input-script events played
    std::string scene;
    // A hash of every object's name and world pose: equal runs give equal hashes.
    uint64_t poseHash = 0;
    std::string Text() const;
};

// Runs the game as the options say; headless runs use a manual clock and a fixed frame time.
RunSummary Run(const Options& options);

}  // namespace quorvane
