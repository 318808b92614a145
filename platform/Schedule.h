// SPDX-License-Identifier: MIT
// The time at which a caller of timed sound is scheduled to be.
//
// Timed sound is a chain of waits: play, wait the tone, stop, wait the gap, let pending
// events run, play again. Within such a chain each wait ends at the previous deadline plus
// its length, not at the moment the caller woke plus its length, so late wake-ups and the
// work between the waits never add up.
//
// A caller that sounds a rhythm (a playback, a quiz character) says so, and the sound
// service places each start and stop of it at its scheduled time rather than at the moment
// of the call, a fixed rhythm lead later: a wake-up late by up to the slack (on a busy
// machine, tens of milliseconds) still lands on time, so every tone and gap is as long as
// the caller asked, to the frame. A caller later than that (the machine stalled it) goes
// on from the real time: that one gap is longer, and nothing after it is shortened.
//
// Anything else (a key just pressed or released) is scheduled at the real time, or at the
// moment the window system says the key moved, and placed with the service's short lead,
// so it sounds at once and a key's tone lasts as long as the key was held.
#pragma once

#include <chrono>
#include <optional>
#include <utility>

namespace platform {

class Schedule {
public:
    using Time = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    // How late a caller of a rhythm may wake and still be placed on its schedule. The sound
    // service's rhythm lead is this and a margin for the write to reach the server.
    static constexpr Duration RhythmSlack = std::chrono::milliseconds(130);

    struct Moment {
        Time at;
        bool rhythm;          // part of a rhythm: placed with the rhythm lead
        bool continues;       // a rhythm runs through it: the stream's timeline must not step
        bool stamped = false; // outside a rhythm: `at` is when the input event happened
    };

    // The events outside a rhythm from now on answer an input event that happened at
    // `happened` (until the next stamp).
    void StampInputEvent(Time happened) { stamp_ = happened; }

    // A rhythm begins now: its first event is scheduled now, its later ones where their
    // waits put them. Ends with EndRhythm.
    void BeginRhythm(Time now) {
        rhythm_ = true;
        starting_ = true;
        deadline_ = now;
    }
    void EndRhythm() {
        rhythm_ = false;
        deadline_.reset();
    }

    enum class Kind { Start, Stop };
    // The time an event the caller makes at the real time now (a tone's start or stop) is
    // scheduled for: within a rhythm the last deadline, unless the caller is late by the
    // slack or more; then, and outside a rhythm, now. A rhythm's first start is its first
    // event, whatever stops came before it (a playback stops any sound before its first
    // tone): the stream's timeline may follow the server there.
    Moment Event(Time now, Kind kind = Kind::Start) {
        if (rhythm_ && deadline_ && now - *deadline_ < RhythmSlack) {
            stamp_.reset();
            const bool first = kind == Kind::Start ? std::exchange(starting_, false) : starting_;
            return {*deadline_, true, !first};
        }
        starting_ = false;
        deadline_ = now;
        // The stamp holds for every event the input event makes (a key's press stops any
        // sound, then starts its own); a later one outside a rhythm is placed from it too,
        // which the service turns into "as soon as it can".
        if (!rhythm_ && stamp_ && *stamp_ <= now && now - *stamp_ < std::chrono::seconds(1))
            return {*stamp_, false, false, true};
        return {now, rhythm_, false};
    }
    // Begins a wait of the given length at the real time now; returns its deadline: the
    // last scheduled time plus the length, unless that lies the slack or more in the past
    // (the caller stalled past the whole wait); then now plus the length.
    Time Wait(Time now, Duration length) {
        if (!deadline_ || now - (*deadline_ + length) >= RhythmSlack) deadline_ = now;
        deadline_ = *deadline_ + length;
        return *deadline_;
    }

private:
    std::optional<Time> deadline_;
    bool rhythm_ = false;
    bool starting_ = false;
    std::optional<Time> stamp_;
};

} // namespace platform
