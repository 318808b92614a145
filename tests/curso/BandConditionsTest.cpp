// SPDX-License-Identifier: MIT
#include "curso/BandConditions.h"
#include "curso/InBand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <set>
#include <vector>

using namespace curso;

namespace {

// Spans and samples line up because both use this rate. It puts the top of the spectrum at 8000
// Hz, and Rate / 50 and Rate / 100 come out whole, at 320 and 160 frames.
constexpr std::uint32_t Rate = 16000;
constexpr int Pitch = 700;

// Gathers the blocks handed to the callback into one vector, in order, so that a frame number from
// Spans indexes it directly.
std::vector<float> Render(std::string_view keys, const Timing& timing, const BandConditions& c,
                          std::uint64_t seed = 1, int pitch = Pitch) {
    std::vector<float> samples;
    RenderOnAir(keys, timing, pitch, Rate, c, seed, [&](const float* s, std::size_t n) {
        samples.insert(samples.end(), s, s + n);
        return true;
    });
    return samples;
}

// The learner's key-down spans in frames, from the course's timing alone.
std::vector<std::pair<std::int64_t, std::int64_t>> Spans(std::string_view text,
                                                         const Timing& timing) {
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    // The first element starts after the export's leading margin; without that offset every span
    // would fall early. Time adds up in seconds and is rounded only on output, so rounding errors
    // do not pile up: a start at 0.5 s with a 0.06 s tone gives frames 8000 to 8960.
    double at = ExportMargin;
    for (const Element& e : Rhythm(text, timing)) {
        spans.emplace_back(std::llround(at * Rate), std::llround((at + e.tone) * Rate));
        at += e.tone + e.gapAfter;
    }
    return spans;
}

std::vector<double> InBand(const std::vector<float>& samples, double centre) {
    return test::InBand(samples, centre, NoiseBandwidth, Rate);
}

// The tone over the noise in the band, as a listener's filter hears it: the power while
// the key is down (tone and noise) and while it is up (noise), well inside each.
double MeasuredDb(const std::vector<float>& samples, std::string_view text, const Timing& timing,
                  double centre) {
    const std::vector<double> band = InBand(samples, centre);
    std::vector<int> state(samples.size(), 0); // 1 down, -1 up, 0 near an edge
    // A 60 ms dot spans 960 frames; with 320 taken off each end, 320 are left to measure.
    const std::int64_t guard = Rate / 50;      // 20 ms: the filter's ringing and the ramps
    std::int64_t upFrom = 0;
    const auto mark = [&](std::int64_t from, std::int64_t to, int s) {
        // A span shorter than two guards marks nothing, and a negative start is raised to 0. The
        // end is not clamped, so it must lie within the samples.
        for (std::int64_t f = std::max<std::int64_t>(0, from); f < to; ++f)
            state[static_cast<std::size_t>(f)] = s;
    };
    for (const auto& [start, stop] : Spans(text, timing)) {
        mark(upFrom + guard, start - guard, -1);
        mark(start + guard, stop - guard, 1);
        upFrom = stop;
    }
    mark(upFrom + guard, static_cast<std::int64_t>(samples.size()) - guard, -1);
    double down = 0, up = 0;
    int downs = 0, ups = 0;
    for (std::size_t i = 0; i < band.size(); ++i) {
        if (state[i] > 0) down += band[i] * band[i], ++downs;
        if (state[i] < 0) up += band[i] * band[i], ++ups;
    }
    down /= downs;
    up /= ups;
    // The key-down power holds tone and noise together, so the noise is subtracted first: 11 down
    // and 1 up give 10 dB, while 2 down and 1 up give 0 dB. There must be marked frames of both
    // kinds.
    return 10 * std::log10((down - up) / up);
}

const std::string Text = "PARIS QRL CQ DE PY2ABC 5NN TU 73 KM THE QUICK FOX";

} // namespace

TEST(BandConditions, NoiseStandsTheAskedDecibelsBelowTheToneInA500HzBand) {
    const Timing timing = TimingFor(20, 10);
    // The measuring filter moves with the pitch, so the ratio has to hold wherever the tone lies,
    // not just at the default.
    for (const auto& [db, pitch] : {std::pair{0, 700}, {6, 500}, {15, 1100}, {30, 700}}) {
        BandConditions c;
        c.noiseDb = db;
        const double measured = MeasuredDb(Render(Text, timing, c, 7, pitch), Text, timing, pitch);
        EXPECT_NEAR(measured, db, 0.5) << db << " dB at " << pitch << " Hz";
    }
}

TEST(BandConditions, NoiseIsHeardThroughTheReceiversFilterNotAsHiss) {
    BandConditions c;
    c.noiseDb = 0;
    const Timing timing = TimingFor(20, 20);
    const std::vector<float> samples = Render("E", timing, c);
    double total = 0, near = 0;
    const std::vector<double> band = InBand(samples, Pitch);
    for (std::size_t i = 0; i < samples.size(); ++i)
        total += samples[i] * samples[i], near += band[i] * band[i];
    // Most of the noise lies within the CW filter's band; white noise would have 500/8000.
    EXPECT_GT(near / total, 0.6);
}

TEST(BandConditions, FadingGoesHfDeepAndSlowAndKeepsEveryToneInPlace) {
    // A run of dashes 360 ms apart samples the tone's strength through a minute.
    const std::string text(170, 'T');
    const Timing timing = TimingFor(20, 20);
    BandConditions c;
    c.fading = true;
    const std::vector<float> faded = Render(text, timing, c, 3);
    const std::vector<float> clean = Render(text, timing, {}, 3);
    ASSERT_EQ(faded.size(), clean.size());
    // Fading may scale a sample but may neither silence one nor put sound into a gap. The sizes
    // are asserted equal first because both vectors are indexed together.
    for (std::size_t i = 0; i < clean.size(); ++i)
        ASSERT_EQ(faded[i] != 0, clean[i] != 0) << "frame " << i;

    std::vector<double> levels; // dB of each dash's peak
    for (const auto& [start, stop] : Spans(text, timing)) {
        float peak = 0;
        for (std::int64_t f = start; f < stop; ++f)
            peak = std::max(peak, std::abs(faded[static_cast<std::size_t>(f)]));
        // Only differences between levels are used below, so the tone's own amplitude cancels out:
        // peaks of 0.5 and 0.05 lie 20 dB apart at any volume.
        levels.push_back(20 * std::log10(peak));
    }
    const double top = *std::max_element(levels.begin(), levels.end());
    const double bottom = *std::min_element(levels.begin(), levels.end());
    EXPECT_GE(top - bottom, MinFadeDb);
    EXPECT_LE(top - bottom, MaxFadeDb + 0.5);
    // Fades: down past 7 dB after being within 3 dB of the top. 0.1 to 1 Hz over a minute.
    int fades = 0;
    // Two thresholds keep a wobble within one fade from counting twice. With the top at 0, levels
    // of -2, -8, -5, -9, -1, -8 make two fades: -5 does not re-arm the count, -1 does.
    bool high = true;
    for (const double level : levels) {
        if (high && level < top - 7) ++fades, high = false;
        if (level > top - 3) high = true;
    }
    const double seconds = static_cast<double>(faded.size()) / Rate;
    EXPECT_GE(fades, static_cast<int>(seconds * MinFadeHz)) << seconds << " s";
    EXPECT_LE(fades, static_cast<int>(seconds * MaxFadeHz));
}

TEST(BandConditions, EachConditionSoundsInTheLearnersSilencesOnlyWhenOn) {
    const Timing timing = TimingFor(20, 10);
    const auto silenceRms = [&](const BandConditions& c) {
        const std::vector<float> s = Render(Text, timing, c, 11);
        double power = 0;
        int n = 0;
        std::int64_t upFrom = 0;
        for (const auto& [start, stop] : Spans(Text, timing)) {
            // Skips 10 ms at each edge of a gap to keep the keying ramps out. The silence after
            // the last element is not measured.
            for (std::int64_t f = upFrom + Rate / 100; f < start - Rate / 100; ++f, ++n)
                power += s[static_cast<std::size_t>(f)] * s[static_cast<std::size_t>(f)];
            upFrom = stop;
        }
        return std::sqrt(power / n);
    };
    EXPECT_EQ(silenceRms({}), 0);
    BandConditions fading, qrm, qrn;
    fading.fading = true;
    qrm.interferers = 3;
    qrn.staticCrashes = true;
    // Exactly zero, because fading acts on the tone alone and adds nothing between elements.
    EXPECT_EQ(silenceRms(fading), 0);
    EXPECT_GT(silenceRms(qrm), 0.01);
    EXPECT_GT(silenceRms(qrn), 0.001);
}

TEST(BandConditions, InterferersSendAtOtherPitchesNearTheTone) {
    BandConditions c;
    c.interferers = 4;
    const Timing timing = TimingFor(20, 20);
    const std::vector<float> s = Render("E", timing, c, 5); // a short round, the rest near silent
    // Well away from the learner's pitch and within the receiver's reach there is sound;
    // far outside it there is next to none.
    double away = 0, far = 0;
    // Bands centred on 400 and 1000 Hz, each 500 Hz wide, reach to 650 and from 750, leaving the
    // learner's 700 Hz between them.
    for (const double centre : {Pitch - 300.0, Pitch + 300.0})
        for (const double x : InBand(s, centre))
            away += x * x;
    for (const double x : InBand(s, 3000))
        far += x * x;
    // A hundredfold in summed squares is 20 dB.
    EXPECT_GT(away, 100 * far);
}

TEST(BandConditions, TheSameSeedGivesTheSameSoundAndAnotherSeedAnother) {
    BandConditions all;
    all.noiseDb = 10;
    all.fading = true;
    all.interferers = 2;
    all.staticCrashes = true;
    const Timing timing = TimingFor(25, 25);
    const std::vector<float> one = Render(Text, timing, all, 42);
    // Compared sample for sample with no tolerance, so any random draw not derived from the seed
    // would fail here.
    EXPECT_EQ(one, Render(Text, timing, all, 42));
    EXPECT_NE(one, Render(Text, timing, all, 43));
    // The conditions must not change the length, which follows from text, timing and rate alone.
    EXPECT_EQ(static_cast<std::int64_t>(one.size()), ExportFrames(Text, timing, Rate));
    for (const float x : one)
        ASSERT_LE(std::abs(x), 1.0f);
}

TEST(BandConditions, AVariedPitchStaysNearTheChosenOneAndInRange) {
    BandConditions varied;
    varied.variedPitch = true;
    std::set<int> pitches;
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        const int pitch = RoundPitch(700, varied, seed);
        EXPECT_LE(std::abs(pitch - 700), PitchVariation);
        pitches.insert(pitch);
        // At either end of the range a variation outwards has to be held at the limit.
        EXPECT_GE(RoundPitch(MinFrequency, varied, seed), MinFrequency);
        EXPECT_LE(RoundPitch(MaxFrequency, varied, seed), MaxFrequency);
        EXPECT_EQ(RoundPitch(700, {}, seed), 700);
    }
    // Guards against a variation that stays in range by hardly moving: 200 seeds must give at
    // least 31 different pitches.
    EXPECT_GT(pitches.size(), 30u);
}
