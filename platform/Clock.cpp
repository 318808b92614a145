// SPDX-License-Identifier: MIT
#include "platform/Clock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

namespace {
using Steady = std::chrono::steady_clock;

// Readable once the sleeps are interrupted; it is never read, so it stays readable.
const int wakeUp = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
std::atomic<bool> interrupted{false};
} // namespace

void InterruptSleeps() {
    interrupted.store(true);
    const std::uint64_t one = 1;
    if (wakeUp >= 0) {
        [[maybe_unused]] const auto written = ::write(wakeUp, &one, sizeof one);
    }
}

std::uint32_t SteadyClock::TickCount() {
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

void SteadyClock::Sleep(std::uint32_t milliseconds) {
    // Sleep until an absolute deadline (a wait may end early), or until interrupted.
    const Steady::time_point deadline =
        schedule_.Wait(Steady::now(), std::chrono::milliseconds(milliseconds));
    pollfd wake{wakeUp, POLLIN, 0};
    while (!interrupted.load()) {
        const auto left = deadline - Steady::now();
        if (left <= Steady::duration::zero()) return;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout{static_cast<time_t>(ns / 1'000'000'000),
                               static_cast<long>(ns % 1'000'000'000)};
        if (::ppoll(wakeUp >= 0 ? &wake : nullptr, wakeUp >= 0 ? 1 : 0, &timeout, nullptr) < 0 &&
            errno != EINTR)
            return;
    }
}

void SteadyClock::BeginRhythm() {
    schedule_.BeginRhythm(Steady::now());
}

void SteadyClock::EndRhythm() {
    schedule_.EndRhythm();
}

void SteadyClock::StampInputEvent(std::uint32_t ticks) {
    // The tick count is the steady clock's milliseconds; a stamp from the future or from
    // long ago (another clock after all) is not used.
    const Steady::time_point now = Steady::now();
    const auto nowMs = std::chrono::floor<std::chrono::milliseconds>(now.time_since_epoch());
    const std::uint32_t age = static_cast<std::uint32_t>(nowMs.count()) - ticks;
    if (age > 1000) return;
    schedule_.StampInputEvent(Steady::time_point(nowMs - std::chrono::milliseconds(age)));
}

Schedule::Moment SteadyClock::ScheduledEvent(Schedule::Kind kind) {
    return schedule_.Event(Steady::now(), kind);
}

std::optional<std::uint64_t> SteadyClock::PerformanceCounter() {
    return static_cast<std::uint64_t>(Steady::now().time_since_epoch().count());
}

} // namespace platform
