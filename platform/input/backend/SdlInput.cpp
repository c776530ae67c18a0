/*
 * Turns SDL events into calls on an InputState and carries the cursor wishes back to SDL. Init
 * starts the SDL parts and sets ready_, without which Pump and ApplyCursor do nothing. Pump drains
 * the event queue, showing each event to the listeners before Handle translates it. Two maps hold
 * state between events: one ties SDL joystick instance ids to pad positions, the other ties SDL
 * finger ids to small engine numbers. The listener list is shared by the whole process rather than
 * owned by one SdlInput.
 */
#include "platform/input/backend/SdlInput.h"

#include <SDL.h>

#include <set>

#include "platform/core/App.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace eng {

namespace {
// The same mask starts and quits the subsystems, so SDL's reference counts balance. Video is not
// in it, which is why the cursor code asks SDL_WasInit first.
constexpr Uint32 kSubsystems = SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;

struct Listener {
    int id;
    std::function<void(const void*)> fn;
};
std::vector<Listener>& Listeners() {
    static std::vector<Listener> l;
    return l;
}
// Ids only count up and are not reused, so an old id cannot remove a newer listener.
int g_nextListener = 1;

// The Sint16 range is lopsided: -32768 / 32767 would fall just below -1, so that one value is
// pinned to -1.
float AxisValue(Sint16 v) { return v < -32767 ? -1.0f : float(v) / 32767.0f; }
}  // namespace

int SdlInput::AddListener(std::function<void(const void*)> fn) {
    int id = g_nextListener++;
    Listeners().push_back({id, std::move(fn)});
    return id;
}

void SdlInput::RemoveListener(int id) {
    auto& l = Listeners();
    for (auto it = l.begin(); it != l.end(); ++it)
        if (it->id == id) {
            l.erase(it);
            return;
        }
}

bool SdlInput::Init() {
    // Pads must keep reporting while no window of ours has the focus (headless runs, tests).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        Log::Warning(std::string("Input: SDL could not start (") + SDL_GetError() + "); only injected input works");
        return false;
    }
    ready_ = true;
    return true;
}

SdlInput::~SdlInput() {
    if (!ready_) return;
    // The joystick handles belong to the subsystem, so they are closed before it quits.
    ClosePads();
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
    }
    SDL_QuitSubSystem(kSubsystems);
}

void SdlInput::ClosePads() {
    for (auto& [id, p] : pads_) SDL_JoystickClose(static_cast<SDL_Joystick*>(p.joystick));
    pads_.clear();
}

// SDL codes below 128 are characters and match the engine's numbers, apart from capitals, which
// fold to lower case: 65 becomes 97. The other keys are mapped by run or one by one.
int SdlInput::MapKey(int k) {
    if (k >= 0 && k < 128) {
        if (k >= 'A' && k <= 'Z') return k - 'A' + 'a';
        return k;
    }
    // SDL places keypad 0 after 9, so only 1 to 9 form a run here: keypad 5 gives 257 + 4 = 261.
    // Zero has its own case below.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return 257 + (k - SDLK_KP_1);
    if (k >= SDLK_F1 && k <= SDLK_F12) return 282 + (k - SDLK_F1);
    // F13 starts a separate run in SDL, but the engine's codes continue: 282 + 12 = 294.
    if (k >= SDLK_F13 && k <= SDLK_F15) return 294 + (k - SDLK_F13);
    switch (k) {
        case SDLK_KP_0: return 256;
        case SDLK_KP_PERIOD: return 266;
        case SDLK_KP_DIVIDE: return 267;
        case SDLK_KP_MULTIPLY: return 268;
        case SDLK_KP_MINUS: return 269;
        case SDLK_KP_PLUS: return 270;
        case SDLK_KP_ENTER: return 271;
        case SDLK_KP_EQUALS: return 272;
        case SDLK_UP: return 273;
        case SDLK_DOWN: return 274;
        case SDLK_RIGHT: return 275;
        case SDLK_LEFT: return 276;
        case SDLK_INSERT: return 277;
        case SDLK_HOME: return 278;
        case SDLK_END: return 279;
        case SDLK_PAGEUP: return 280;
        case SDLK_PAGEDOWN: return 281;
        case SDLK_NUMLOCKCLEAR: return 300;
        case SDLK_CAPSLOCK: return 301;
        case SDLK_SCROLLLOCK: return 302;
        case SDLK_RSHIFT: return 303;
        case SDLK_LSHIFT: return 304;
        case SDLK_RCTRL: return 305;
        case SDLK_LCTRL: return 306;
        case SDLK_RALT: return 307;
        case SDLK_LALT: return 308;
        case SDLK_LGUI: return 311;
        case SDLK_RGUI: return 312;
        case SDLK_MODE: return 313;
        case SDLK_HELP: return 315;
        case SDLK_PRINTSCREEN: return 316;
        case SDLK_SYSREQ: return 317;
        case SDLK_PAUSE: return 19;
        case SDLK_CLEAR: return 12;
        case SDLK_MENU:
        case SDLK_APPLICATION: return 319;
        default: return 0;
    }
}

// SDL counts middle as 2 and right as 3, while the engine has right as 1 and middle as 2. The
// result is a button number, not a key code; Handle passes it through KeyCodes::MouseButton, so
// right ends up as 324.
int SdlInput::MapMouseButton(int b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        case SDL_BUTTON_X2: return 4;
        case 6: return 5;
        case 7: return 6;
        default: return -1;
    }
}

void SdlInput::Pump(InputState& s) {
    if (!ready_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Listeners receive a pointer to this loop's local event. The next poll overwrites it, so
        // they must copy what they want to keep.
        for (size_t i = 0; i < Listeners().size(); ++i) Listeners()[i].fn(&e);
        Handle(&e, s);
    }
}

void SdlInput::Handle(const void* ev, InputState& s) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(ev);
    // Read again for each event, so positions follow a change of screen size.
    const float h = float(App::ScreenHeight());
    const float w = float(App::ScreenWidth());
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat sends further key-downs while a key is held; they are dropped here so
            // that only real presses reach KeyEvent.
            if (e.key.repeat) break;
            if (int code = MapKey(e.key.keysym.sym)) s.KeyEvent(code, e.type == SDL_KEYDOWN);
            break;
        }
        case SDL_MOUSEMOTION:
            // SDL's y runs down from the top: at height 720, row 0 becomes 719 and row 719 becomes
            // 0. The move itself adds no motion, because the relative values on the next line
            // supply it; otherwise it would count twice. They also keep coming while the cursor is
            // locked.
            s.MouseMoveTo({float(e.motion.x), h - 1.0f - float(e.motion.y)}, false);
            s.MouseMotion({float(e.motion.xrel), -float(e.motion.yrel)});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int b = MapMouseButton(e.button.button);
            if (b >= 0) s.KeyEvent(KeyCodes::MouseButton(b), e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_MOUSEWHEEL: {
            float y = float(e.wheel.y);
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            s.MouseScroll(y);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger coordinates come as fractions of the window, so y 0.25 at height 720 becomes
            // 540 from the bottom.
            Vec2 pos{e.tfinger.x * w, (1.0f - e.tfinger.y) * h};
            long long sdlId = (long long)e.tfinger.fingerId;
            auto it = fingers_.find(sdlId);
            if (e.type == SDL_FINGERDOWN && it == fingers_.end()) {
                // The lowest finger number not in use.
                std::set<int> used;
                // With fingers 0 and 1 down, lifting 0 frees its number, and the next finger down
                // becomes 0 again.
                for (auto& [k, v] : fingers_) used.insert(v);
                int id = 0;
                while (used.count(id)) ++id;
                it = fingers_.emplace(sdlId, id).first;
            }
            // Motion or lift of a finger whose press was not seen is dropped.
            if (it == fingers_.end()) break;
            TouchPhase ph = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                            : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                     : TouchPhase::Moved;
            s.TouchEvent(it->second, ph, pos, Time::RealD());
            // Erased only after TouchEvent has used the number.
            if (e.type == SDL_FINGERUP) fingers_.erase(it);
            break;
        }
        case SDL_JOYDEVICEADDED: {
            // For this event, which is a device index; in the other joystick events it is the
            // instance id. The map is therefore keyed by the id asked from the opened joystick.
            SDL_Joystick* j = SDL_JoystickOpen(e.jdevice.which);
            if (!j) {
                Log::Warning(std::string("Input: cannot open pad: ") + SDL_GetError());
                break;
            }
            int id = SDL_JoystickInstanceID(j);
            if (pads_.count(id)) {
                SDL_JoystickClose(j);  // already open (reported twice)
                break;
            }
            const char* name = SDL_JoystickName(j);
            int slot = s.PadAttach(name ? name : "");
            if (slot < 0) {
                Log::WarningOnce("Input: more than 8 pads attached; the extra ones are ignored");
                SDL_JoystickClose(j);
                break;
            }
            // The stick axis count is kept because hat axes are numbered after it.
            pads_[id] = OpenPad{j, slot, SDL_JoystickNumAxes(j)};
            break;
        }
        case SDL_JOYDEVICEREMOVED: {
            auto it = pads_.find(e.jdevice.which);
            if (it == pads_.end()) break;
            s.PadDetach(it->second.slot);
            SDL_JoystickClose(static_cast<SDL_Joystick*>(it->second.joystick));
            pads_.erase(it);
            break;
        }
        case SDL_JOYAXISMOTION: {
            auto it = pads_.find(e.jaxis.which);
            if (it != pads_.end()) s.PadAxis(it->second.slot, e.jaxis.axis, AxisValue(e.jaxis.value));
            break;
        }
        case SDL_JOYHATMOTION: {
            auto it = pads_.find(e.jhat.which);
            if (it == pads_.end()) break;
            // Each hat takes two axes: on a pad with 6 stick axes, hat 0 uses 6 and 7, hat 1 uses
            // 8 and 9.
            int base = it->second.axes + 2 * e.jhat.hat;
            Uint8 v = e.jhat.value;
            float x = (v & SDL_HAT_LEFT) ? -1.0f : (v & SDL_HAT_RIGHT) ? 1.0f : 0.0f;
            float y = (v & SDL_HAT_UP) ? -1.0f : (v & SDL_HAT_DOWN) ? 1.0f : 0.0f;  // down positive, as the sticks
            // Both axes are written each time, so a diagonal sets both and a return to the centre
            // clears both.
            s.PadAxis(it->second.slot, base, x);
            s.PadAxis(it->second.slot, base + 1, y);
            break;
        }
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP: {
            auto it = pads_.find(e.jbutton.which);
            if (it != pads_.end()) s.PadButton(it->second.slot, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
            break;
        }
        default: break;
    }
}

void SdlInput::ApplyCursor(const InputState& s) {
    // Nothing is recorded as applied while video is down, so the wishes take effect once it is up.
    if (!ready_ || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (s.cursorVisible != appliedVisible_) {
        SDL_ShowCursor(s.cursorVisible ? SDL_ENABLE : SDL_DISABLE);
        appliedVisible_ = s.cursorVisible;
    }
    if (s.cursorLocked != appliedLocked_) {
        // Relative mode keeps the pointer in the window and still reports motion.
        if (SDL_SetRelativeMouseMode(s.cursorLocked ? SDL_TRUE : SDL_FALSE) == 0 || !s.cursorLocked)
            appliedLocked_ = s.cursorLocked;
        else
            Log::WarningOnce("Input: the cursor cannot be locked here");
    }
}

}  // namespace eng
