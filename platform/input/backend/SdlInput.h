#pragma once
#ifndef QV_BACKEND_ACCESS
#error "A backend header of the platform layer: include the facility's header instead"
#endif
// SDL2 side of the input facility: starts SDL's event, joystick and controller parts (headless
// too), turns SDL events into input-state events and applies the cursor wishes to the window.
#include <functional>
#include <map>
#include <vector>

#include "platform/input/InputState.h"

namespace eng {

class SdlInput {
public:
    SdlInput() = default;
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    bool Init();
    bool Ready() const { return ready_; }
    // Reads every pending event into s (listeners see each event first).
    void Pump(InputState& s);
    void ApplyCursor(const InputState& s);

    // SDL2 key code to the engine's code; 0 when the key has no code.
    static int MapKey(int sdlKey);
    // SDL mouse button (1 left, 2 middle, 3 right, 4/5 extra) to 0..6; -1 beyond.
    static int MapMouseButton(int sdlButton);

    static int AddListener(std::function<void(const void*)> fn);
    static void RemoveListener(int id);

private:
    struct OpenPad {
        void* joystick = nullptr;  // SDL_Joystick*
        int slot = -1;
        int axes = 0;
    };
    void Handle(const void* event, InputState& s);
    void ClosePads();

    bool ready_ = false;
    std::map<int, OpenPad> pads_;            // by SDL instance id
    std::map<long long, int> fingers_;       // SDL finger id -> engine finger id
    bool appliedVisible_ = true;
    bool appliedLocked_ = false;
};

}  // namespace eng
