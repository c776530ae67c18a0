#pragma once
// Stepwise routines as C++20 coroutines. A routine belongs to a component and is resumed by the
// world once per frame (or at the end of the frame) until it finishes, its owner is destroyed or
// the owner's object is deactivated.
//
//   eng::Routine Fade() { while (a < 1) { a += 0.1f; co_await eng::NextFrame{}; } }
//   StartRoutine(Fade());
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace eng {

enum class WaitKind { None, NextFrame, EndOfFrame, RealMs, GameMs, Until, Routine };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double until = 0;              // seconds on the real or game clock
    std::function<bool()> predicate;
    uint64_t childId = 0;          // for waits on another routine
    int64_t frame = 0;             // frame the wait began
};

class Routine {
public:
    struct promise_type {
        WaitState wait;
        std::exception_ptr error;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle Release() { return std::exchange(handle_, {}); }
    bool Valid() const { return bool(handle_); }

    // co_await on a routine starts it under the same owner and waits until it ends.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<promise_type> parent);
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

namespace detail {
void FillNextFrame(WaitState& w);
void FillEndOfFrame(WaitState& w);
void FillRealMs(WaitState& w, double ms);
void FillGameMs(WaitState& w, double ms);
}  // namespace detail

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) { detail::FillNextFrame(h.promise().wait); }
    void await_resume() const noexcept {}
};
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) { detail::FillEndOfFrame(h.promise().wait); }
    void await_resume() const noexcept {}
};
struct WaitRealMs {
    double ms;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) { detail::FillRealMs(h.promise().wait, ms); }
    void await_resume() const noexcept {}
};
struct WaitGameMs {
    double ms;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) { detail::FillGameMs(h.promise().wait, ms); }
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        auto& w = h.promise().wait;
        w = {};
        w.kind = WaitKind::Until;
        w.predicate = predicate;
    }
    void await_resume() const noexcept {}
};

}  // namespace eng
