/*
 * Turns script text into a list of events sorted by frame and feeds them to the input state as the
 * run reaches each frame. Parse splits a line into words, reads the frame number and lets
 * ParseEvent fill in the rest by device; the first bad line rejects the whole script. Play then
 * walks the list with a position that only moves forward, so it expects frame numbers that don't
 * go back.
 */
#include "platform/input/InputScript.h"

#include <algorithm>
#include <sstream>

#include "platform/core/Content.h"
#include "platform/core/FloatText.h"
#include "platform/input/KeyCodes.h"

namespace eng {

namespace {

// The words are views into the caller's text and last only as long as it does. A carriage return
// counts as a space, so files with CRLF line ends parse the same.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> w;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t s = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > s) w.push_back(line.substr(s, i - s));
    }
    return w;
}

// An unknown word returns false and leaves the output as it was; Phase below does the same.
bool UpDown(std::string_view w, bool& down) {
    if (w == "down") down = true;
    else if (w == "up") down = false;
    else return false;
    return true;
}

bool Phase(std::string_view w, TouchPhase& p) {
    if (w == "began") p = TouchPhase::Began;
    else if (w == "moved") p = TouchPhase::Moved;
    else if (w == "stationary") p = TouchPhase::Stationary;
    else if (w == "ended") p = TouchPhase::Ended;
    else if (w == "cancelled") p = TouchPhase::Cancelled;
    else return false;
    return true;
}

// Parses one line's words after the frame number; returns an error text or "".
std::string ParseEvent(const std::vector<std::string_view>& w, InputScript::Event& e) {
    using K = InputScript::Event::Kind;
    // Both helpers check the index before they touch the word, so a short line fails as a bad
    // value instead of reading past the end.
    auto num = [&](size_t i, int& v) { return i < w.size() && ParseInt(w[i], v); };
    auto flt = [&](size_t i, float& v) { return i < w.size() && ParseFloat(w[i], v); };
    // Word 0 is the frame number, so the device is word 1. The caller has made sure that there are
    // at least two words.
    std::string_view dev = w[1];
    std::string_view what = w.size() > 2 ? w[2] : std::string_view();
    if (dev == "key") {
        e.kind = K::Key;
        // The exact word count is tested first, which is what makes w[3] below valid. For "12 key
        // down Space" the count is 4 and w[3] is "Space".
        if (w.size() != 4 || !UpDown(what, e.down)) return "expected: key down|up <KeyName>";
        if (!KeyCodes::Parse(w[3], e.a)) return "unknown key name \"" + std::string(w[3]) + "\"";
        return "";
    }
    if (dev == "mouse") {
        if (what == "move") {
            e.kind = K::MouseMove;
            if (w.size() != 5 || !flt(3, e.x) || !flt(4, e.y)) return "expected: mouse move <x> <y>";
        } else if (what == "button") {
            e.kind = K::MouseButton;
            if (w.size() != 5 || !num(3, e.a) || e.a < 0 || e.a >= KeyCodes::kMouseButtons || !UpDown(w[4], e.down))
                return "expected: mouse button <0..6> down|up";
        } else if (what == "scroll") {
            e.kind = K::MouseScroll;
            if (w.size() != 4 || !flt(3, e.y)) return "expected: mouse scroll <notches>";
        } else {
            return "unknown mouse event \"" + std::string(what) + "\"";
        }
        return "";
    }
    if (dev == "touch") {
        e.kind = K::Touch;
        // The finger number has no range check: it is only an identifier that later events of the
        // same touch must repeat.
        if (w.size() != 6 || !Phase(what, e.phase) || !num(3, e.a) || !flt(4, e.x) || !flt(5, e.y))
            return "expected: touch began|moved|stationary|ended|cancelled <finger> <x> <y>";
        return "";
    }
    if (dev == "pad") {
        // Stores the pad number in e.a as a side effect, leaving e.b for the button or axis.
        auto padOk = [&](size_t i) { return num(i, e.a) && e.a >= 0 && e.a < KeyCodes::kMaxPads; };
        if (what == "attach") {
            e.kind = K::PadAttach;
            std::string name;
            // Joins the remaining words with single spaces, so a name typed with wider gaps is
            // stored with one space in each.
            for (size_t i = 3; i < w.size(); ++i) name += (i > 3 ? " " : "") + std::string(w[i]);
            e.name = name.empty() ? "Scripted Pad" : name;
        } else if (what == "detach") {
            e.kind = K::PadDetach;
            if (w.size() != 4 || !padOk(3)) return "expected: pad detach <pad 0..7>";
        } else if (what == "button") {
            e.kind = K::PadButton;
            if (w.size() != 6 || !padOk(3) || !num(4, e.b) || e.b < 0 || e.b >= KeyCodes::kPadButtons ||
                !UpDown(w[5], e.down))
                return "expected: pad button <pad 0..7> <0..19> down|up";
        } else if (what == "axis") {
            e.kind = K::PadAxis;
            // Only the pad and axis numbers are range checked here; the value is clamped to -1..1
            // when the input state takes it.
            if (w.size() != 6 || !padOk(3) || !num(4, e.b) || e.b < 0 || e.b >= InputState::kPadAxes || !flt(5, e.x))
                return "expected: pad axis <pad 0..7> <0..9> <value>";
        } else {
            return "unknown pad event \"" + std::string(what) + "\"";
        }
        return "";
    }
    return "unknown device \"" + std::string(dev) + "\"";
}

}  // namespace

// Replaces the earlier events and rewinds playback. After a failure the script is empty, never
// half loaded.
bool InputScript::Parse(std::string_view text, std::string* error) {
    events_.clear();
    next_ = 0;
    played_ = 0;
    int lineNo = 0;
    size_t pos = 0;
    // The last line needs no newline: its end is set to text.size(), which puts pos one past that
    // and ends the loop. For "a\nb" pos goes 0, 2, 4.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in the file.
        ++lineNo;
        auto w = Words(line);
        if (w.empty() || w[0][0] == '#') continue;
        Event e;
        e.line = lineNo;
        std::string err;
        // The order of these tests matters: ParseEvent reads w[1] unchecked, so a line with a
        // frame number alone has to be caught before it.
        if (!ParseInt(w[0], e.frame) || e.frame < 0) err = "expected a frame number >= 0";
        else if (w.size() < 2) err = "missing event";
        else err = ParseEvent(w, e);
        if (!err.empty()) {
            if (error) *error = "line " + std::to_string(lineNo) + ": " + err;
            events_.clear();
            return false;
        }
        events_.push_back(std::move(e));
    }
    // Play stops at the first event that lies ahead, so the list must be in frame order. The sort
    // is stable to keep events of one frame in file order, such as a press before its release.
    std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return true;
}

// A file that can't be read leaves the events already held in place, while one that doesn't parse
// clears them.
bool InputScript::Load(const std::string& path, std::string* error) {
    std::string text;
    if (!Content::ReadFile(path, text)) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::string err;
    if (!Parse(text, &err)) {
        if (error) *error = path + ": " + err;
        return false;
    }
    return true;
}

// With events at frames 2, 2 and 5, Play(2) applies two, Play(4) none and Play(5) the last.
void InputScript::Play(int frame, InputState& s, double now) {
    using K = Event::Kind;
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const Event& e = events_[next_++];
        // Counts events handed over, including those the input state then ignores, such as a
        // button of a pad that isn't attached.
        ++played_;
        switch (e.kind) {
            case K::Key: s.KeyEvent(e.a, e.down); break;
            case K::MouseMove: s.MouseMoveTo({e.x, e.y}); break;
            // Mouse buttons are keys with codes of their own, so they take the same path as the
            // keyboard.
            case K::MouseButton: s.KeyEvent(KeyCodes::MouseButton(e.a), e.down); break;
            case K::MouseScroll: s.MouseScroll(e.y); break;
            case K::Touch: s.TouchEvent(e.a, e.phase, {e.x, e.y}, now); break;
            // The position it gets isn't reported back to the script. With a real pad already at
            // 0, a scripted one lands at 1, and its later lines must say 1.
            case K::PadAttach: s.PadAttach(e.name); break;
            case K::PadDetach: s.PadDetach(e.a); break;
            case K::PadButton: s.PadButton(e.a, e.b, e.down); break;
            case K::PadAxis: s.PadAxis(e.a, e.b, e.x); break;
        }
    }
}

}  // namespace eng
