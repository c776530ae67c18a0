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
    struct Screenshot {
        std::string path;
        int frame = 0;
    };
    std::vector<Screenshot> screenshots;  // --screenshot FILE@FRAME (repeatable): a PNG after that frame
    std::string inputScript;  // --input-script FILE: timed input events (platform/input/InputScript.h)
    std::string render;       // --render gl|null; empty: GL (or QV_RENDER=null)
    std::string error;  // set when the command line is bad

    // The frames the run lasts: --frames, else 600 headless, else -1 (until quit).
    int FrameCount() const { return frames >= 0 ? frames : (headless ? 600 : -1); }
};

Options ParseOptions(const std::vector<std::string>& args);
std::string UsageText();

// What player 1 drives at the end of a run (nothing when no player has an actor).
struct PlayerSummary {
    bool present = false;
    float x = 0, y = 0, z = 0;
    float kmh = 0;        // speed over the ground
    std::string drives;   // the actor's object name
    bool inCar = false;
};

struct RunSummary {
    int64_t frames = 0;
    double gameSeconds = 0;
    double realSeconds = 0;
    int64_t fixedSteps = 0;
    size_t objects = 0;
    int errors = 0;
    int64_t inputEvents = 0;  // input-script events played
    std::string scene;
    PlayerSummary player;
    // A hash of every object's name and world pose: equal runs give equal hashes.
    uint64_t poseHash = 0;
    // Why the run failed (a scene, script, save folder or screenshot that could not be used);
    // empty when it did what was asked. The executable exits non-zero with it.
    std::string failure;
    std::string Text() const;
};

// Runs the game as the options say; headless runs use a manual clock and a fixed frame time. A
// scene, input script or save folder that cannot be used fails the run before its first frame.
RunSummary Run(const Options& options);

}  // namespace quorvane
