#pragma once
// The input facility in the engine loop. Each frame, before anything else runs, it starts a new
// frame of the input state, reads every pending SDL event into it (the single place that polls SDL
// events: other facilities listen for the events they want, such as window events), then plays the
// events an input script has for this frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/input/InputScript.h"

namespace eng {

class SdlInput;

class InputModule : public EngineModule {
public:
    explicit InputModule(const EngineConfig& config);
    ~InputModule() override;

    // Starts the frame's input state and reads the events into it (the input phase).
    void PollInput();

    // True when SDL's event, joystick and controller parts are running.
    bool DevicesReady() const;

    // Listeners get every SDL event (an SDL_Event*) before the input state takes it. They may be
    // added before the module exists; the id removes one.
    using SdlEventListener = std::function<void(const void* sdlEvent)>;
    static int AddSdlEventListener(SdlEventListener fn);
    static void RemoveSdlEventListener(int id);

    // The input script for this run; its frame 0 is the next frame polled.
    bool LoadScript(const std::string& path, std::string* error = nullptr);
    void SetScript(InputScript script);
    // Script events applied so far.
    int64_t ScriptEventsPlayed() const { return script_ ? script_->Played() : 0; }

private:
    std::unique_ptr<SdlInput> sdl_;
    std::unique_ptr<InputScript> script_;
    int scriptFrame_ = 0;
};

}  // namespace eng
