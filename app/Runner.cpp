#include "app/Runner.h"

#include <atomic>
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
#include "players/RQ_SplitScreen.h"

namespace quorvane {

namespace {
std::atomic<bool> g_interrupted{false};
void OnSignal(int) { g_interrupted = true; }
}  // namespace

std::string UsageText() {
    return "usage: quorvane [options]\n"
           "  --headless          run without a window or sound card and print a summary\n"
           "  --frames N          stop after N frames (headless default 600)\n"
           "  --dt S              frame time of a headless run in seconds (default 1/60)\n"
           "  --scene NAME        load content scene NAME on top of the main scene\n"
           "  --seed N            fix the random numbers\n"
           "  --players N         start with N local players on a split screen (1..4)\n"
           "  --data-dir DIR      keep the saves in DIR\n"
           "  --input-script FILE play the timed input events of FILE\n"
           "  --screenshot F@N    write a PNG of the screen to F after frame N\n"
           "  --dev               development run (developer switches and overlays)\n"
           "  --version           print the version\n"
           "  --help              print this text\n";
}

Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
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
                if (!eng::ParseFloat(*v, d) || !(d > 0) || d > 1) o.error = "--dt needs seconds in (0, 1]";
                else o.dt = d;
            }
        } else if (a == "--scene") {
            if (auto v = need(i, a)) o.scene = *v;
        } else if (a == "--seed") {
            if (auto v = need(i, a)) {
                int n;
                if (!eng::ParseInt(*v, n)) o.error = "--seed needs a whole number";
                else o.seed = uint32_t(n);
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
                else {
                    o.screenshot = v->substr(0, at);
                    o.screenshotFrame = n;
                }
            }
        } else if (a == "--data-dir") {
            if (auto v = need(i, a)) o.dataDir = *v;
        } else if (a == "--input-script") {
            if (auto v = need(i, a)) o.inputScript = *v;
        } else {
            o.error = "unknown option " + a;
        }
    }
    return o;
}

std::string RunSummary::Text() const {
    std::ostringstream s;
    s << "frames " << frames << "\n"
      << "game seconds " << eng::FormatFloat(float(gameSeconds)) << "\n"
      << "fixed steps " << fixedSteps << "\n"
      << "objects " << objects << "\n"
      << "scene " << (scene.empty() ? "Main" : "Main + " + scene) << "\n"
      << "errors " << errors << "\n"
      << "input events " << inputEvents << "\n"
      << "pose hash " << std::hex << poseHash << std::dec << "\n";
    return s.str();
}

namespace {
uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}
uint64_t HashWorld(const eng::World& w) {
    uint64_t h = 1469598103934665603ull;
    std::function<void(const eng::SceneObject*)> visit = [&](const eng::SceneObject* o) {
        for (char c : o->name) h = Mix(h, uint64_t(uint8_t(c)));
        eng::Vec3 p = o->transform()->position();
        eng::Quat q = o->transform()->rotation();
        for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) {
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

RunSummary Run(const Options& options) {
    RunSummary sum;
    int errorsBefore = eng::Log::ErrorCount();
    eng::App::SetHeadless(options.headless);
    eng::App::SetDevelopmentBuild(options.dev
#ifndef NDEBUG
                                  || true
#endif
    );
    if (options.seed) eng::Random::SetRunSeed(*options.seed);

    std::string dataDir = options.dataDir.empty() ? eng::Prefs::DefaultDirectory() : options.dataDir;
    eng::App::SetDataDir(dataDir);
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) eng::Log::Error("Cannot create the save folder " + dataDir + ": " + ec.message());
    eng::Prefs::Open(eng::Prefs::FileIn(dataDir));

    eng::Layers::Load(eng::App::ContentDir() + "/layers.xml");

    eng::EngineConfig cfg;
    cfg.headless = options.headless;
    cfg.development = eng::App::IsDevelopmentBuild();
    cfg.manualClock = options.headless;
    {
        eng::Engine engine(cfg);
        engine.CreateRegisteredModules();
        eng::InputModule* input = engine.FindModule<eng::InputModule>();
        if (!options.inputScript.empty() && input) input->LoadScript(options.inputScript);
        if (!options.screenshot.empty()) eng::Render::RequestScreenshot(options.screenshot, options.screenshotFrame);
        eng::World& w = engine.world();
        eng::Content::LoadScene(w, "Main", 0);
        if (!options.scene.empty()) {
            sum.scene = options.scene;
            eng::Content::LoadScene(w, options.scene, 1);
        }

        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        int frames = options.frames >= 0 ? options.frames : (options.headless ? 600 : -1);
        auto start = std::chrono::steady_clock::now();
        auto last = start;
        for (int64_t f = 0; frames < 0 || f < frames; ++f) {
            if (g_interrupted || engine.QuitRequested()) break;
            float dt = options.dt;
            if (!options.headless) {
                // Real time: pace to the frame time and measure what really passed.
                auto target = last + std::chrono::duration<double>(options.dt);
                std::this_thread::sleep_until(target);
                auto now = std::chrono::steady_clock::now();
                dt = float(std::chrono::duration<double>(now - last).count());
                last = now;
            }
            try {
                engine.Frame(dt);
            } catch (...) {
                // A frame that fails is logged; the run goes on with the next one.
                eng::Log::Error("Frame " + std::to_string(f) + " failed: " + eng::Log::CurrentExceptionText());
            }
            ++sum.frames;
            if (f == 0) ApplyPlayerCount(options);
        }
        sum.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        sum.gameSeconds = eng::Time::GameD();
        sum.fixedSteps = engine.TotalSteps();
        sum.objects = w.ObjectCount();
        sum.poseHash = HashWorld(w);
        sum.inputEvents = input ? input->ScriptEventsPlayed() : 0;
    }
    eng::Prefs::Close();
    sum.errors = eng::Log::ErrorCount() - errorsBefore;
    return sum;
}

}  // namespace quorvane
