// SPDX-License-Identifier: MIT
// Where a start or a stop falls on an output stream's frames.
//
// A rhythm's events sound a fixed lead after their scheduled times, the same short lead as
// a key's: its caller hands them over ahead of their times (Schedule::WakeTime), so every
// tone and gap keeps its length. A start handed over too late for its place (the
// caller woke later than its slack allows, or the server has taken samples past it) sounds
// at the least lead, and the rest of the rhythm as much later. Any
// other event (a key) sounds a short lead after the moment it was asked for: from when its
// key moved, or else from the call. A key answered so late that the short lead has passed
// sounds at the least lead after the frame playing now. A start that a key set going at a
// moment of its own (a keyer's next element) keeps the lead the key's start got. Every
// frame returned is the middle of the start's or stop's ramp.
#pragma once

#include "platform/Schedule.h"
#include "platform/sound/StreamTimeline.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace platform {

class TonePlacement {
public:
    using Time = std::chrono::steady_clock::time_point;

    // How far behind the moment it was asked for a key's start or stop sounds: the time
    // the program takes to answer a key, and the rewritten samples to reach the server and
    // the server to rewind its mix. A shorter lead answers sooner but, on a busy machine,
    // lands more often in samples already played (a click); see bench/key_latency.sh.
    static constexpr double KeyLeadSeconds = 0.008;
    static constexpr double LeastLeadSeconds = 0.004;
    // How far behind its scheduled time a rhythm sounds: as a key, the time its write needs
    // to reach the server (its caller is early by the slack it may be late by).
    static constexpr double RhythmLeadSeconds = KeyLeadSeconds;
    // On a server that does not rewind, how far past what it has taken a tone may start:
    // one graph cycle (the server takes a whole cycle at a time, and what it has taken is
    // known only as of its last report; 5.3 ms is the shortest pipewire-pulse runs) and a
    // millisecond. A rewrite into samples already taken is heard as a click.
    static constexpr double TakenMarginSeconds = 0.0065;

    TonePlacement(const StreamTimeline& timeline, std::int64_t rampFrames)
        : timeline_(timeline), half_(rampFrames / 2), keyLead_(timeline.Frames(KeyLeadSeconds)) {}

    // The moment an event was asked for: a rhythm's scheduled time or a key's, or else
    // the moment it is handled.
    static Time AskedAt(const Schedule::Moment& scheduled, Time now) {
        return scheduled.rhythm || scheduled.stamped ? scheduled.at : now;
    }

    // A start asked for at `now`. `taken`: on a server that does not rewind, how far it has
    // taken samples from the queue; nothing on one that rewinds.
    std::int64_t Start(const Schedule::Moment& scheduled, Time now,
                       std::optional<std::int64_t> taken);
    // A stop of no rhythm, asked for at `asked` (its key's moment) and handled at `now`.
    // It sounds as far behind its moment as the last key's start did behind its own, so a
    // key's tone is as long as the hold even when its press was answered late or had to
    // wait for what the server had taken; a release answered later still is cut at the
    // least lead, and never before what the server has taken.
    std::int64_t KeyStop(Time asked, Time now, std::optional<std::int64_t> taken) const;

private:
    std::int64_t KeyFrame(Time asked, Time now, std::int64_t lead) const;
    std::int64_t AfterTaken(std::int64_t frame, std::optional<std::int64_t> taken) const;

    const StreamTimeline& timeline_;
    std::int64_t half_;
    std::int64_t keyLead_;         // how far behind its moment the last key's start sounded
    std::int64_t rhythmDelay_ = 0; // how far past the lead the running rhythm had to wait
};

} // namespace platform
