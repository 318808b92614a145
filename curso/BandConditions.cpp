// SPDX-License-Identifier: MIT
#include "curso/BandConditions.h"

#include "curso/AirSounds.h"
#include "curso/CallSigns.h"
#include "curso/Lists.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>

namespace curso {

namespace {

// Renders a learner's Morse tone together with noise, fading, other stations and static, block by
// block. RenderOnAir sets up the sources from forks of one seeded generator; in RenderMorse's
// callback the clean tone is scaled and faded, the other sounds are summed and filtered, and the
// two are added under a soft limit. SignalAmplitude gives the level the sources are scaled from.
// Sources carry state from block to block, so the blocks must follow one another without gaps.
constexpr double CleanAmplitude = 0.5; // RenderMorse's

// What another station sends in one over: calls, a CQ, a report, a piece of a contact.
std::string Over(AirRandom& random, std::mt19937& words) {
    const ContentLists& lists = ShippedLists();
    const std::string me = RandomCallSign(lists, words), other = RandomCallSign(lists, words);
    switch (random.Below(6)) {
    case 0:
        return "CQ CQ CQ DE " + me + " " + me + " K";
    case 1:
        return "CQ TEST " + me + " " + me;
    case 2:
        return other + " DE " + me + " 5NN " + std::to_string(1 + random.Below(40)) + " K";
    case 3:
        return "TU " + me + " QRZ?";
    case 4:
        return other + " DE " + me + " R TNX FER CALL UR RST 579 579 BK";
    default: {
        const std::vector<std::string> qso = QsoTransmissions(lists, words);
        return qso.empty()
                   ? "QRL?"
                   : qso[static_cast<std::size_t>(random.Below(static_cast<int>(qso.size())))];
    }
    }
}

// A station on a nearby pitch at another speed, on and off the air for the whole round.
KeyedStation Interferer(AirRandom random, const Timing& learner, int pitch, double amplitude,
                        std::int64_t frames, std::uint32_t rate) {
    std::mt19937 words(static_cast<std::mt19937::result_type>(random.Next()));
    // A dot lasts 1.2 / wpm seconds, so a dot of 0.06 s means 20 wpm.
    const double learnerWpm = 1.2 / learner.dot;
    double wpm = random.Between(12, 35);
    // A speed within 3 wpm of the learner's is replaced by one 4 away, so the two can be told
    // apart: beside 20 wpm a drawn 21.5 becomes 24, beside 32 it becomes 28.
    if (std::abs(wpm - learnerWpm) < 3) wpm = learnerWpm < 30 ? learnerWpm + 4 : learnerWpm - 4;
    const int w = static_cast<int>(std::lround(wpm));
    const Timing timing = TimingFor(w, w);
    double offset = random.Between(80, 400) * (random.Below(2) ? 1 : -1);
    // Out of range on one side, the station moves to the other side of the learner's pitch at the
    // same distance.
    if (pitch + offset < MinFrequency || pitch + offset > MaxFrequency) offset = -offset;
    std::vector<KeyDown> spans;
    double at = random.Between(0, 3);
    while (at * rate < static_cast<double>(frames)) {
        AppendKeying(spans, Over(random, words), timing, at, rate);
        at += random.Between(1, 5);
    }
    return KeyedStation(std::move(spans), pitch + offset,
                        amplitude * std::pow(10.0, random.Between(-12, 0) / 20), rate);
}

// Static crashes: lightning far away, heard as bursts of noise that die away in tens of
// milliseconds, often a few strokes together, at random moments about a second apart.
class Crashes {
public:
    Crashes(std::uint64_t seed, double unit, std::uint32_t rate)
        : random_(seed), unit_(unit), rate_(rate) {
        next_ = Gap();
    }
    // `from` must be where the previous call ended. Strokes of a crash begun here may start in a
    // later block; they wait in strokes_, and the sample loop skips them until their start is
    // reached.
    void AddTo(float* in, std::int64_t from, std::size_t count) {
        const std::int64_t to = from + static_cast<std::int64_t>(count);
        while (next_ < to) {
            const int strokes = 1 + random_.Below(4);
            // In dB over unit_: the first stroke is up to 14 dB (five times) stronger, and each
            // later one is 0 to 6 dB weaker than the one before.
            double level = random_.Between(0, 14);
            std::int64_t at = next_;
            for (int s = 0; s < strokes; ++s) {
                strokes_.push_back({at, unit_ * std::pow(10.0, level / 20),
                                    random_.Between(0.004, 0.040) * rate_});
                at += static_cast<std::int64_t>(random_.Between(0.010, 0.120) * rate_);
                level -= random_.Between(0, 6);
            }
            next_ += Gap();
        }
        // The burst rises in a straight line over half a millisecond, 24 frames at 48000 Hz, and
        // decays exponentially from there.
        const double attack = 0.0005 * rate_;
        for (const Stroke& s : strokes_) {
            for (std::int64_t f = std::max(from, s.start); f < to; ++f) {
                const double t = static_cast<double>(f - s.start);
                const double envelope = t < attack ? t / attack : std::exp(-(t - attack) / s.decay);
                in[f - from] += static_cast<float>(s.amplitude * envelope) * random_.Symmetric();
            }
        }
        // After eight decay times about 0.0003 of the stroke is left, so it is dropped and the
        // list stays short. A stroke still to come gives a negative difference and is kept.
        std::erase_if(strokes_, [&](const Stroke& s) {
            return static_cast<double>(to - s.start) > 8 * s.decay;
        });
    }

private:
    struct Stroke {
        std::int64_t start;
        double amplitude, decay; // decay: frames to 1/e
    };
    // An exponentially distributed wait with a mean of 1.2 s: a draw of 0.5 gives 0.69 * 1.2,
    // about 0.83 s. The added frame keeps the gap above zero, so the loop in AddTo moves on.
    std::int64_t Gap() {
        return static_cast<std::int64_t>(-std::log(1 - random_.Uniform()) * 1.2 * rate_) + 1;
    }
    AirRandom random_;
    double unit_;
    std::uint32_t rate_;
    std::int64_t next_;
    std::vector<Stroke> strokes_;
};

float SoftLimit(float x) {
    constexpr float Knee = 0.8f;
    const float size = std::abs(x);
    if (size <= Knee) return x;
    return std::copysign(Knee + (1 - Knee) * std::tanh((size - Knee) / (1 - Knee)), x);
}

} // namespace

int RoundPitch(int frequency, const BandConditions& conditions, std::uint64_t seed) {
    if (!conditions.variedPitch) return frequency;
    // The changed seed keeps this draw apart from the numbers RenderOnAir takes when it is given
    // the same seed.
    AirRandom random(seed ^ 0x9170ULL);
    const int offset =
        static_cast<int>(std::lround(random.Between(-PitchVariation, PitchVariation)));
    return std::clamp(frequency + offset, MinFrequency, MaxFrequency);
}

double SignalAmplitude(const BandConditions& c) {
    // Room for the noise's peaks (about three times its RMS, a little more than the 500 Hz
    // band holds), the other stations and the crashes; a soft limit takes the rare rest.
    const double noise = c.noiseDb ? std::sqrt(0.5 / std::pow(10.0, *c.noiseDb / 10.0)) : 0;
    // At 10 dB the noise RMS is sqrt(0.5 / 10), about 0.22 of the tone's amplitude; the divisor is
    // then 1.78 and the tone drops from 0.5 to about 0.28.
    return CleanAmplitude /
           (1 + 3.5 * noise + 0.4 * std::max(0, c.interferers) + (c.staticCrashes ? 0.5 : 0));
}

bool RenderOnAir(std::string_view keys, const Timing& timing, int pitch, std::uint32_t rate,
                 const BandConditions& c, std::uint64_t seed, const SampleSink& sink) {
    const double amplitude = SignalAmplitude(c);
    const std::int64_t frames = ExportFrames(keys, timing, rate);
    // The order of the Fork() calls decides which numbers each source gets; moving one changes
    // what a given seed sounds like.
    AirRandom random(seed);
    AirRandom noise(random.Fork());
    ReceiverFilter filter(pitch, rate);
    // The white noise's scale that puts an RMS of 1 into the measuring band after the filter.
    const double unit = std::sqrt(3.0 * rate / (2 * filter.InBandGain()));
    const double noiseScale =
        c.noiseDb ? unit * amplitude * std::sqrt(0.5 / std::pow(10.0, *c.noiseDb / 10.0)) : 0;
    std::optional<Fading> fading;
    if (c.fading) fading.emplace(random.Fork(), rate);
    std::vector<KeyedStation> stations;
    std::vector<Fading> stationFading;
    for (int i = 0; i < std::clamp(c.interferers, 0, MaxInterferers); ++i) {
        stations.push_back(
            Interferer(AirRandom(random.Fork()), timing, pitch, amplitude, frames, rate));
        // stationFading[s] belongs to stations[s], so the two lists must grow together.
        stationFading.emplace_back(random.Fork(), rate);
    }
    std::optional<Crashes> crashes;
    if (c.staticCrashes) crashes.emplace(random.Fork(), unit * amplitude, rate);

    // With nothing but the tone, faded or not, the filter and the soft limit are both skipped.
    const bool receiver = c.noiseDb || !stations.empty() || crashes;
    std::vector<float> air(ExportBlockFrames), station(ExportBlockFrames), out(ExportBlockFrames);
    std::int64_t written = 0;
    return RenderMorse(keys, timing, pitch, rate, [&](const float* clean, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = clean[i] * static_cast<float>(amplitude / CleanAmplitude);
        // Fades the tone before the noise is added, so the noise stays level while the signal
        // sinks.
        if (fading) fading->Apply(out.data(), count);
        if (receiver) {
            for (std::size_t i = 0; i < count; ++i)
                air[i] = static_cast<float>(noiseScale) * noise.Symmetric();
            for (std::size_t s = 0; s < stations.size(); ++s) {
                std::fill_n(station.begin(), count, 0.0f);
                stations[s].AddTo(station.data(), written, count);
                if (c.fading) stationFading[s].Apply(station.data(), count);
                for (std::size_t i = 0; i < count; ++i)
                    air[i] += station[i];
            }
            if (crashes) crashes->AddTo(air.data(), written, count);
            for (std::size_t i = 0; i < count; ++i)
                out[i] = SoftLimit(out[i] + filter.Step(air[i]));
        }
        // The position in the whole round, from which the stations and crashes find their place in
        // the next block.
        written += static_cast<std::int64_t>(count);
        return sink(out.data(), count);
    });
}

} // namespace curso
