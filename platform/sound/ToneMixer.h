// SPDX-License-Identifier: MIT
// The tones an output stream sounds, and the samples they make together.
//
// A tone is one image's samples, decoded once into stereo reals, sounded looped or once
// from a start frame until a stop frame of the stream. Each start and stop has a short
// raised-cosine ramp centred on it, so no click is heard and the tone measures exactly
// stop - start frames at half amplitude. A stop is placed by time: the scheduled time of
// the stop less that of the start, counted from the start frame, so a tone is exactly as
// long as the caller scheduled it, however late the call came.
//
// Plain C++ with no sound server: the tests mix in memory.
#pragma once

#include "platform/WaveHeader.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

struct Tone {
    WaveFormat format;
    std::vector<std::uint8_t> raw; // the data area as handed over, to recognise it again
    std::vector<float> frames;     // left, right, left, right, ... in -1..1
    std::int64_t FrameCount() const { return static_cast<std::int64_t>(frames.size() / 2); }
    // Whether an image holds these very samples.
    bool Holds(const std::uint8_t* image, const WaveFormat& facts) const;
};

// A mono image is sounded on both channels.
std::shared_ptr<const Tone> DecodeTone(const std::uint8_t* image, const WaveFormat& facts);

class ToneMixer {
public:
    using Time = std::chrono::steady_clock::time_point;
    static constexpr std::int64_t Forever = INT64_MAX;
    // The ramps every tone of ours starts and ends with: short enough for a crisp dot,
    // long enough that no click is heard.
    static constexpr double RampSeconds = 0.004;

    ToneMixer(std::uint32_t rate, double rampSeconds);

    std::int64_t RampFrames() const { return static_cast<std::int64_t>(ramp_.size()); }

    // A tone at half amplitude from frame `start`, scheduled for `scheduled`; a tone that is
    // not looped ends by itself after its frames.
    void Start(std::shared_ptr<const Tone> tone, bool loop, std::int64_t start, Time scheduled);

    // Ends every sounding tone at its start plus the scheduled time since it. Tones whose
    // end is already written (before `written`) are left alone. Returns the first frame
    // whose samples changed, or nothing.
    std::optional<std::int64_t> StopAll(Time scheduled, std::int64_t written);
    // Ends every tone at frame `frame` at the latest, whatever its schedule: a stop that
    // keeps no rhythm (a key released, the window closed) silences the stream at once, a
    // rhythm's tones queued ahead included. Returns the first frame whose samples changed.
    std::optional<std::int64_t> CutAt(std::int64_t frame);

    // Frames from..from+count, stereo interleaved, into out.
    void Mix(std::int64_t from, std::int64_t count, float* out) const;
    // No tone sounds anywhere in from..to (to excluded).
    bool SilentBetween(std::int64_t from, std::int64_t to) const;
    // A tone still sounds at or after frame `at`.
    bool SoundingAfter(std::int64_t at) const;

    // Forgets tones that ended well before `written` and keeps the list short.
    void Prune(std::int64_t written);

    // The mixer runs on a real-time thread that may not free memory: the tones it lets go
    // are kept until the caller takes them (at every start), into `into`, whose earlier
    // contents go. Neither side allocates once both have had their first call.
    void TakeRetired(std::vector<std::shared_ptr<const Tone>>& into);

private:
    struct Segment {
        std::shared_ptr<const Tone> tone;
        std::int64_t start = 0;
        std::int64_t stop = Forever;
        bool loop = true;
        Time scheduled;
    };
    // The frames a segment is heard in, ramps included: first..end (end excluded).
    std::int64_t AudibleFrom(const Segment& s) const { return s.start - RampFrames() / 2; }
    std::int64_t AudibleTo(const Segment& s) const;
    void Retire(Segment& s);

    std::uint32_t rate_;
    std::vector<float> ramp_; // the rising ramp, one gain per frame
    std::vector<Segment> segments_;
    std::vector<std::shared_ptr<const Tone>> retired_;
};

} // namespace platform
