// SPDX-License-Identifier: MIT
#include "platform/sound/StreamLifecycle.h"

#include <algorithm>
#include <utility>

namespace platform {

using Phase = StreamLifecycle::Phase;
using Action = StreamLifecycle::Action;
using Step = StreamLifecycle::Step;

const char* StreamLifecycle::Name(Phase phase) {
    switch (phase) {
    case Phase::None:
        return "none";
    case Phase::Opening:
        return "opening";
    case Phase::Playing:
        return "playing";
    case Phase::RestPending:
        return "rest-pending";
    case Phase::Resting:
        return "resting";
    case Phase::Waking:
        return "waking";
    case Phase::Stalled:
        return "stalled";
    case Phase::AfterStall:
        return "after-stall";
    }
    return "?";
}

const char* StreamLifecycle::Name(Action action) {
    switch (action) {
    case Action::Nothing:
        return "nothing";
    case Action::OpenLater:
        return "open-later";
    case Action::Open:
        return "open";
    case Action::Reopen:
        return "reopen";
    case Action::Start:
        return "start";
    case Action::ProbeAndStart:
        return "probe-and-start";
    case Action::Drop:
        return "drop";
    case Action::Uncork:
        return "uncork";
    case Action::AskRest:
        return "ask-rest";
    case Action::OpenResting:
        return "open-resting";
    case Action::SwapToResting:
        return "swap-to-resting";
    case Action::Cork:
        return "cork";
    case Action::AskPositionAt:
        return "ask-position-at";
    case Action::AskPosition:
        return "ask-position";
    case Action::CutQueued:
        return "cut-queued";
    }
    return "?";
}

// A stream that exists and is ours to play on or to rest.
bool StreamLifecycle::HasStream() const {
    return phase_ != Phase::None && phase_ != Phase::Opening;
}

// A stream that runs, whatever the server makes of it.
bool StreamLifecycle::Uncorked() const {
    return phase_ == Phase::Playing || phase_ == Phase::RestPending || phase_ == Phase::Stalled ||
           phase_ == Phase::AfterStall;
}

bool StreamLifecycle::AskingPositions() const {
    return positions_ == Positions::Ours && positionDue_ != Never && Uncorked();
}

// Whatever was known of the stream before belongs to it, not to the next one.
void StreamLifecycle::NewStream() {
    probeSent_.reset();
    positionDue_ = Never;
    positionOutstanding_ = false;
    ranDry_ = false;
}

// The setup thread tries now, and again every retry interval for as long as the program
// is in use, so that the sound is back by the time the user plays again.
void StreamLifecycle::WantStream(Time now) {
    phase_ = Phase::Opening;
    wantedUntil_ = now + restAfter_;
    nextTry_ = now;
}

Step StreamLifecycle::Play(Time now, bool sameFormat) {
    switch (phase_) {
    case Phase::None:
    case Phase::Opening:
        // Silent: the caller never waits for a server that may take seconds to come back.
        WantStream(now);
        return {Action::OpenLater};
    case Phase::Waking:
        return {Action::Drop}; // a wake is waited for: no play comes in the meantime
    case Phase::AfterStall:
        return {Action::Reopen};
    case Phase::Resting:
        if (!sameFormat) return {Action::Reopen};
        phase_ = Phase::Waking;
        return {Action::Uncork};
    case Phase::Playing:
    case Phase::RestPending:
    case Phase::Stalled:
        break;
    }
    if (!sameFormat) return {Action::Reopen};
    // A tone while a rest is being set up keeps this stream: it rests at the next silence.
    phase_ = Phase::Playing;
    if (!probeSent_) return {Action::ProbeAndStart};
    if (now - *probeSent_ < StallAfter) return {Action::Start};
    // The server stands still: a tone placed now would sound whenever it goes on, out of
    // its rhythm or after the playback.
    phase_ = Phase::Stalled;
    return {Action::Drop};
}

Step StreamLifecycle::ProbeSent(Time now) {
    if (HasStream()) probeSent_ = now;
    return {};
}

Step StreamLifecycle::Sounded(Time now) {
    lastSound_ = now;
    return {};
}

Step StreamLifecycle::Woken(Time now) {
    if (phase_ != Phase::Waking) return {};
    phase_ = Phase::Playing;
    // A tone follows: the server's requests for samples meanwhile must not find the stream
    // idle and rest it again.
    lastSound_ = now;
    if (positions_ == Positions::Libpulse) return {};
    positionDue_ = now + FirstPositionAfter;
    positionInterval_ = 2 * FirstPositionAfter;
    return {Action::AskPositionAt, positionDue_};
}

Step StreamLifecycle::OpenStarted(Time now) {
    phase_ = Phase::Opening;
    lastSound_ = now;
    NewStream();
    return {};
}

Step StreamLifecycle::Opened(Time now) {
    phase_ = Phase::Playing;
    positions_ = Positions::Libpulse;
    lastSound_ = now; // a new stream does not rest before it has had a tone
    nextTry_ = Never;
    NewStream();
    return {};
}

Step StreamLifecycle::OpenFailed(Time) {
    phase_ = nextTry_ == Never ? Phase::None : Phase::Opening;
    NewStream();
    return {};
}

Step StreamLifecycle::Lost(Time now) {
    NewStream();
    WantStream(now);
    return {Action::OpenLater};
}

Step StreamLifecycle::StreamGone(Time) {
    if (!HasStream()) return {};
    phase_ = Phase::None;
    NewStream();
    return {};
}

Step StreamLifecycle::WriteRequest(Time now, bool sounding) {
    if (sounding || !Uncorked() || phase_ == Phase::RestPending || now - lastSound_ < restAfter_)
        return {};
    if (positions_ == Positions::Libpulse) {
        // Opening the corked stream waits on the server: not on the loop's thread.
        phase_ = Phase::RestPending;
        return {Action::AskRest};
    }
    phase_ = Phase::Resting;
    return {Action::Cork};
}

Step StreamLifecycle::ProbeAnswered(Time now) {
    if (!probeSent_) return {};
    const bool afterStall = now - *probeSent_ >= StallAfter;
    probeSent_.reset();
    // A corked stream has nothing queued, and its wake takes the server's clock anew.
    if (!afterStall || !Uncorked()) return {};
    phase_ = Phase::AfterStall;
    return {Action::CutQueued};
}

Step StreamLifecycle::PositionAnswered(Time) {
    positionOutstanding_ = false;
    return {};
}

bool StreamLifecycle::TakeRanDry() {
    return std::exchange(ranDry_, false);
}

Step StreamLifecycle::SetupWork(Time now) {
    if (phase_ == Phase::Opening && nextTry_ <= now) {
        nextTry_ = now < wantedUntil_ ? now + retryInterval_ : Never;
        return {Action::Open};
    }
    if (phase_ == Phase::RestPending) return {Action::OpenResting};
    if (AskingPositions() && positionDue_ <= now) {
        positionDue_ = now + positionInterval_;
        positionInterval_ = std::min(2 * positionInterval_, LongestPositionInterval);
        if (!positionOutstanding_) {
            positionOutstanding_ = true;
            return {Action::AskPosition};
        }
    }
    const Time retry = phase_ == Phase::Opening ? nextTry_ : Never;
    return {Action::Nothing, std::min(retry, AskingPositions() ? positionDue_ : Never)};
}

Step StreamLifecycle::RestingReady(Time now) {
    return RestOutcome(now, true);
}

Step StreamLifecycle::RestRefused(Time now) {
    return RestOutcome(now, false);
}

Step StreamLifecycle::RestOutcome(Time now, bool resting) {
    if (Uncorked() && now - lastSound_ >= restAfter_) {
        phase_ = Phase::Resting;
        if (!resting) return {Action::Cork}; // libpulse's questions and all
        positions_ = Positions::Ours;
        NewStream();
        return {Action::SwapToResting};
    }
    if (phase_ == Phase::RestPending) phase_ = Phase::Playing;
    return {};
}

} // namespace platform
