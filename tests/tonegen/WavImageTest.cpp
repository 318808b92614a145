// SPDX-License-Identifier: MIT
#include "tonegen/WavImage.h"

#include "TestImage.h"
#include "support/RecordingSound.h"

#include <gtest/gtest.h>

using namespace tonegen;

namespace {

// Checks the byte layout of WAV images: the 44-byte header, the size of the sample data, and the
// spare bytes that follow it. The header and size functions are tested directly first, then whole
// images are rendered through a generator to see that the parts agree. Short durations at 44100 Hz
// are used because they give fractional sizes, where the rounding shows.
TEST(WavImage, HeaderForEveryFormat) {
    struct Row {
        bool stereo, sixteen, high;
        std::uint16_t channels;
        std::uint32_t rate, bytesPerSecond;
        std::uint16_t align, bits;
    };
    const Row rows[] = {
        {false, true, true, 1, 96000, 192000, 2, 16}, {true, true, true, 2, 96000, 384000, 4, 16},
        {false, true, false, 1, 44100, 88200, 2, 16}, {true, true, false, 2, 44100, 176400, 4, 16},
        {false, false, true, 1, 96000, 96000, 1, 8},  {true, false, true, 2, 96000, 192000, 2, 8},
        {false, false, false, 1, 44100, 44100, 1, 8}, {true, false, false, 2, 44100, 88200, 2, 8}};
    for (const Row& r : rows) {
        std::uint8_t h[44];
        WriteWaveHeader(r.stereo, r.sixteen, r.high, h, 1234);
        EXPECT_EQ(std::memcmp(h, "RIFF", 4), 0);
        // The RIFF size leaves out the first 8 bytes, so it is the data size plus the other 36
        // bytes of the header.
        EXPECT_EQ(HeaderField32(h, 4), 1234u + 36);
        EXPECT_EQ(std::memcmp(h + 8, "WAVEfmt ", 8), 0);
        // 16 is the length of the plain PCM format block, and the 1 that follows it is the PCM
        // format code.
        EXPECT_EQ(HeaderField32(h, 16), 16u);
        EXPECT_EQ(HeaderField16(h, 20), 1u);
        EXPECT_EQ(HeaderField16(h, 22), r.channels);
        EXPECT_EQ(HeaderField32(h, 24), r.rate);
        // Bytes per second is the rate times the frame size: 96000 * 4 = 384000 for 16-bit stereo.
        EXPECT_EQ(HeaderField32(h, 28), r.bytesPerSecond);
        EXPECT_EQ(HeaderField16(h, 32), r.align);
        EXPECT_EQ(HeaderField16(h, 34), r.bits);
        EXPECT_EQ(std::memcmp(h + 36, "data", 4), 0);
        EXPECT_EQ(HeaderField32(h, 40), 1234u);
    }
}

TEST(WavImage, DataSizes) {
    EXPECT_EQ(WaveDataSize({false, true, true}, 1000), 192000u);
    EXPECT_EQ(WaveDataSize({false, false, false}, 15), 661u);
    // 15 ms at 44100 Hz is 661.5 frames. Truncation applies to bytes and not to frames, so 16-bit
    // mono gets 1323 bytes, an odd number, instead of 1322.
    EXPECT_EQ(WaveDataSize({false, true, false}, 15), 1323u);
    EXPECT_EQ(WaveDataSize({true, true, true}, 32767), 12582528u);
    EXPECT_EQ(WaveDataSize({true, true, false}, 15), 2646u) << "mono size truncated, then doubled";
}

TEST(WavImage, RenderedImagesCarryTheirSizesAndSpareBytes) {
    RecordingSound sound;
    struct Row {
        TTGResolution resolution;
        TTGQuality quality;
        bool stereo;
        int duration;
        std::uint32_t dataSize;
    };
    const Row rows[] = {{tg16Bit, tgHiQ, false, 1000, 192000},
                        {tg16Bit, tgLoQ, false, 15, 1323},
                        {tg8Bit, tgLoQ, false, 15, 661},
                        {tg8Bit, tgHiQ, true, 20, 3840}};
    for (const Row& r : rows) {
        TToneGen t{sound.Output()};
        t.SetFrequency(800);
        t.SetResolution(r.resolution);
        t.SetQuality(r.quality);
        t.SetStereo(r.stereo);
        t.SetDuration(r.duration);
        ASSERT_TRUE(t.Render(false));
        const std::uint8_t* image = t.GetDataBuffer();
        // 76 is the 44-byte header plus 32 spare bytes after the data; neither size field in the
        // header counts the spare ones.
        EXPECT_EQ(t.DataSize(), static_cast<std::int32_t>(r.dataSize + 76));
        EXPECT_EQ(HeaderField32(image, 4), r.dataSize + 36);
        EXPECT_EQ(HeaderField32(image, 40), r.dataSize);
        // The spare bytes hold silence, which is the midpoint 128 for unsigned 8-bit samples and 0
        // for signed 16-bit ones.
        const std::uint8_t fill = r.resolution == tg8Bit ? 128 : 0;
        // 16-bit data of odd size: the last sample's second byte lies in the spare area.
        const std::size_t firstSpare =
            44 + r.dataSize + (r.dataSize % 2 == 1 && r.resolution == tg16Bit);
        for (std::size_t i = firstSpare; i < r.dataSize + 76; ++i)
            ASSERT_EQ(image[i], fill) << "spare byte " << i;
        if (r.stereo) {
            // The stereo row is 8-bit, so a frame is two bytes, left then right, and both channels
            // must carry the same tone.
            for (std::size_t f = 0; f < r.dataSize / 2; ++f)
                ASSERT_EQ(image[44 + 2 * f], image[45 + 2 * f]) << "frame " << f;
        }
    }
}

TEST(WavImage, OddSixteenBitDataRunsItsLastFrameIntoTheSpareBytes) {
    RecordingSound sound;
    TToneGen t{sound.Output()};
    t.SetQuality(tgLoQ);
    t.SetDuration(15);
    // A square wave is at its trough or its peak in each frame, so a frame that was written cannot
    // read as 0.
    t.SetWaveform(tgSquare);
    t.SetFrequency(20000);
    ASSERT_TRUE(t.Render(false));
    // 1323 bytes: frame 661 starts at byte 1322, its high byte is the first spare byte.
    std::int16_t last = Sample16(t, 661);
    EXPECT_NE(last, 0);
}

} // namespace
