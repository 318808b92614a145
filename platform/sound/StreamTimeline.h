// SPDX-License-Identifier: MIT
// Where a moment of the clock falls on an output stream's frames.
//
// Tones are placed on a timeline taken from the steady clock: frame `anchorFrame` was
// playing at `anchorTime`, and the stream advances at its rate from there. The server's
// report of its playing position keeps the timeline honest, but the report is noisy (a
// millisecond or so, more for a resampled stream) and, on PulseAudio 16 at least, runs
// ahead of the samples really played by some 150 parts per million (measured against a
// recording of the output, which keeps to the steady clock within 0.1 ppm). Any step of
// the timeline while a rhythm runs would show as a gap of the wrong length, so the report
// is heeded in three ways:
//   - within the tolerance (a few milliseconds, well inside the lead a tone is placed
//     with) it is ignored;
//   - beyond it, the timeline follows at the first tone with no rhythm to keep (the first
//     of a playback, a key pressed), never in the middle of a rhythm;
//   - when the output ran dry, or the two are a jump apart, the timeline is taken anew at
//     once (the stream itself has moved: a stall, a suspended device woken again).
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

class StreamTimeline {
public:
    using Time = std::chrono::steady_clock::time_point;
    // A report within this of the timeline is noise; one this far off is a jump.
    static constexpr double ToleranceSeconds = 0.003;
    static constexpr double JumpSeconds = 0.050;

    explicit StreamTimeline(std::uint32_t rate) : rate_(rate) {}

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
    std::uint32_t rate_;
    bool anchored_ = false;
    Time anchorTime_{};
    std::int64_t anchorFrame_ = 0;
};

} // namespace platform
