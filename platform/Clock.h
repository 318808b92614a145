// SPDX-License-Identifier: MIT
// Time for the program: the tick count, blocking sleep and the high-resolution counter.
//
// Timed sound works by blocking waits on the user-interface thread, so everything that
// waits or reads the time goes through an IClock it is handed. The program hands out the
// steady clock; tests a VirtualClock, on which a sleep advances time instantly.
#pragma once

#include "platform/Schedule.h"

#include <cstdint>
#include <optional>

namespace platform {

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary start, wrapping after 2^32 - 1: compare only differences.
    virtual std::uint32_t TickCount() = 0;
    virtual void Sleep(std::uint32_t milliseconds) = 0;
    // A fast-running counter, or nothing when the platform has none.
    virtual std::optional<std::uint64_t> PerformanceCounter() = 0;
    // The caller sounds a rhythm from now until EndRhythm (see Schedule.h): its starts and
    // stops keep to its waits' schedule. A clock without a schedule ignores this.
    virtual void BeginRhythm() {}
    virtual void EndRhythm() {}
    // What a start or stop the caller makes now is for, handed with it to the sound
    // service: within a rhythm its scheduled time; outside one, none (the moment the
    // service handles it).
    virtual When EventMoment(Schedule::Kind kind) {
        (void)kind;
        return std::nullopt;
    }
    // The moment of an input event the window system stamped at `ticks` (TickCount's
    // milliseconds), for the starts and stops it makes; none for a stamp from the future or
    // older than MaxInputEventAge, which is another clock's after all.
    virtual When InputEventMoment(std::uint32_t ticks) = 0;
    static constexpr std::uint32_t MaxInputEventAgeMs = 10000;
};

// Marks a rhythm for as long as it lives.
class RhythmScope {
public:
    explicit RhythmScope(IClock& clock) : clock_(clock) { clock_.BeginRhythm(); }
    ~RhythmScope() { clock_.EndRhythm(); }
    RhythmScope(const RhythmScope&) = delete;
    RhythmScope& operator=(const RhythmScope&) = delete;

private:
    IClock& clock_;
};

// The real clock. Its sleeps keep a schedule (see Schedule.h): within a chain of waits each
// ends at the previous deadline plus its length, and each start and stop of a rhythm is
// for the deadline it falls on, so that a rhythm sounds where the caller is scheduled to
// be. Within a rhythm a sleep ends the slack before its deadline, so the caller hands each
// start and stop over ahead of its time.
class SteadyClock final : public IClock {
public:
    std::uint32_t TickCount() override;
    void Sleep(std::uint32_t milliseconds) override;
    std::optional<std::uint64_t> PerformanceCounter() override;
    void BeginRhythm() override;
    void EndRhythm() override;
    When EventMoment(Schedule::Kind kind) override;
    When InputEventMoment(std::uint32_t ticks) override;

private:
    Schedule schedule_;
};

// Virtual time for tests: Sleep advances the time at once; ticks can be set, also next to
// the 2^32 wrap. Its moments are time points of that many milliseconds (Moment below); a
// rhythm's events are for the virtual time they are made at, which is their schedule, a
// sleep ending exactly at its deadline.
class VirtualClock final : public IClock {
public:
    std::uint32_t TickCount() override { return static_cast<std::uint32_t>(now_); }
    void Sleep(std::uint32_t milliseconds) override { now_ += milliseconds; }
    std::optional<std::uint64_t> PerformanceCounter() override { return counter_; }
    void BeginRhythm() override { rhythm_ = starting_ = true; }
    void EndRhythm() override { rhythm_ = false; }
    When EventMoment(Schedule::Kind kind) override;
    When InputEventMoment(std::uint32_t ticks) override;
    static Schedule::Time Moment(std::uint64_t milliseconds) {
        return Schedule::Time(std::chrono::milliseconds(milliseconds));
    }

    void SetTicks(std::uint32_t ticks) { now_ = ticks; }
    void Advance(std::uint32_t milliseconds) { now_ += milliseconds; }
    // Virtual milliseconds without the wrap, for timelines in tests.
    std::uint64_t Now() const { return now_; }
    void SetPerformanceCounter(std::optional<std::uint64_t> counter) { counter_ = counter; }

private:
    std::uint64_t now_ = 0;
    std::optional<std::uint64_t> counter_ = 0;
    bool rhythm_ = false;
    bool starting_ = false;
};

// Ends every running and every later Sleep of the steady clock at once: the program is
// ending, and however long an element is, nothing may wait for it. Safe in a signal
// handler.
void InterruptSleeps();

} // namespace platform
