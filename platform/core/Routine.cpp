// Routines' waits: the frame, end of frame and timed waits, and a routine awaited inside another.
#include "platform/core/Routine.h"

#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace eng {

// Awaiting a routine inside a routine: start it under the same owner and wait for its end.
void Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
    World* w = World::Current();
    Component* owner = w->RoutineOwner(parent);
    auto& wait = parent.promise().wait;
    wait = {};
    wait.kind = WaitKind::Routine;
    if (!owner) return;
    wait.childId = w->StartRoutine(owner, std::move(*this));
}

namespace detail {
void FillNextFrame(WaitState& w) {
    w = {};
    w.kind = WaitKind::NextFrame;
    w.frame = Time::Frame();
}
void FillEndOfFrame(WaitState& w) {
    w = {};
    w.kind = WaitKind::EndOfFrame;
}
void FillRealMs(WaitState& w, double ms) {
    w = {};
    w.kind = WaitKind::RealMs;
    w.until = Time::RealD() + ms / 1000.0;
}
void FillGameMs(WaitState& w, double ms) {
    w = {};
    w.kind = WaitKind::GameMs;
    w.until = Time::GameD() + ms / 1000.0;
}
}  // namespace detail

}  // namespace eng
