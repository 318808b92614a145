#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace platform {

namespace {
using Steady = std::chrono::steady_clock;

SteadyClock& DefaultClock() {
    static SteadyClock clock;
    return clock;
}
IClock* installedClock = nullptr;
} // namespace

std::uint32_t SteadyClock::TickCount() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        Steady::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

void SteadyClock::Sleep(std::uint32_t milliseconds) {
    // sleep_for may wake early on some systems; sleep until an absolute deadline instead.
    std::this_thread::sleep_until(Steady::now() + std::chrono::milliseconds(milliseconds));
}

std::optional<std::uint64_t> SteadyClock::PerformanceCounter() {
    return static_cast<std::uint64_t>(Steady::now().time_since_epoch().count());
}

IClock& SystemClock() { return installedClock ? *installedClock : DefaultClock(); }

void InstallClock(IClock* clock) { installedClock = clock; }

} // namespace platform
