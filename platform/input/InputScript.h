#pragma once
// A timed list of input events that drives a run (quorvane --input-script FILE). One event a line;
// blank lines and lines starting with '#' are skipped. Each line starts with the frame it happens
// in, counted from 0 (the first frame of the run); events of one frame apply in file order, after
// the real devices were read.
//
//   <frame> key down|up <KeyName>                 key by its name in KeyCodes.h ("Space", "W", "Mouse0")
//   <frame> mouse move <x> <y>                    absolute pixels, origin bottom-left, y up
//   <frame> mouse button <0..6> down|up
//   <frame> mouse scroll <notches>
//   <frame> touch began|moved|stationary|ended|cancelled <finger> <x> <y>
//   <frame> pad attach [name words...]            takes the first free pad position
//   <frame> pad detach <pad>
//   <frame> pad button <pad> <n> down|up          pads and buttons counted from 0
//   <frame> pad axis <pad> <axis> <value>         axes counted from 0 (axis 0 is "J<pad+1>_Axis_1")
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputState.h"

namespace eng {

class InputScript {
public:
    struct Event {
        enum class Kind { Key, MouseMove, MouseButton, MouseScroll, Touch, PadAttach, PadDetach, PadButton, PadAxis };
        int frame = 0;
        int line = 0;
        Kind kind = Kind::Key;
        int a = 0, b = 0;  // key code / button / finger / pad, then button or axis
        bool down = false;
        TouchPhase phase = TouchPhase::Began;
        float x = 0, y = 0;
        std::string name;
    };

    // Parses a whole script; on a bad line returns false with "line N: ..." in *error.
    bool Parse(std::string_view text, std::string* error = nullptr);
    bool Load(const std::string& path, std::string* error = nullptr);

    // Applies the events due at frame (and any earlier ones not yet applied). now is real seconds.
    void Play(int frame, InputState& state, double now);
    const std::vector<Event>& Events() const { return events_; }
    int64_t Played() const { return played_; }
    bool Finished() const { return next_ >= events_.size(); }

private:
    std::vector<Event> events_;
    size_t next_ = 0;
    int64_t played_ = 0;
};

}  // namespace eng
