// SPDX-License-Identifier: MIT
#include "platform/Clock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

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
        schedule_.WakeTime(schedule_.Wait(Steady::now(), std::chrono::milliseconds(milliseconds)));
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

When SteadyClock::EventMoment(Schedule::Kind kind) {
    const Schedule::Moment moment = schedule_.Event(Steady::now(), kind);
    if (!moment.rhythm) return std::nullopt;
    return moment;
}

namespace {
// How long ago a stamp in ticks was, when it is a plausible moment of the clock whose tick
// count reads `now`.
std::optional<std::uint32_t> InputEventAge(std::uint32_t now, std::uint32_t ticks) {
    const std::uint32_t age = now - ticks; // a stamp from the future wraps to a huge age
    if (age > IClock::MaxInputEventAgeMs) return std::nullopt;
    return age;
}
} // namespace

When SteadyClock::InputEventMoment(std::uint32_t ticks) {
    // The tick count is the steady clock's milliseconds, which the window system stamps
    // its events in.
    const auto nowMs =
        std::chrono::floor<std::chrono::milliseconds>(Steady::now().time_since_epoch());
    const auto age = InputEventAge(static_cast<std::uint32_t>(nowMs.count()), ticks);
    if (!age) return std::nullopt;
    return Schedule::InputEvent(Steady::time_point(nowMs - std::chrono::milliseconds(*age)));
}

When VirtualClock::EventMoment(Schedule::Kind kind) {
    if (!rhythm_) return std::nullopt;
    const bool first = kind == Schedule::Kind::Start ? std::exchange(starting_, false) : starting_;
    return Schedule::Moment{Moment(now_), true, !first};
}

When VirtualClock::InputEventMoment(std::uint32_t ticks) {
    const auto age = InputEventAge(TickCount(), ticks);
    if (!age || *age > now_) return std::nullopt;
    return Schedule::InputEvent(Moment(now_ - *age));
}

std::optional<std::uint64_t> SteadyClock::PerformanceCounter() {
    return static_cast<std::uint64_t>(Steady::now().time_since_epoch().count());
}

} // namespace platform
