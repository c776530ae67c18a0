/*
 * Drives input once per frame: it clears the per-frame part of the shared state, reads the devices
 * into it, replays the script on top and then applies the cursor. The shared state is reset when
 * the module is built and when it goes.
 */
#include "platform/input/InputModule.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/InputState.h"
#include "platform/input/backend/SdlInput.h"

namespace eng {

InputModule::InputModule(const EngineConfig&) : sdl_(std::make_unique<SdlInput>()) {
    InputState::Global().Reset();
    sdl_->Init();
    On(FramePhase::Input, [this] { PollInput(); });
}

InputModule::~InputModule() {
    sdl_.reset();
    InputState::Global().Reset();
}

bool InputModule::DevicesReady() const { return sdl_->Ready(); }

int InputModule::AddSdlEventListener(SdlEventListener fn) { return SdlInput::AddListener(std::move(fn)); }
void InputModule::RemoveSdlEventListener(int id) { SdlInput::RemoveListener(id); }

// Parses into a local script first, so a file that fails leaves the running script and its frame
// count untouched.
bool InputModule::LoadScript(const std::string& path, std::string* error) {
    InputScript s;
    std::string err;
    if (!s.Load(path, &err)) {
        Log::Error("Input script: " + err);
        if (error) *error = err;
        return false;
    }
    SetScript(std::move(s));
    return true;
}

void InputModule::SetScript(InputScript script) {
    script_ = std::make_unique<InputScript>(std::move(script));
    scriptFrame_ = 0;
}

void InputModule::PollInput() {
    InputState& s = InputState::Global();
    // Must come first: it wipes the edges and motion that the steps below record.
    s.NewFrame();
    sdl_->Pump(s);
    if (script_) script_->Play(scriptFrame_++, s, Time::RealD());
    sdl_->ApplyCursor(s);
}

QV_ENGINE_MODULE(InputModule, [](const EngineConfig& c) { return std::make_unique<InputModule>(c); });

}  // namespace eng
