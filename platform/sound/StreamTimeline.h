// SPDX-License-Identifier: MIT
// Where a moment of the clock falls on an output stream's frames.
//
// Tones are placed on a timeline taken from the steady clock: frame `anchorFrame` was
// playing at `anchorTime`, and the stream advances at its rate from there. The server's
// report of its playing position keeps the timeline honest, but the report is noisy (a
// millisecond or so, more for a resampled stream), so it is heeded in three ways:
//   - within the tolerance it is ignored;
//   - beyond it, while a rhythm runs (the tone continues a chain of scheduled waits), the
//     timeline is nudged toward it by at most a small step per tone, far below what an ear
//     or a rhythm test notices, yet enough to follow a sound card's clock drift;
//   - beyond it, with no rhythm to keep (a first tone, a key pressed), it is followed at
//     once;
//   - when the output ran dry, or the two are a jump apart, the timeline is taken anew
//     (the stream itself has moved: a stall, a suspended device woken again).
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

struct StreamTimelineLimits {
    double toleranceSeconds = 0.003;
    double slewSeconds = 0.00004; // per tone in a rhythm: 4 frames at 96 kHz
    double jumpSeconds = 0.050;
};

class StreamTimeline {
public:
    using Time = std::chrono::steady_clock::time_point;
    using Limits = StreamTimelineLimits;

    explicit StreamTimeline(std::uint32_t rate, Limits limits = {})
        : rate_(rate), limits_(limits) {}

    bool Anchored() const { return anchored_; }
    // Forget the timeline: the next Observe takes it from the server's word.
    void Reset() { anchored_ = false; }

    // The frame playing at a moment, by the timeline.
    std::int64_t FrameAt(Time t) const;

    // The server says `playingFrame` was playing at `now`; `ranDry` when the output ran out
    // of samples since the last observation; `inRhythm` when the tone about to be placed
    // continues a rhythm. Returns the correction made, in frames.
    std::int64_t Observe(std::int64_t playingFrame, Time now, bool ranDry, bool inRhythm);

    std::int64_t Frames(double seconds) const;

private:
    std::int64_t SlewFrames() const; // never below one frame

    std::uint32_t rate_;
    Limits limits_;
    bool anchored_ = false;
    Time anchorTime_{};
    std::int64_t anchorFrame_ = 0;
};

} // namespace platform
