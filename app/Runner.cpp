/*
 * Turns the command line into an Options value and plays one whole game from it, handing back a
 * RunSummary. A bad option leaves a message in the error field, and Run reports trouble through
 * the failure field. Run checks its inputs first, then opens the saves and layers, and only then
 * creates the engine, loads the scenes and runs the frame loop. The summary is copied out while
 * the engine still exists, since the world goes with it.
 */
#include "app/Runner.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/core/App.h"
#include "platform/core/Content.h"
#include "platform/core/Engine.h"
#include "platform/core/FloatText.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/input/InputModule.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Render.h"
#include "platform/input/InputScript.h"
#include "platform/physics/Body.h"
#include "players/RQ_Control.h"
#include "players/RQ_InputControl.h"
#include "frame/RQ_SettingsValues.h"
#include "frame/RQ_mRandom.h"
#include "players/RQ_SplitScreen.h"

namespace quorvane {

namespace {
// Read by the loop in Run before each frame, so an interrupt lets the frame in progress finish and
// still leads on to the summary and the closing of the saves.
std::atomic<bool> g_interrupted{false};
void OnSignal(int) { g_interrupted = true; }
}  // namespace

std::string UsageText() {
    return "usage: quorvane [options]\n"
           "  --headless          run without a window or sound card and print a summary\n"
           "  --frames N          stop after N frames (headless default 600)\n"
           "  --dt S              frame time of a headless run in seconds (default 1/60)\n"
           "  --scene NAME        load content scene NAME on top of the main scene instead of\n"
           "                      the demo world\n"
           "  --seed N            fix the random numbers\n"
           "  --players N         start with N local players on a split screen (1..4)\n"
           "  --data-dir DIR      keep the saves in DIR\n"
           "  --input-script FILE play the timed input events of FILE\n"
           "  --screenshot F@N    write a PNG of the screen to F after frame N (repeat for more)\n"
           "  --render gl|null    draw with OpenGL (the default) or not at all: a headless run\n"
           "                      without screenshots runs at full speed with null\n"
           "  --dev               development run (developer switches and overlays)\n"
           "  --version           print the version\n"
           "  --help              print this text\n";
}

namespace {
// A whole number from 0 to 4294967295 (a seed is 32 bits; no sign, no wrap-around).
bool ParseSeed(const std::string& text, uint32_t& out) {
    std::string_view t = text;
    while (!t.empty() && std::isspace((unsigned char)t.front())) t.remove_prefix(1);
    while (!t.empty() && std::isspace((unsigned char)t.back())) t.remove_suffix(1);
    if (t.empty() || !std::isdigit((unsigned char)t.front())) return false;
    uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 10);
    // Reading into 64 bits shows a value past the range instead of wrapping it: 4294967296
    // converts and then fails the limit, a longer number may come back as an error code, and "12x"
    // stops short of the text's end.
    if (ec != std::errc() || ptr != t.data() + t.size() || v > 0xFFFFFFFFull) return false;
    out = uint32_t(v);
    return true;
}
}  // namespace

// Stops at the first error, so the message names the earliest mistake. A repeated option replaces
// its earlier value, except --scene, which is refused, and --screenshot, which collects.
Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    // Hands out the argument after the flag and moves the loop index on to it, so the loop does
    // not read the value as an option. The next argument is taken whatever it looks like: "--scene
    // --dev" names a scene "--dev".
    auto need = [&](size_t& i, const std::string& flag) -> const std::string* {
        if (i + 1 >= args.size()) {
            o.error = flag + " needs a value";
            return nullptr;
        }
        return &args[++i];
    };
    for (size_t i = 0; i < args.size() && o.error.empty(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--dev") o.dev = true;
        else if (a == "--frames") {
            if (auto v = need(i, a)) {
                int n;
                if (!eng::ParseInt(*v, n) || n < 0) o.error = "--frames needs a whole number >= 0";
                else o.frames = n;
            }
        } else if (a == "--dt") {
            if (auto v = need(i, a)) {
                float d;
                // Written as !(d > 0) rather than d <= 0 because comparisons with a NaN are false;
                // this form turns a NaN away too.
                if (!eng::ParseFloat(*v, d) || !(d > 0) || d > 1) o.error = "--dt needs seconds in (0, 1]";
                else o.dt = d;
            }
        } else if (a == "--scene") {
            if (auto v = need(i, a)) {
                if (!o.scene.empty()) o.error = "--scene given twice: one scene loads on top of the main scene";
                else if (v->empty()) o.error = "--scene needs a scene name";
                else o.scene = *v;
            }
        } else if (a == "--seed") {
            if (auto v = need(i, a)) {
                uint32_t n;
                if (!ParseSeed(*v, n)) o.error = "--seed needs a whole number from 0 to 4294967295";
                else o.seed = n;
            }
        } else if (a == "--players") {
            if (auto v = need(i, a)) {
                int n;
                if (!eng::ParseInt(*v, n) || n < 1 || n > 4) o.error = "--players needs a number from 1 to 4";
                else o.players = n;
            }
        } else if (a == "--screenshot") {
            if (auto v = need(i, a)) {
                size_t at = v->rfind('@');
                int n;
                if (at == std::string::npos || at == 0 || !eng::ParseInt(v->substr(at + 1), n) || n < 1)
                    o.error = "--screenshot needs FILE@FRAME with a frame number >= 1";
                else
                    o.screenshots.push_back({v->substr(0, at), n});
            }
        } else if (a == "--data-dir") {
            if (auto v = need(i, a)) {
                if (v->empty()) o.error = "--data-dir needs a folder";
                else o.dataDir = *v;
            }
        } else if (a == "--input-script") {
            if (auto v = need(i, a)) {
                if (v->empty()) o.error = "--input-script needs a file";
                else o.inputScript = *v;
            }
        } else if (a == "--render") {
            if (auto v = need(i, a)) {
                if (*v != "gl" && *v != "null") o.error = "--render needs gl or null";
                else o.render = *v;
            }
        } else {
            o.error = "unknown option " + a;
        }
    }
    if (!o.error.empty()) return o;
    // Done after the loop because --frames, --headless and --render may follow --screenshot. A
    // headless run without --frames ends at 600, so FILE@700 is refused, while a run until quit
    // has last == -1 and skips the limit.
    const int last = o.FrameCount();
    for (const Options::Screenshot& shot : o.screenshots) {
        if (o.render == "null") {
            o.error = "--screenshot needs the GL renderer, not --render null";
            break;
        }
        if (last >= 0 && shot.frame > last) {
            o.error = "--screenshot " + shot.path + "@" + std::to_string(shot.frame) + " is past the last frame (" +
                      std::to_string(last) + (o.frames >= 0 ? ", --frames" : ", the headless default") + ")";
            break;
        }
    }
    return o;
}

namespace {
float Centi(float v) { return std::round(v * 100) / 100 + 0.0f; }  // no "-0"
}  // namespace

std::string RunSummary::Text() const {
    std::ostringstream s;
    s << "frames " << frames << "\n"
      << "game seconds " << eng::FormatFloat(float(gameSeconds)) << "\n"
      << "fixed steps " << fixedSteps << "\n"
      << "objects " << objects << "\n"
      << "scene " << (scene.empty() ? "Main" : "Main + " + scene) << "\n"
      << "errors " << errors << "\n"
      << "input events " << inputEvents << "\n";
    if (player.present) {
        s << "player 1 position " << eng::FormatFloats({Centi(player.x), Centi(player.y), Centi(player.z)}) << "\n"
          << "player 1 speed " << eng::FormatFloat(std::round(player.kmh * 10) / 10) << " km/h\n"
          << "player 1 drives " << player.drives << (player.inCar ? " (car)" : "") << "\n";
    } else {
        s << "player 1 drives nothing\n";
    }
    s
      << "pose hash " << std::hex << poseHash << std::dec << "\n";
    return s.str();
}

namespace {
// Folds one value into the running hash. h itself is shifted into the sum, so the result depends
// on the order of the values as well as on the values.
uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}
// Walks depth first from the root objects, parent before children, so the order of the objects
// counts too. Inactive objects and their children are included, with the active flag mixed in.
uint64_t HashWorld(const eng::World& w) {
    uint64_t h = 1469598103934665603ull;
    std::function<void(const eng::SceneObject*)> visit = [&](const eng::SceneObject* o) {
        for (char c : o->name) h = Mix(h, uint64_t(uint8_t(c)));
        eng::Vec3 p = o->transform()->position();
        eng::Quat q = o->transform()->rotation();
        for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) {
            // The raw bits are hashed, not a rounded value, so even a tiny drift in a pose counts;
            // 0 and -0 are different here.
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            h = Mix(h, bits);
        }
        h = Mix(h, o->activeSelf() ? 1 : 0);
        for (eng::Transform* c : o->transform()->children()) visit(c->object());
    };
    for (eng::SceneObject* r : w.RootObjects()) visit(r);
    return h;
}
}  // namespace

namespace {
// --players: the scene root starts split screen with one player before the first frame; the
// requested count is then set through the split screen, which lays the panes out again.
void ApplyPlayerCount(const Options& options) {
    if (options.players <= 0) return;
    if (RQ_SplitScreen* split = RQ_SplitScreen::me.get()) split->SetCount(options.players);
    else eng::Log::Warning("--players: the main scene has no split screen");
}
}  // namespace

namespace {
std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : ", ") + x;
    return s;
}

// What stops a run before its first frame: the scene, the input script, the save folder and the
// screenshot folders; empty when all can be used.
std::string CheckInputs(const Options& o, const std::string& scene, const std::string& dataDir,
                        eng::InputScript& script) {
    namespace fs = std::filesystem;
    if (scene.empty()) return "the main scene names no demo world (attribute \"world\") and no --scene was given";
    if (!eng::Content::SceneExists(scene))
        return "scene \"" + scene + "\" is not in the content (scenes: " + Joined(eng::Content::SceneNames()) + ")";
    std::string err;
    // Loading fills the caller's script, which Run later moves into the input module. It comes
    // before the save folder is created, so a bad scene or script leaves no new folder behind.
    if (!o.inputScript.empty() && !script.Load(o.inputScript, &err)) return "input script: " + err;
    std::error_code ec;
    // An existing folder is no error here. The error_code overloads report file system errors
    // through ec instead of throwing.
    fs::create_directories(dataDir, ec);
    if (ec || !fs::is_directory(dataDir, ec))
        return "cannot use the save folder " + dataDir + ": " + (ec ? ec.message() : "not a folder");
    for (const Options::Screenshot& shot : o.screenshots) {
        // A bare file name has an empty parent path, which stands for the current folder: "a.png"
        // checks ".", "out/a.png" checks "out". Unlike the save folder, it is not created.
        const fs::path folder = fs::path(shot.path).parent_path().empty() ? fs::path(".") : fs::path(shot.path).parent_path();
        if (!fs::is_directory(folder, ec)) return "cannot write the screenshot " + shot.path + ": no folder " + folder.string();
        if (access(folder.c_str(), W_OK) != 0)
            return "cannot write the screenshot " + shot.path + ": the folder " + folder.string() + " is not writable";
    }
    return {};
}

// Has to run while the engine is alive, as it follows references into the world; the result holds
// plain copies. Without a first user, or with one that controls nothing, present stays false.
PlayerSummary PlayerOne() {
    PlayerSummary p;
    RQ_InputControl* in = RQ_InputControl::GetFirstUser();
    RQ_Control* c = in ? in->current.get() : nullptr;
    if (!c) return p;
    p.present = true;
    const eng::Vec3 pos = c->transform()->position();
    p.x = pos.x;
    p.y = pos.y;
    p.z = pos.z;
    const eng::Body* b = c->body.get();
    // Without a physics body the speed comes from the control's own body_linear. The factor turns
    // metres per second into km/h: 25 becomes 90.
    p.kmh = (b ? b->velocity().Magnitude() : c->body_linear.Magnitude()) * 3.6f;
    p.drives = c->object()->name;
    p.inCar = c->ToCar() != nullptr;
    return p;
}
}  // namespace

RunSummary Run(const Options& options) {
    namespace fs = std::filesystem;
    RunSummary sum;
    int errorsBefore = eng::Log::ErrorCount();
    eng::App::SetHeadless(options.headless);
    eng::App::SetDevelopmentBuild(options.dev
#ifndef NDEBUG
                                  || true
#endif
    );
    // Tests whether a seed was given, not its value, so --seed 0 also seeds both generators.
    if (options.seed) {
        // Both generators start afresh: a second run in the same process plays the same game.
        eng::Random::SetRunSeed(*options.seed);
        RQ_mRandom::Seed(*options.seed);
    }

    const std::string dataDir = options.dataDir.empty() ? eng::Prefs::DefaultDirectory() : options.dataDir;
    sum.scene = options.scene.empty() ? eng::Content::WorldOf("Main") : options.scene;
    eng::InputScript script;
    sum.failure = CheckInputs(options, sum.scene, dataDir, script);
    if (!sum.failure.empty()) return sum;

    eng::App::SetDataDir(dataDir);
    eng::Prefs::Open(eng::Prefs::FileIn(dataDir));
    eng::Layers::Load(eng::App::ContentDir() + "/layers.xml");
    RQ_SettingsValues::Discard();  // each run builds its settings from the save

    eng::EngineConfig cfg;
    cfg.headless = options.headless;
    cfg.development = eng::App::IsDevelopmentBuild();
    cfg.manualClock = options.headless;
    cfg.render = options.render;
    // Taken from the file clock because it is compared with the screenshots' modification times at
    // the end; steady_clock time points cannot be compared with those.
    const auto started = fs::file_time_type::clock::now();
    const int frames = options.FrameCount();
    {
        // The engine lives only inside this block. Whatever the summary needs from the world is
        // read before the closing brace, and the saves stay open until the engine is gone.
        eng::Engine engine(cfg);
        engine.CreateRegisteredModules();
        eng::InputModule* input = engine.FindModule<eng::InputModule>();
        if (!options.inputScript.empty() && input) input->SetScript(std::move(script));
        for (const Options::Screenshot& shot : options.screenshots) eng::Render::RequestScreenshot(shot.path, shot.frame);
        eng::World& w = engine.world();
        eng::Content::LoadScene(w, "Main", 0);
        eng::Content::LoadScene(w, sum.scene, 1);

        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        auto start = std::chrono::steady_clock::now();
        auto last = start;
        // A negative frame count runs until quit; 0 skips the loop, so no frame runs and
        // ApplyPlayerCount is not reached.
        for (int64_t f = 0; frames < 0 || f < frames; ++f) {
            if (g_interrupted || engine.QuitRequested()) break;
            float dt = options.dt;
            if (!options.headless) {
                // Real time: pace to the frame time and measure what really passed.
                auto target = last + std::chrono::duration<double>(options.dt);
                // If the last frame overran, the target is already past and the sleep returns at
                // once. dt is then the time that really went by: at 1/60 s a 30 ms frame gives
                // about 0.03. last moves to now, not to the target, so lost time is not made up by
                // shorter waits.
                std::this_thread::sleep_until(target);
                auto now = std::chrono::steady_clock::now();
                dt = float(std::chrono::duration<double>(now - last).count());
                last = now;
            }
            engine.Frame(dt);
            ++sum.frames;
            if (f == 0) ApplyPlayerCount(options);
        }
        sum.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        sum.gameSeconds = eng::Time::GameD();
        sum.fixedSteps = engine.TotalSteps();
        sum.objects = w.ObjectCount();
        sum.poseHash = HashWorld(w);
        sum.inputEvents = input ? input->ScriptEventsPlayed() : 0;
        sum.player = PlayerOne();
    }
    eng::Prefs::Close();
    sum.errors = eng::Log::ErrorCount() - errorsBefore;
    // Every picture asked for was taken in this run, or the run says which was not.
    for (const Options::Screenshot& shot : options.screenshots) {
        std::error_code ec;
        // The time check refuses a picture left over from an earlier run under the same name.
        // exists comes first so that a missing file is not asked for its time.
        const bool written = fs::exists(shot.path, ec) && fs::last_write_time(shot.path, ec) >= started && !ec;
        if (written || !sum.failure.empty()) continue;
        sum.failure = "screenshot " + shot.path + " was not written";
        // Tells an early end from a failed write: a run that quit after frame 12 did not reach a
        // picture asked for at frame 30.
        if (sum.frames < shot.frame) sum.failure += ": the run ended after frame " + std::to_string(sum.frames);
    }
    return sum;
}

}  // namespace quorvane
