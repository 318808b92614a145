// SPDX-License-Identifier: MIT
#include "curso/AirSounds.h"

#include "curso/BandConditions.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace curso {

namespace {
constexpr double Pi = std::numbers::pi;
constexpr double RampSeconds = 0.004; // as the learner's tone (platform::ToneMixer)
} // namespace

std::uint64_t AirRandom::Next() {
    // The state moves by a fixed step and only the copy is scrambled; unsigned overflow wraps by
    // definition, so a seed gives the same numbers everywhere.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

ReceiverFilter::ReceiverFilter(double centre, std::uint32_t rate, double width) {
    // Three equal sections are each 1 dB down where the three together are 3 dB down:
    // (x Q)^2 = 10^0.1 - 1 with x = f/f0 - f0/f, about 2 df / f0 near the centre.
    const double q = std::sqrt(std::pow(10.0, 0.1) - 1) * centre / width;
    const double w0 = 2 * Pi * centre / rate;
    const double alpha = std::sin(w0) / (2 * q);
    const double a0 = 1 + alpha;
    // Dividing by a0 makes the leading feedback coefficient 1, so it is not stored. Each section
    // then has a gain of 1 at the centre.
    for (Section& s : sections_)
        s = Section{alpha / a0, -alpha / a0, -2 * std::cos(w0) / a0, (1 - alpha) / a0};
    // The power gain over the measuring band, summed at 1 Hz steps.
    const double low = std::max(1.0, centre - NoiseBandwidth / 2);
    // The band is cut short of 0 Hz and of half the sample rate.
    const double high = std::min(rate / 2.0 - 1, centre + NoiseBandwidth / 2);
    for (double f = low; f <= high; f += 1) {
        const std::complex<double> z = std::polar(1.0, -2 * Pi * f / rate); // z^-1
        double power = 1;
        for (const Section& s : sections_) {
            const std::complex<double> h = (s.b0 + s.b2 * z * z) / (1.0 + s.a1 * z + s.a2 * z * z);
            // std::norm is the squared magnitude, a power gain; sections in series multiply.
            power *= std::norm(h);
        }
        inBand_ += power;
    }
}

float ReceiverFilter::Step(float x) {
    double v = x;
    for (Section& s : sections_) {
        // Transposed direct form II.
        const double y = s.b0 * v + s.z1;
        // z1 needs the old z2, so it must be updated before z2 is.
        s.z1 = -s.a1 * y + s.z2;
        s.z2 = s.b2 * v - s.a2 * y;
        v = y;
    }
    return static_cast<float>(v);
}

Fading::Fading(std::uint64_t seed, std::uint32_t rate) : random_(seed), rate_(rate) {
    Draw();
    phase_ = random_.Uniform(); // somewhere within its first fade
}

void Fading::Draw() {
    // A rate in fades per second becomes phase per frame: 0.5 Hz at 48000 frames per second takes
    // 96000 frames for one fade.
    step_ = random_.Between(MinFadeHz, MaxFadeHz) / rate_;
    depthDb_ = random_.Between(MinFadeDb, MaxFadeDb);
}

double Fading::Gain() const {
    // The loss is 0 dB at phase 0 and 1 and deepest at 0.5: a 20 dB fade gives a gain of 0.1
    // there, and 10 dB down, about 0.32, at 0.25.
    const double down = depthDb_ * (1 - std::cos(2 * Pi * phase_)) / 2;
    return std::pow(10.0, -down / 20);
}

void Fading::Apply(float* samples, std::size_t count) {
    // The gain is worked out every few milliseconds and followed in straight lines between:
    // the fastest fade takes a second.
    constexpr std::size_t Stride = 64;
    for (std::size_t i = 0; i < count; i += Stride) {
        const std::size_t n = std::min(Stride, count - i);
        const double from = Gain();
        phase_ += step_ * static_cast<double>(n);
        if (phase_ >= 1) { // at full strength between two fades: no step in the gain
            phase_ -= 1;
            Draw();
        }
        // The next stride starts from this same gain. k / n stays below 1, so the shared point is
        // not applied twice.
        const double to = Gain();
        for (std::size_t k = 0; k < n; ++k)
            samples[i + k] *= static_cast<float>(from + (to - from) * static_cast<double>(k) /
                                                            static_cast<double>(n));
    }
}

void AppendKeying(std::vector<KeyDown>& spans, std::string_view text, const Timing& timing,
                  double& at, std::uint32_t rate) {
    for (const Element& e : Rhythm(text, timing)) {
        // Both ends are rounded from the running time in seconds, so rounding errors do not add up
        // over a long text.
        spans.push_back({std::llround(at * rate), std::llround((at + e.tone) * rate)});
        at += e.tone + e.gapAfter;
    }
}

KeyedStation::KeyedStation(std::vector<KeyDown> spans, double pitch, double amplitude,
                           std::uint32_t rate)
    : spans_(std::move(spans)), pitch_(pitch), amplitude_(amplitude), step_(2 * Pi * pitch / rate),
      ramp_(std::max<std::int64_t>(2, std::llround(RampSeconds * rate))) {
    rampShape_.resize(static_cast<std::size_t>(ramp_));
    // The half-frame offset makes the table symmetric: entries equally far from its two ends add
    // up to 1.
    for (std::int64_t i = 0; i < ramp_; ++i)
        rampShape_[static_cast<std::size_t>(i)] = static_cast<float>(
            0.5 - 0.5 * std::cos(Pi * (static_cast<double>(i) + 0.5) / static_cast<double>(ramp_)));
}

void KeyedStation::AddTo(float* out, std::int64_t from, std::size_t count) {
    const std::int64_t to = from + static_cast<std::int64_t>(count);
    // The ramps straddle the key times. At 48000 frames per second ramp_ is 192, so a start at
    // 1000 rises over frames 904 to 1095.
    const std::int64_t half = ramp_ / 2;
    // next_ only moves forward, so a span passed here is not looked at again; hence frames must be
    // asked for in order.
    while (next_ < spans_.size() && spans_[next_].stop + half <= from)
        ++next_;
    // A separate index is used because a span reaching past this block is needed again in the next
    // call. Stopping at the first later span relies on their order.
    for (std::size_t k = next_; k < spans_.size() && spans_[k].start - half < to; ++k) {
        const KeyDown& s = spans_[k];
        const std::int64_t rise = s.start - half, fall = s.stop - half;
        const std::int64_t begin = std::max(from, rise),
                           end = std::min(to, s.stop + (ramp_ - half));
        for (std::int64_t f = begin; f < end; ++f) {
            float envelope = 1;
            if (f - rise < ramp_) envelope = rampShape_[static_cast<std::size_t>(f - rise)];
            // Multiplying lets the fall begin before the rise has ended, so a span shorter than
            // the ramp peaks lower instead of jumping.
            if (f >= fall) envelope *= 1 - rampShape_[static_cast<std::size_t>(f - fall)];
            // The phase comes from the absolute frame number, so the sine runs on unbroken across
            // blocks. Adding to `out` keeps what is already mixed there.
            out[f - from] += static_cast<float>(amplitude_ * envelope *
                                                std::sin(step_ * static_cast<double>(f)));
        }
    }
}

} // namespace curso
