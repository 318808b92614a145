// SPDX-License-Identifier: MIT
#include "platform/sound/ToneMixer.h"
#include "platform/WaveHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace std::chrono_literals;
using platform::DecodeTone;
using platform::ToneMixer;
using platform::WaveFormat;
using Time = ToneMixer::Time;

constexpr std::uint32_t Rate = 96000;
const Time T0 = Time{} + 10s;

// A mono 16-bit image of a constant level: its envelope is what the mixer makes of it.
std::vector<std::uint8_t> ConstantImage(std::int16_t level, std::uint32_t frames) {
    std::vector<std::uint8_t> image(platform::WaveHeaderBytes + frames * 2);
    platform::WriteWaveHeader({Rate, 1, 16, frames * 2}, image.data());
    for (std::uint32_t i = 0; i < frames; ++i) {
        std::memcpy(image.data() + 44 + i * 2, &level, 2);
    }
    return image;
}

std::shared_ptr<const platform::Tone> Constant(std::uint32_t frames = Rate) {
    const auto image = ConstantImage(16384, frames); // 0.5
    const auto facts = platform::ReadWaveHeader(image.data());
    EXPECT_TRUE(facts.has_value());
    return DecodeTone(image.data(), *facts);
}

// The left channel of frames from..to.
std::vector<float> Left(const ToneMixer& mixer, std::int64_t from, std::int64_t to) {
    std::vector<float> stereo(static_cast<std::size_t>(to - from) * 2);
    mixer.Mix(from, to - from, stereo.data());
    std::vector<float> left;
    for (std::size_t i = 0; i < stereo.size(); i += 2)
        left.push_back(stereo[i]);
    return left;
}

// Frames (with a fraction) at which the level crosses half of 0.5, rising then falling.
std::pair<double, double> HalfAmplitudeEdges(const std::vector<float>& level, std::int64_t from) {
    double rise = -1, fall = -1;
    for (std::size_t i = 1; i < level.size(); ++i) {
        const float a = level[i - 1], b = level[i];
        const double at = static_cast<double>(i - 1) + (0.25 - a) / (b - a);
        if (a < 0.25f && b >= 0.25f && rise < 0) rise = at;
        if (a >= 0.25f && b < 0.25f) fall = at;
    }
    return {rise + static_cast<double>(from), fall + static_cast<double>(from)};
}

TEST(ToneMixer, ATonesLengthAtHalfAmplitudeIsItsScheduledTime) {
    const struct {
        const char* name;
        std::chrono::microseconds length;
    } rows[] = {{"a 20 ms dot", 20ms},
                {"a 100 ms dot", 100ms},
                {"a 300 ms dash", 300ms},
                {"2.5 s round the 1 s image's loop", 2500ms}};
    for (const auto& row : rows) {
        ToneMixer mixer(Rate, 0.004);
        const std::int64_t start = 10000;
        mixer.Start(Constant(), true, start, T0);
        const auto changed = mixer.StopAll(T0 + row.length, 0);
        ASSERT_TRUE(changed.has_value());
        const std::int64_t frames = row.length.count() * Rate / 1000000;
        EXPECT_EQ(*changed, start + frames - mixer.RampFrames() / 2) << row.name;
        const auto level = Left(mixer, 0, start + frames + 2000);
        const auto [rise, fall] = HalfAmplitudeEdges(level, 0);
        // The ramp is symmetric about its centre frame: half amplitude half a frame in.
        EXPECT_NEAR(rise, static_cast<double>(start), 1.0) << row.name;
        EXPECT_NEAR(fall - rise, static_cast<double>(frames), 0.01) << row.name;
        EXPECT_FLOAT_EQ(level[static_cast<std::size_t>(start + frames / 2)], 0.5f) << row.name;
        EXPECT_EQ(level.back(), 0.0f) << "silent after the stop";
    }
}

TEST(ToneMixer, RampsAreRaisedCosinesCentredOnTheEdges) {
    ToneMixer mixer(Rate, 0.004);
    const std::int64_t ramp = mixer.RampFrames(), start = 1000;
    EXPECT_EQ(ramp, 384);
    mixer.Start(Constant(), true, start, T0);
    const auto level = Left(mixer, 0, start + ramp);
    EXPECT_EQ(level[static_cast<std::size_t>(start - ramp / 2 - 1)], 0.0f) << "silent before";
    EXPECT_NEAR(level[static_cast<std::size_t>(start)], 0.25f, 0.001f) << "half way at the edge";
    for (std::int64_t n = start - ramp / 2 + 1; n < start + ramp / 2; ++n)
        EXPECT_GE(level[static_cast<std::size_t>(n)], level[static_cast<std::size_t>(n - 1)]);
    EXPECT_FLOAT_EQ(level[static_cast<std::size_t>(start + ramp / 2)], 0.5f);
}

TEST(ToneMixer, StopLeavesWrittenOneShotsAndSilenceIsKnown) {
    ToneMixer mixer(Rate, 0.004);
    mixer.Start(Constant(960), false, 1000, T0); // a 10 ms one-shot
    EXPECT_FALSE(mixer.SilentBetween(900, 1100));
    EXPECT_TRUE(mixer.SilentBetween(2500, 5000));
    EXPECT_TRUE(mixer.SoundingAfter(1500));
    EXPECT_FALSE(mixer.SoundingAfter(5000));
    EXPECT_FALSE(mixer.StopAll(T0 + 1s, 5000).has_value()) << "its end is written already";

    mixer.Start(Constant(), true, 6000, T0 + 1s);
    EXPECT_TRUE(mixer.StopAll(T0 + 1s + 5ms, 6000).has_value());
    EXPECT_FALSE(mixer.StopAll(T0 + 2s, 6000).has_value()) << "a stopped tone stays stopped";
}

// A stop outside the rhythm (the window closed during a playback) silences what sounds and
// what the rhythm queued ahead: the sound ends at the cut, whatever was scheduled.
TEST(ToneMixer, ACutEndsTheSoundingToneAndDropsTonesQueuedBehindIt) {
    ToneMixer mixer(Rate, 0.004);
    mixer.Start(Constant(), true, 10000, T0);
    mixer.StopAll(T0 + 100ms, 0); // ends at 19600
    mixer.Start(Constant(), true, 29200, T0 + 200ms);
    const auto changed = mixer.CutAt(15000);
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(*changed, 15000 - mixer.RampFrames() / 2);
    const auto level = Left(mixer, 0, 40000);
    const auto [rise, fall] = HalfAmplitudeEdges(level, 0);
    EXPECT_NEAR(rise, 10000.0, 1.0);
    EXPECT_NEAR(fall, 15000.0, 1.0) << "the sounding tone ends at the cut";
    EXPECT_TRUE(mixer.SilentBetween(15000 + mixer.RampFrames(), 40000))
        << "the queued tone is gone";
    EXPECT_FALSE(mixer.CutAt(16000).has_value()) << "nothing sounds past the cut to change";
}

TEST(ToneMixer, ATonePlacedExactlyAtTheCutIsNotHeardAtAll) {
    // A key released at the very frame its tone would start: not even a ramp's blip.
    ToneMixer mixer(Rate, 0.004);
    mixer.Start(Constant(), true, 20000, T0);
    mixer.CutAt(20000);
    const auto level = Left(mixer, 0, 40000);
    EXPECT_EQ(*std::max_element(level.begin(), level.end()), 0.0f);
}

// The mixing thread may not free memory: a tone the mixer lets go (pruned, cut before it
// began, pushed out by newer ones) lives on until the caller takes it.
TEST(ToneMixer, AToneTheMixerLetsGoIsFreedOnlyByTheCallerWhoTakesIt) {
    ToneMixer mixer(Rate, 0.004);
    std::vector<std::weak_ptr<const platform::Tone>> tones;
    const auto start = [&](std::int64_t frame, bool loop) {
        auto tone = Constant(1000);
        tones.push_back(tone);
        mixer.Start(std::move(tone), loop, frame, T0);
    };
    start(1000, false); // ends by itself, then pruned
    start(500000, true);
    mixer.CutAt(400000); // the looped one had not begun: dropped
    for (int i = 0; i < 6; ++i)
        start(600000 + i * 10000, false); // the oldest pushed out
    mixer.Prune(10 * Rate);
    for (const auto& tone : tones)
        EXPECT_FALSE(tone.expired()) << "freed by the mixer";
    std::vector<std::shared_ptr<const platform::Tone>> taken;
    mixer.TakeRetired(taken);
    taken.clear();
    for (const auto& tone : tones)
        EXPECT_TRUE(tone.expired()) << "still held after the caller took the retired tones";
}

TEST(ToneMixer, AMonoImageSoundsOnBothChannels) {
    ToneMixer mixer(Rate, 0.004);
    mixer.Start(Constant(), true, 0, T0);
    std::vector<float> stereo(2000);
    mixer.Mix(500, 1000, stereo.data());
    for (std::size_t i = 0; i < stereo.size(); i += 2)
        ASSERT_EQ(stereo[i], stereo[i + 1]);
    EXPECT_FLOAT_EQ(stereo[1000], 0.5f);
}

} // namespace

namespace {

// The service keeps the last image's decoded samples and reuses them while the caller
// hands over the same image: a changed sample or format must be a new tone, or after the
// first sound a new frequency would never be heard.
TEST(Tone, IsRecognisedInItsOwnImageOnly) {
    const auto image = ConstantImage(16384, 480);
    const auto facts = *platform::ReadWaveHeader(image.data());
    const auto tone = DecodeTone(image.data(), facts);
    EXPECT_TRUE(tone->Holds(image.data(), facts));
    EXPECT_NEAR(tone->frames.at(0), 0.5f, 1e-4f);
    EXPECT_NEAR(tone->frames.at(1), 0.5f, 1e-4f) << "mono is sounded on both channels";

    auto changedSample = image;
    changedSample[platform::WaveHeaderBytes + 2 * 479] ^= 1; // the last sample
    EXPECT_FALSE(tone->Holds(changedSample.data(), facts));

    struct Changed {
        const char* what;
        WaveFormat format;
    };
    const Changed formats[] = {{"rate", {44100, 1, 16, facts.dataSize}},
                               {"channels", {Rate, 2, 16, facts.dataSize}},
                               {"bits", {Rate, 1, 8, facts.dataSize}}};
    for (const Changed& c : formats) {
        auto other = image;
        platform::WriteWaveHeader(c.format, other.data());
        EXPECT_FALSE(tone->Holds(other.data(), *platform::ReadWaveHeader(other.data()))) << c.what;
    }
}

} // namespace
