// SPDX-License-Identifier: MIT
// What the sound service's output stream is doing, and what to do next: one phase, told
// each event with its moment, answering with one action.
//
//   None ──play──▶ Opening ──opened──▶ Playing ◀──────────────────────────┐
//                   ▲  (the setup thread tries now, then every retry      │ woken
//                   │   interval, until IdleAfter after the last play)    │
//        lost ──────┘                                                     │
//   Playing ──quiet for IdleAfter──▶ RestPending ──resting stream ready──▶ Resting ──play──▶ Waking
//        (a stream libpulse asks about is replaced by a corked one that it does not ask about;
//         one we ask about ourselves, or a refusal, is simply corked)
//   Playing ──a question unanswered for StallAfter, at a play──▶ Stalled (plays dropped)
//   Playing, Stalled ──the answer comes after StallAfter──▶ AfterStall ──play──▶ reopen
//
// Why a stall ends in a new stream: what the server still holds of ours was placed for
// moments that have passed, and its clock has moved against ours; a new stream starts from
// the server's word, so the rest of a rhythm keeps its grid and nothing stale sounds.
//
// Why two kinds of stream: libpulse asks the server for a stream's position every 1.5 s for
// as long as the stream exists (on PipeWire even with the device asleep), which would wake
// the program and the server all evening at rest. A stream opened to play keeps those
// questions (one that a restarted server links late relies on them); the stream that takes
// its place at rest has none, and while it plays the setup thread asks for its position:
// FirstPositionAfter after the wake, then at doubling intervals up to the longest.
//
// Plain C++ with no libpulse and no clock of its own: the service tells every event under
// the loop's lock, and carries out the action (the actions that involve the setup thread
// wake it: it then asks SetupWork what to do). Tested as a table on a virtual clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace platform {

class StreamLifecycle {
public:
    using Time = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;
    static constexpr Time Never = Time::max();

    // Without a tone for this long the stream rests and the device may sleep.
    static constexpr Duration IdleAfter = std::chrono::seconds(30);
    // A question the server leaves unanswered this long is a stall: it has stopped (a
    // suspended or restarting server, a machine swapping), not merely a busy moment.
    static constexpr Duration StallAfter = std::chrono::milliseconds(500);
    // Our own questions for a woken stream's position: soon after the wake, then at
    // doubling intervals up to the longest (as libpulse asks for a stream opened to play),
    // so that the clock read between tones is never more than that far from the server's.
    static constexpr Duration FirstPositionAfter = std::chrono::milliseconds(10);
    static constexpr Duration LongestPositionInterval = std::chrono::milliseconds(1500);

    enum class Phase : std::uint8_t {
        None,        // no stream, and none is being opened
        Opening,     // a stream is being opened, or the setup thread tries again later
        Playing,     // a stream runs: a tone starts at once
        RestPending, // silent for IdleAfter: a corked stream is being opened in this one's place
        Resting,     // corked; the next play wakes it
        Waking,      // being uncorked
        Stalled,     // the server leaves a question unanswered: plays are dropped
        AfterStall,  // the server answered after a stall: the next play opens a new stream
    };
    // Who asks the server for the stream's position while it plays.
    enum class Positions : std::uint8_t { Libpulse, Ours };

    enum class Action : std::uint8_t {
        Nothing,
        OpenLater,     // wake the setup thread: it opens a stream, and tries again meanwhile
        Open,          // (setup thread) connect and open a stream now
        Reopen,        // open a new stream now, in this one's place, then play again
        Start,         // place the tone
        ProbeAndStart, // ask the server a question (then tell ProbeSent) and place the tone
        Drop,          // the server stands still: this tone is dropped
        Uncork,        // wake the resting stream (then tell Woken), then play again
        AskRest,       // wake the setup thread: it opens a corked stream for the rest
        OpenResting,   // (setup thread) open a corked stream without libpulse's questions
        SwapToResting, // the corked stream takes the place of this one, which goes
        Cork,          // cork this stream, and wake the setup thread: no more questions
        AskPositionAt, // wake the setup thread: the stream's position is due at `at`
        AskPosition,   // (setup thread) ask the server for the stream's position now
        CutQueued,     // silence what the server still holds of ours
    };
    // For AskPositionAt, when the question is due. For the setup thread's Nothing, when to
    // ask SetupWork again unless woken before (Never: only when woken).
    struct Step {
        Action action = Action::Nothing;
        Time at = Never;
    };

    // `retryInterval`: how soon the setup thread tries again after a failed open.
    // `restAfter`: how long without a tone before the stream rests (IdleAfter but in tests
    // that only need some rest to have happened).
    explicit StreamLifecycle(Duration retryInterval, Duration restAfter = IdleAfter)
        : retryInterval_(retryInterval), restAfter_(restAfter) {}

    Phase CurrentPhase() const { return phase_; }
    Positions PositionsAskedBy() const { return positions_; }
    static const char* Name(Phase phase);
    static const char* Name(Action action);

    // --- the caller's thread ---

    // A tone is asked for; `sameFormat` when the image's format is the stream's. The
    // actions Reopen and Uncork are followed, once done, by Play again.
    Step Play(Time now, bool sameFormat);
    // The server was asked the question a ProbeAndStart called for.
    Step ProbeSent(Time now);
    // A tone started or stopped: the stream is in use.
    Step Sounded(Time now);
    // The resting stream is uncorked.
    Step Woken(Time now);

    // --- any thread that opens or loses the stream ---

    // Opening a stream begins (the one there was, if any, is gone).
    Step OpenStarted(Time now);
    // The stream opened (to play, with libpulse's questions) is ready.
    Step Opened(Time now);
    // No stream: the server refused, did not answer, or could not be reached.
    Step OpenFailed(Time now);
    // The server stopped answering and the link is dropped: the setup thread opens a
    // stream again, and tries for as long as the program is in use.
    Step Lost(Time now);
    // The stream ended on the server's side (it went away): the next play asks for one.
    Step StreamGone(Time now);

    // --- the loop's thread ---

    // The server asked for samples; `sounding` when a tone sounds in them.
    Step WriteRequest(Time now, bool sounding);
    // The question of a ProbeAndStart is answered.
    Step ProbeAnswered(Time now);
    // Our question for the position is answered (or could not be asked).
    Step PositionAnswered(Time now);
    // The output ran out of samples: the stream's clock moved on its own. Taken (and
    // forgotten) by the next tone, to take the timeline anew.
    void RanDry() { ranDry_ = true; }
    bool TakeRanDry();

    // --- the setup thread ---

    // What the setup thread does now, one action at a time: called until it says Nothing,
    // whose `at` says when to call again.
    Step SetupWork(Time now);
    // The corked stream of an OpenResting is ready, or could not be opened (then the
    // stream is corked as it is, rather than not at all). A tone in the meantime keeps the
    // playing stream, which rests at the next long silence.
    Step RestingReady(Time now);
    Step RestRefused(Time now);

private:
    bool HasStream() const;
    bool Uncorked() const;
    bool AskingPositions() const;
    void NewStream();
    void WantStream(Time now);
    Step RestOutcome(Time now, bool resting);

    Duration retryInterval_;
    Duration restAfter_;
    Phase phase_ = Phase::None;
    Positions positions_ = Positions::Libpulse;
    Time lastSound_{};
    // The setup thread's tries: the next, and until when a stream is wanted.
    Time nextTry_ = Never;
    Time wantedUntil_{};
    // The question asked at a start to tell a stall, while it is unanswered.
    std::optional<Time> probeSent_;
    // Our position questions, while a stream of ours plays.
    Time positionDue_ = Never;
    Duration positionInterval_{};
    bool positionOutstanding_ = false;
    bool ranDry_ = false;
};

} // namespace platform
