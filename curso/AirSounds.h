// SPDX-License-Identifier: MIT
// The pieces the band's sounds are made of: a seeded random source that gives the same
// numbers on every machine, a receiver's CW filter, HF fading, and a station keying a
// text at its own pitch and speed.
#pragma once

#include "curso/Timing.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace curso {

// splitmix64: small, fast and the same everywhere (the standard distributions are not).
class AirRandom {
public:
    explicit AirRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; } // 0..1
    double Between(double low, double high) { return low + (high - low) * Uniform(); }
    int Below(int n) { return static_cast<int>(Uniform() * n); }
    float Symmetric() { return static_cast<float>(2 * Uniform() - 1); } // -1..1, variance 1/3
    // A seed for another stream of numbers, independent of this one's next.
    std::uint64_t Fork() { return Next() ^ 0x5DEECE66DULL; }

private:
    std::uint64_t state_;
};

// A CW receiver's filter centred on `centre` Hz: three band-pass sections, together about
// `width` Hz wide at their half-power points.
class ReceiverFilter {
public:
    ReceiverFilter(double centre, std::uint32_t rate, double width = 500);
    float Step(float x);
    // The filter's power gain summed over the NoiseBandwidth band centred on `centre`, in
    // Hz: white noise of variance v comes out with v * 2 / rate * InBandGain() in it.
    double InBandGain() const { return inBand_; }

private:
    struct Section {
        double b0, b2, a1, a2; // b1 is 0 for a band-pass
        double z1 = 0, z2 = 0;
    };
    std::array<Section, 3> sections_;
    double inBand_ = 0;
};

// Slow changes of a signal's strength: one fade after another, each its own depth
// (MinFadeDb..MaxFadeDb) and rate (MinFadeHz..MaxFadeHz), from full strength down and
// back, with no step between fades.
class Fading {
public:
    Fading(std::uint64_t seed, std::uint32_t rate);
    // Gains for the next `count` frames, multiplied into `samples`.
    void Apply(float* samples, std::size_t count);

private:
    double Gain() const;
    void Draw();
    AirRandom random_;
    std::uint32_t rate_;
    double phase_ = 0; // 0..1 through the current fade
    double step_ = 0;  // of phase per frame
    double depthDb_ = 0;
};

// A tone's key-down spans, in frames, in order.
struct KeyDown {
    std::int64_t start, stop;
};

// The spans of `text` keyed at `timing` from `at` seconds on; `at` is moved past its end.
void AppendKeying(std::vector<KeyDown>& spans, std::string_view text, const Timing& timing,
                  double& at, std::uint32_t rate);

// Another station: its spans keyed at `pitch` Hz and `amplitude`, with the same 4 ms
// raised-cosine ramps as the learner's tone (half amplitude at each start and stop).
class KeyedStation {
public:
    KeyedStation(std::vector<KeyDown> spans, double pitch, double amplitude, std::uint32_t rate);
    // Adds its frames from..from+count to `out`; the frames are asked for in order.
    void AddTo(float* out, std::int64_t from, std::size_t count);
    const std::vector<KeyDown>& Spans() const { return spans_; }
    double Pitch() const { return pitch_; }

private:
    std::vector<KeyDown> spans_;
    std::size_t next_ = 0;
    double pitch_, amplitude_, step_;
    std::int64_t ramp_;
    std::vector<float> rampShape_;
};

} // namespace curso
