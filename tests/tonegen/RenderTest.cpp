// SPDX-License-Identifier: MIT
#include "TestImage.h"
#include "support/RecordingSound.h"
#include "tonegen/Random.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tonegen;

namespace {

// Renders tones into memory and compares single samples with values worked out by hand. The cases
// go from the base waveforms and period lengths through noise to the mixing of partials, where
// each slot takes a share of 100 and the base tone gets what is left. The sound device is declared
// before the generator so that it outlives it, since the generator's destructor may still write to
// the device.
struct RenderFixture : ::testing::Test {
    RecordingSound sound;
    TToneGen t{sound.Output()};
    // 800 Hz gives a period of exactly 120 frames at 96000 Hz but 55.125 frames at 44100 Hz, so
    // one setting covers both whole and fractional periods. The default format is one 16-bit
    // channel, and 1000 ms of it makes 96000 frames.
    RenderFixture() {
        t.SetFrequency(800);
        t.SetDuration(1000);
    }
    std::vector<int> First16(std::size_t count) {
        std::vector<int> v;
        for (std::size_t i = 0; i < count; ++i)
            v.push_back(Sample16(t, i));
        return v;
    }
};

TEST_F(RenderFixture, DefaultSineAt96kHz) {
    ASSERT_TRUE(t.Render(false));
    EXPECT_EQ(First16(6), (std::vector<int>{0, 1714, 3425, 5125, 6812, 8480}));
    // Frame 30 is a quarter of the 120-frame period, where the sine peaks.
    EXPECT_EQ(Sample16(t, 30), 32767);
    // Every period is exactly 120 frames.
    for (std::size_t f = 0; f < 96000; f += 997)
        ASSERT_EQ(Sample16(t, f), Sample16(t, f % 120));
    EXPECT_EQ(Sample16(t, 95999), Sample16(t, 119));
}

TEST_F(RenderFixture, TriangleAndSawtoothAt44100) {
    t.SetQuality(tgLoQ);
    t.SetWaveform(tgTriangle);
    ASSERT_TRUE(t.Render(false));
    // The rise from trough to peak takes 27 frames, half of 55 rounded down, so a step is 65534 /
    // 27 = 2427.19 and frame 1 truncates to -30339.
    EXPECT_EQ(First16(2), (std::vector<int>{-32767, -30339}));
    EXPECT_EQ(Sample16(t, 27), 32767);

    t.SetWaveform(tgSawtooth);
    ASSERT_TRUE(t.Render(false));
    // The sawtooth climbs 65534 / 55 = 1191.53 a frame and drops before reaching the peak: frame
    // 54 holds 31575, not 32767.
    EXPECT_EQ(First16(2), (std::vector<int>{-32767, -31575}));
    EXPECT_EQ(Sample16(t, 54), 31575);
    EXPECT_EQ(Sample16(t, 55), -32767) << "drops back at the period boundary";
}

TEST_F(RenderFixture, PeriodsAt44100RunFiftyFiveFramesWithAFiftySixth) {
    t.SetQuality(tgLoQ);
    t.SetWaveform(tgSawtooth);
    ASSERT_TRUE(t.Render(false));
    // Period starts are where the sawtooth is back at its trough.
    std::vector<int> starts;
    for (std::size_t f = 0; f < 500; ++f)
        if (Sample16(t, f) == -32767) starts.push_back(static_cast<int>(f));
    // Period n starts at n * 55.125 rounded down. Seven periods end at 385.875 and eight at
    // exactly 441, so the eighth runs 56 frames and the fraction never builds up into drift.
    const std::vector<int> expected = {0, 55, 110, 165, 220, 275, 330, 385, 441, 496};
    EXPECT_EQ(starts, expected);
}

TEST_F(RenderFixture, NoiseIsDrawnFromSeedOneAndTheSeedIsPutBack) {
    t.SetWaveform(tgNoise);
    // A seed other than 1 shows both that the noise ignores the caller's seed and that the caller
    // gets it back.
    RandomSeed = 0xCAFEBABE;
    ASSERT_TRUE(t.Render(false));
    EXPECT_EQ(First16(6), (std::vector<int>{-30711, 23661, -19491, -14882, 11249, -11882}));
    EXPECT_EQ(RandomSeed, 0xCAFEBABEu);
    // Copied because the next render may replace the buffer that the pointer refers to.
    std::vector<std::uint8_t> first(t.GetDataBuffer(), t.GetDataBuffer() + t.DataSize());
    t.SetWaveform(tgNoise);
    ASSERT_TRUE(t.Render(false));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), t.GetDataBuffer()));
}

TEST_F(RenderFixture, EightBitSquareLevels) {
    t.SetResolution(tg8Bit);
    t.SetWaveform(tgSquare);
    ASSERT_TRUE(t.Render(false));
    EXPECT_EQ(Byte8(t, 0), 1);
    EXPECT_EQ(Byte8(t, 60), 255);

    // A share of 50, the other 50 held by a slot that is skipped (its frequency is 0).
    t.SetAMUseMultiplier(false);
    t.SetAMParameter(tgAMLevel1, 50, 0.0f, tgSine);
    ASSERT_TRUE(t.Render(false));
    // Half of 127 is 63.5, and levels round down: -64 and +63 around the midpoint of 128 give 64
    // and 191.
    EXPECT_EQ(Byte8(t, 0), 64);
    EXPECT_EQ(Byte8(t, 60), 191);
}

TEST_F(RenderFixture, EightBitSumsWrapInsteadOfClipping) {
    t.SetResolution(tg8Bit);
    t.SetWaveform(tgSquare);
    for (int i = 0; i < 8; ++i)
        t.SetAMParameter(static_cast<TTGAMLevel>(i), 12, 1.0f, tgSquare);
    ASSERT_TRUE(t.Render(false));
    // Base share 4 counts -6, eight slots of 12 count -16 each: -134 wraps to 250.
    EXPECT_EQ(Byte8(t, 0), 250);
}

TEST_F(RenderFixture, PartialSharesAndTheSilencedBase) {
    // Slots of 100 and 50 (total 150) get shares 66 and 33; the base falls silent.
    t.SetWaveform(tgSquare);
    // Levels totalling more than 100 are scaled down to it: 100 * 100 / 150 = 66 and 50 * 100 /
    // 150 = 33.
    t.SetAMParameter(tgAMLevel1, 100, 1.0f, tgSquare);
    t.SetAMParameter(tgAMLevel2, 50, 1.0f, tgSquare);
    ASSERT_TRUE(t.Render(false));
    // Troughs: -(66*32767)/100 = -21626.22 and -(33*32767)/100 = -10813.11, truncated each.
    EXPECT_EQ(Sample16(t, 0), -21626 - 10813);
}

TEST_F(RenderFixture, MultiplierModeClampsTheProduct) {
    struct Row {
        int base;
        float multiplier;
        int expectedPeriodFrames; // at 96000 Hz
    };
    const Row rows[] = {{800, 0.5f, 240},   // 400 Hz
                        {800, 0.01f, 4800}, // 8 Hz clamps to 20 Hz
                        {20000, 4.0f, 4}};  // 80000 Hz clamps to 20000 Hz
    for (const Row& r : rows) {
        t.ResetAM();
        t.SetFrequency(r.base);
        // A level of 100 leaves the base no share, so the slot's sawtooth is heard alone and its
        // trough marks the period.
        t.SetAMParameter(tgAMLevel1, 100, r.multiplier, tgSawtooth);
        ASSERT_TRUE(t.Render(false));
        // Frame 0 is itself a trough, so the search for the next one starts at 1. At 20000 Hz the
        // period is 4.8 frames and the second one starts at frame 4.
        std::size_t next = 1;
        while (Sample16(t, next) != -32767)
            ++next;
        EXPECT_EQ(static_cast<int>(next), r.expectedPeriodFrames) << r.multiplier;
    }
}

TEST_F(RenderFixture, SilentSlotsAddNothing) {
    t.SetAMUseMultiplier(false);
    t.SetAMParameter(tgAMLevel1, 100, 0.9f, tgSquare); // below 1 Hz: skipped, yet takes the share
    ASSERT_TRUE(t.Render(false));
    // 1000 frames span more than eight periods of the base tone, so any remainder of it would
    // show.
    for (std::size_t f = 0; f < 1000; ++f)
        ASSERT_EQ(Sample16(t, f), 0);
}

TEST_F(RenderFixture, AbsurdPartialValuesRenderSafely) {
    // NaN compares false with any bound, and 800 * 3.0e38 exceeds the range of a float, so neither
    // is caught by every style of clamping.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            3.0e38f,
                            -3.0e38f,
                            40000.0f,
                            30000.0f};
    t.SetQuality(tgLoQ);
    for (bool multiplier : {true, false})
        for (float v : values)
            for (int wave = 0; wave < 8; ++wave) {
                t.SetAMUseMultiplier(multiplier);
                t.SetAMParameter(tgAMLevel1, 40, v, static_cast<TTGWave>(wave));
                t.SetAMParameter(tgAMLevel2, -32768, v, static_cast<TTGWave>(wave));
                EXPECT_TRUE(t.Render(false));
            }
}

TEST_F(RenderFixture, RenderStopsTheSoundBeforeReplacingTheImage) {
    ASSERT_TRUE(t.Render(false));
    sound.calls.clear();
    ASSERT_TRUE(t.Render(false));
    ASSERT_FALSE(sound.calls.empty());
    // The device may still be reading the old image, so the null-image stop has to be the first
    // call the second render makes.
    EXPECT_EQ(sound.calls.front().image, nullptr);
}

} // namespace
