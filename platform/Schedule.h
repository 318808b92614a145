// SPDX-License-Identifier: MIT
// The time at which a caller of timed sound is scheduled to be.
//
// Timed sound is a chain of waits: play, wait the tone, stop, wait the gap, let pending
// events run, play again. Within such a chain each wait ends at the previous deadline plus
// its length, not at the moment the caller woke plus its length, so late wake-ups and the
// work between the waits never add up; and the sound service places each start and stop
// at the scheduled time rather than at the moment of the call, so every tone and gap is as
// long as the caller asked, to the frame. A caller late by the slack or more (the machine
// stalled it) begins anew at the real time: that one gap is longer, and nothing after it is
// shortened to catch up. A caller with no recent deadline (a key just pressed) is scheduled
// at the real time, so it sounds at once.
#pragma once

#include <chrono>
#include <optional>

namespace platform {

class Schedule {
public:
    using Time = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    // The sound service starts a tone its lead (12 ms) ahead of the sample being played, on
    // a timeline that may stand off the server's by its tolerance (3 ms): an event later
    // than this can no longer be placed on time with a margin.
    static constexpr Duration DefaultSlack = std::chrono::milliseconds(6);

    explicit Schedule(Duration slack = DefaultSlack) : slack_(slack) {}

    struct Moment {
        Time at;
        bool continues; // part of a chain of waits, so a rhythm runs through it
    };

    // The time an event the caller makes at the real time now (a tone's start or stop) is
    // scheduled for: the last deadline, unless the caller is late by the slack or more (or
    // made no wait lately); then now, and the schedule goes on from there.
    Moment Event(Time now) {
        const bool continues = deadline_ && now - *deadline_ < slack_;
        if (!continues) deadline_ = now;
        return {*deadline_, continues};
    }
    // Begins a wait of the given length at the real time now; returns its deadline: the
    // last scheduled time plus the length, unless that lies the slack or more in the past
    // (the caller stalled past the whole wait); then now plus the length.
    Time Wait(Time now, Duration length) {
        if (!deadline_ || now - (*deadline_ + length) >= slack_) deadline_ = now;
        deadline_ = *deadline_ + length;
        return *deadline_;
    }

private:
    Duration slack_;
    std::optional<Time> deadline_;
};

} // namespace platform
