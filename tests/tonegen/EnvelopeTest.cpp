// SPDX-License-Identifier: MIT
#include "TestImage.h"
#include "support/RecordingSound.h"

#include <gtest/gtest.h>

using namespace tonegen;

namespace {

struct EnvelopeFixture : ::testing::Test {
    RecordingSound sound;
    TToneGen t{sound.Output()};
    EnvelopeFixture() {
        t.SetFrequency(800);
        t.SetDuration(1000);
    }
};

TEST_F(EnvelopeFixture, DefaultEnvelopeSamplesAtEachPhase) {
    ASSERT_TRUE(t.Render(true));
    EXPECT_EQ(Sample16(t, 30), 102);     // attack: trunc(30 * 32767 / 9600)
    EXPECT_EQ(Sample16(t, 33602), 1713); // end of the decay: 3425 - 1712
    EXPECT_EQ(Sample16(t, 33603), 2562); // first sustain frame: 5125 at half level
}

TEST_F(EnvelopeFixture, PhaseBoundariesOfTheDefaultEnvelope) {
    t.SetWaveform(tgSquare); // constant levels make the gain readable: square high is 32767
    ASSERT_TRUE(t.Render(true));
    // Hold keeps the rendered value; the sustain halves it; the release ends near 0.
    EXPECT_EQ(Sample16(t, 9600 + 120 * 0 + 60), 32767); // frame 9660: hold, high half
    EXPECT_EQ(Sample16(t, 40000 + 60), 16383);          // sustain: trunc(32767 * 0.5)
    EXPECT_EQ(std::abs(Sample16(t, 95999)), 0);         // trunc(1 * v * 0.5 / 28796)
    const std::int16_t beforeRelease = Sample16(t, 67203);
    EXPECT_EQ(std::abs(beforeRelease), 16383);
}

TEST_F(EnvelopeFixture, NormalisationScalesSharesAndSkipsTheSustain) {
    t.SetWaveform(tgSquare);
    t.SetAttack(50);
    t.SetHold(30);
    t.SetDecay(30);
    t.SetRelease(40);
    ASSERT_TRUE(t.Render(true));
    // A 33, H 20, D 20, R 27: attack 31680 frames, hold 19200, decay 19200.
    // Frame 31681 + 60 lies in the hold at full level (square high is at j >= 60).
    EXPECT_EQ(Sample16(t, 31680 + 1 + 79), 32767);
    // The decay runs over frames 50882..70082; frame 70020 (high half) is at step 19138:
    // 32767 - trunc(19138 * 32767 * (0.5 / 19200)) = 32767 - 16330.
    EXPECT_EQ(Sample16(t, 70020), 16437);
}

TEST_F(EnvelopeFixture, SpecialSettings) {
    t.SetWaveform(tgSquare);
    struct Row {
        int attack, hold, decay, sustain, release;
        std::size_t frame;
        int expected;
    };
    const Row rows[] = {
        {0, 0, 0, 50, 0, 60, 16383},        // all shares 0: the whole tone at the sustain level
        {0, 0, 0, 50, 0, 95999, 16383},     // ... to the end
        {0, 10, 20, 50, 30, 60, 32767},     // no attack: starts at full level
        {10, 5, 20, 50, 0, 95999, 16383},   // no release: ends at the sustain level
        {10, 5, 20, 100, 30, 50000, 32767}, // sustain 100 keeps full level
        {10, 5, 20, 0, 30, 50000, 0},       // sustain 0: silent after the decay
    };
    for (const Row& r : rows) {
        t.SetAttack(r.attack);
        t.SetHold(r.hold);
        t.SetDecay(r.decay);
        t.SetSustain(r.sustain);
        t.SetRelease(r.release);
        ASSERT_TRUE(t.Render(true));
        EXPECT_EQ(Sample16(t, r.frame), r.expected)
            << r.attack << " " << r.release << " " << r.sustain;
    }
}

TEST_F(EnvelopeFixture, EightBitSustainAndStereoBoundaries) {
    t.SetResolution(tg8Bit);
    t.SetWaveform(tgSquare);
    ASSERT_TRUE(t.Render(true));
    EXPECT_EQ(Byte8(t, 40000 + 60), 191); // 255 at sustain 0.5: trunc(63.5) + 128

    TToneGen mono(sound.Output()), stereo(sound.Output());
    for (TToneGen* g : {&mono, &stereo}) {
        g->SetFrequency(800);
        g->SetDuration(1000);
        g->SetWaveform(tgSquare);
    }
    stereo.SetStereo(true);
    ASSERT_TRUE(mono.Render(true));
    ASSERT_TRUE(stereo.Render(true));
    for (std::size_t f = 0; f < 96000; f += 7) {
        ASSERT_EQ(Sample16(stereo, f, 4), Sample16(mono, f)) << "frame " << f;
        std::int16_t right;
        std::memcpy(&right, stereo.GetDataBuffer() + 44 + f * 4 + 2, 2);
        ASSERT_EQ(right, Sample16(stereo, f, 4));
    }
}

} // namespace
