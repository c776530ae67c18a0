/*
 * Keeps the current picture of keys, mouse, touches and pads, built from events and read back by
 * queries. NewFrame drops the last frame's edges and motion; the event calls after it change what
 * is held and add up motion until the next NewFrame. Mouse and pad buttons are held under key
 * codes too, so SetHeld is the one place that records edges. Touches live in two parallel vectors,
 * and entries at the same index must be added, moved and dropped together.
 */
#include "platform/input/InputState.h"

#include <charconv>

namespace eng {

namespace {
// "Mouse X", "Mouse Y" and "Mouse ScrollWheel" read pixels (notches) times this.
constexpr float kMouseSensitivity = 0.1f;

// Every character must be used: "10" gives 10, while "", "1x" and "0001" fail. A sign still
// passes, as in "-1", so callers check the range.
bool ParseSmallInt(std::string_view s, int& out) {
    if (s.empty() || s.size() > 3) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
}  // namespace

InputState& InputState::Global() {
    static InputState s;
    return s;
}

void InputState::Reset() { *this = InputState(); }

void InputState::NewFrame() {
    down_.reset();
    up_.reset();
    mouseDelta_ = {};
    scroll_ = 0;
    // Compacts in place: w trails i, so surviving touches slide down and keep their order.
    size_t w = 0;
    for (size_t i = 0; i < touches_.size(); ++i) {
        Touch& t = touches_[i];
        OpenTouch& x = touchExtra_[i];
        // This touch was readable as ended during the frame now closing, so it can go.
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) continue;
        if (x.pendingEnd) {
            // Began and ended within one frame: the end shows in this frame.
            t.deltaPosition = x.endPos - t.position;
            t.position = x.endPos;
            t.phase = x.endPhase;
            x.pendingEnd = false;
        } else {
            t.deltaPosition = {};
            t.phase = TouchPhase::Stationary;
        }
        touches_[w] = t;
        touchExtra_[w] = x;
        ++w;
    }
    touches_.resize(w);
    touchExtra_.resize(w);
}

void InputState::SetHeld(int code, bool down) {
    // Repeating the current state makes no edge, so a repeated down event isn't a new press. A
    // press and release within one frame set both edges, though the key ends up not held.
    if (!Valid(code) || held_[code] == down) return;
    held_[code] = down;
    (down ? down_ : up_)[code] = true;
}

void InputState::KeyEvent(int code, bool down) {
    ++events_;
    SetHeld(code, down);
}

void InputState::MouseMoveTo(Vec2 pos, bool addMotion) {
    ++events_;
    // Needs the old position, so it runs before the assignment. Moves from 10 to 15 to 12 in one
    // frame add up to 2.
    if (addMotion) mouseDelta_ += pos - mousePos_;
    mousePos_ = pos;
}

void InputState::MouseMotion(Vec2 delta) {
    ++events_;
    mouseDelta_ += delta;
}

void InputState::MouseScroll(float notches) {
    ++events_;
    scroll_ += notches;
}

// Finds the finger's open touch. Finished touches stay listed for a while, so they are passed over
// and a finger that lands again gets a new entry.
int InputState::FindTouch(int fingerId) const {
    for (size_t i = 0; i < touches_.size(); ++i)
        if (touches_[i].fingerId == fingerId && touches_[i].phase != TouchPhase::Ended &&
            touches_[i].phase != TouchPhase::Cancelled && !touchExtra_[i].pendingEnd)
            return int(i);
    return -1;
}

void InputState::TouchEvent(int fingerId, TouchPhase phase, Vec2 pos, double now) {
    ++events_;
    int i = FindTouch(fingerId);
    if (phase == TouchPhase::Began || i < 0) {
        if (i >= 0) {
            // A finger that is already down: treat as a move.
            phase = TouchPhase::Moved;
        } else {
            if (phase != TouchPhase::Began) return;  // an end or move of a finger we never saw
            Touch t;
            t.fingerId = fingerId;
            t.position = pos;
            t.phase = TouchPhase::Began;
            t.tapCount = 1;
            // A landing soon after and close to the last lift continues the run, so a third quick
            // tap on one spot has tapCount 3.
            if (haveLastTap_ && now - lastTapEnd_ <= kTapSeconds && (pos - lastTapPos_).Magnitude() <= kTapPixels)
                t.tapCount = lastTapCount_ + 1;
            touches_.push_back(t);
            touchExtra_.push_back({});
            return;
        }
    }
    Touch& t = touches_[size_t(i)];
    OpenTouch& x = touchExtra_[size_t(i)];
    if (phase == TouchPhase::Moved || phase == TouchPhase::Stationary) {
        t.deltaPosition += pos - t.position;
        t.position = pos;
        // Began is kept for the whole frame even if the finger moves, or the game would never see
        // it land.
        if (t.phase != TouchPhase::Began && (t.deltaPosition.x != 0 || t.deltaPosition.y != 0))
            t.phase = TouchPhase::Moved;
        return;
    }
    // Ended or cancelled.
    if (phase == TouchPhase::Ended) {
        // Only a real end is remembered; a cancelled touch leaves the earlier tap record alone.
        haveLastTap_ = true;
        lastTapEnd_ = now;
        lastTapPos_ = pos;
        lastTapCount_ = t.tapCount;
    }
    // The end waits for NewFrame so that Began stays readable. Down at (10,10) and up at (14,10)
    // in frame 5 reads Began in 5, Ended with a delta of (4,0) in 6, and is gone in 7.
    if (t.phase == TouchPhase::Began) {
        x.pendingEnd = true;
        x.endPhase = phase;
        x.endPos = pos;
        return;
    }
    t.deltaPosition += pos - t.position;
    t.position = pos;
    t.phase = phase;
}

// Takes the lowest free position, or returns -1 when all are taken.
int InputState::PadAttach(std::string name) {
    ++events_;
    for (int p = 0; p < KeyCodes::kMaxPads; ++p)
        if (!pads_[p].attached) {
            pads_[p] = Pad();
            pads_[p].attached = true;
            pads_[p].name = std::move(name);
            return p;
        }
    return -1;
}

void InputState::PadDetach(int pad) {
    ++events_;
    if (!PadAttached(pad)) return;
    // Releases the held buttons one by one so that each gives an up edge; clearing the pad alone
    // would leave their key codes held.
    for (int n = 0; n < KeyCodes::kPadButtons; ++n)
        if (pads_[pad].buttons[n]) {
            pads_[pad].buttons[n] = false;
            SetHeld(KeyCodes::PadButton(pad, n), false);
        }
    pads_[pad] = Pad();
    // Runs after the pad is cleared, so a shared code stays held only if another pad still holds
    // that button.
    for (int n = 0; n < KeyCodes::kPadButtons; ++n) UpdateAnyPadButton(n);
}

void InputState::UpdateAnyPadButton(int n) {
    bool any = false;
    // Looks at every pad: with button 0 held on two of them, letting go of one must not release
    // the shared code.
    for (const Pad& p : pads_) any = any || (p.attached && p.buttons[n]);
    SetHeld(KeyCodes::AnyPadButton(n), any);
}

void InputState::PadButton(int pad, int n, bool down) {
    ++events_;
    if (!PadAttached(pad) || n < 0 || n >= KeyCodes::kPadButtons) return;
    pads_[pad].buttons[n] = down;
    SetHeld(KeyCodes::PadButton(pad, n), down);
    UpdateAnyPadButton(n);
}

void InputState::PadAxis(int pad, int axis, float value) {
    ++events_;
    if (!PadAttached(pad) || axis < 0 || axis >= kPadAxes) return;
    pads_[pad].axes[axis] = Clamp(value, -1.0f, 1.0f);
}

float InputState::PadAxisValue(int pad, int axis) const {
    if (!PadAttached(pad) || axis < 0 || axis >= kPadAxes) return 0;
    return pads_[pad].axes[axis];
}

// Gaps are kept so that an index is a pad position: pads at 0 and 2 give three names, the middle
// one empty.
std::vector<std::string> InputState::PadNames() const {
    int last = -1;
    for (int p = 0; p < KeyCodes::kMaxPads; ++p)
        if (pads_[p].attached) last = p;
    std::vector<std::string> v;
    for (int p = 0; p <= last; ++p) v.push_back(pads_[p].attached ? pads_[p].name : std::string());
    return v;
}

float InputState::Axis(std::string_view name, bool* known) const {
    if (known) *known = true;
    if (name == "Mouse X") return mouseDelta_.x * kMouseSensitivity;
    if (name == "Mouse Y") return mouseDelta_.y * kMouseSensitivity;
    if (name == "Mouse ScrollWheel") return scroll_ * kMouseSensitivity;
    // "J<pad>_Axis_<n>", both counted from 1.
    constexpr std::string_view kMid = "_Axis_";
    if (name.size() > 1 && name[0] == 'J') {
        // "J2_Axis_3" reads pad 1, axis 2. A name in range for a pad that isn't attached still
        // counts as known and reads 0.
        size_t m = name.find(kMid);
        int pad, axis;
        if (m != std::string_view::npos && ParseSmallInt(name.substr(1, m - 1), pad) &&
            ParseSmallInt(name.substr(m + kMid.size()), axis) && pad >= 1 && pad <= KeyCodes::kMaxPads &&
            axis >= 1 && axis <= kPadAxes)
            return PadAxisValue(pad - 1, axis - 1);
    }
    if (known) *known = false;
    return 0;
}

}  // namespace eng
