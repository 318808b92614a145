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
// of the call, the short lead of a key later. So that a wake-up late by up to the slack (on
// a busy machine, milliseconds) still lands on time, the caller's waits within a rhythm end
// the slack before their deadlines: each start and stop is handed over ahead of its time,
// and every tone and gap is as long as the caller asked, to the frame, while the rhythm's
// first tone sounds as soon as a key's. A caller later than that (the machine stalled it)
// goes on from the real time: that one gap is longer, and nothing after it is shortened.
//
// Anything else (a key just pressed or released) carries its own moment to the sound
// service: when the window system says the key moved, or none (the moment the service
// handles it). It is placed with the service's short lead, so it sounds at once and a
// key's tone lasts as long as the key was held.
#pragma once

#include <chrono>
#include <optional>
#include <utility>

namespace platform {

class Schedule {
public:
    using Time = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    // How late a caller of a rhythm may wake and still be placed on its schedule: its waits
    // end this long before their deadlines. The window thread runs at a high priority:
    // with 8 busy processes and a parallel build beside them it woke at most 15 ms late,
    // 7.4 ms in 99 of 100 events (bench/window_lateness.py).
    static constexpr Duration RhythmSlack = std::chrono::milliseconds(20);

    struct Moment {
        Time at;
        bool rhythm;          // part of a rhythm: placed with the rhythm lead
        bool continues;       // a rhythm runs through it: the stream's timeline must not step
        bool stamped = false; // outside a rhythm: `at` is when the input event happened
    };
    // What a key's events are for: the moment the window system says the key moved.
    static Moment InputEvent(Time happened) { return {happened, false, false, true}; }
    // A start that a key's event set going at a moment of its own (a keyer's next
    // element): it sounds as far behind that moment as the start before it did behind its
    // own, so the silence between them is exact however late the first was answered.
    static Moment AfterInputEvent(Time due) { return {due, false, true, true}; }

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
            const bool first = kind == Kind::Start ? std::exchange(starting_, false) : starting_;
            return {*deadline_, true, !first};
        }
        starting_ = false;
        deadline_ = now;
        return {now, rhythm_, false};
    }
    // When a wait ending at `deadline` wakes its caller: within a rhythm the slack before,
    // so that the next start or stop reaches the sound service ahead of its time; else at
    // the deadline.
    Time WakeTime(Time deadline) const { return rhythm_ ? deadline - RhythmSlack : deadline; }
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
};

// When a start or a stop is for, as it travels with the call to the sound service; none:
// the moment the service handles it.
using When = std::optional<Schedule::Moment>;

} // namespace platform
