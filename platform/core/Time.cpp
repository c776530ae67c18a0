/*
 * Keeps the engine's static time state: restarts it for a run, swaps its real-time source, and
 * falls back to one shared monotonic clock when none is set.
 */
#include "platform/core/Time.h"

#include <chrono>

namespace eng {

double MonotonicClock::Now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {
MonotonicClock& DefaultClock() {
    static MonotonicClock c;
    return c;
}
}  // namespace

double Time::RealNow() { return (clock_ ? clock_ : &DefaultClock())->Now(); }

int64_t Time::WallTicks() {
    using namespace std::chrono;
    // 100 ns ticks of the system clock; only for stamps such as file names.
    return duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch())
        .count();
}

void Time::Reset(Clock* clock) {
    clock_ = clock;
    realStart_ = RealNow();
    game_ = 0;
    delta_ = unscaledDelta_ = 0;
    scale_ = 1;
    frame_ = 0;
    inFixedStep_ = false;
}

void Time::SetClock(Clock* clock) {
    // Elapsed time is read before the swap: with 5 s elapsed and a new clock at 100, the start
    // becomes 95 and RealD() goes on from 5.
    double real = RealD();
    clock_ = clock;
    realStart_ = RealNow() - real;
}

}  // namespace eng
