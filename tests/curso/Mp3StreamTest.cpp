// SPDX-License-Identifier: MIT
#include "curso/Mp3Stream.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <unistd.h>
#include <vector>

using curso::Mp3Stream;

namespace {

// Tone bursts of Morse's shapes with every kind of gap between them: an element's, a
// letter's, a word's, a slow Farnsworth word's, and a long pause, so that silences are left
// out inside pieces and the sound is also cut into pieces.
std::vector<float> MorseLike(std::uint32_t rate) {
    const double dot = 0.060;
    const std::vector<std::pair<double, double>> elements = {
        {1, 1}, {3, 1},  {3, 1}, {1, 3}, {1, 1}, {3, 7}, {3, 1},  {1, 3},
        {1, 1}, {1, 19}, {3, 1}, {1, 1}, {3, 1}, {1, 3}, {1, 80}, {3, 7}};
    std::vector<float> samples;
    for (int round = 0; round < 6; ++round)
        for (const auto& [tone, gap] : elements) {
            const auto on = static_cast<std::size_t>(tone * dot * rate);
            const auto ramp = static_cast<std::size_t>(0.005 * rate);
            for (std::size_t i = 0; i < on; ++i) {
                const double edge =
                    std::min({1.0, double(i) / double(ramp), double(on - i) / double(ramp)});
                samples.push_back(static_cast<float>(
                    0.5 * edge * std::sin(2 * std::numbers::pi * 600 * double(i) / rate)));
            }
            samples.resize(samples.size() + static_cast<std::size_t>(gap * dot * rate), 0.0f);
        }
    return samples;
}

struct Encoded {
    std::vector<float> decoded;
    std::uint64_t framesLeftOut = 0;
};

Encoded EncodeAndDecode(const std::vector<float>& samples, std::uint32_t rate, int quality,
                        Mp3Stream::Silences silences) {
    Encoded result;
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (!file) return result;
    {
        auto stream = Mp3Stream::Open(fileno(file), rate, quality, "teste", silences);
        EXPECT_NE(stream, nullptr);
        if (!stream) return result;
        // In uneven blocks, as the synthesis hands them over.
        for (std::size_t at = 0; at < samples.size(); at += 7001)
            EXPECT_EQ(stream->Write(samples.data() + at,
                                    std::min<std::size_t>(7001, samples.size() - at)),
                      0);
        EXPECT_EQ(stream->Finish(), 0);
        result.framesLeftOut = stream->FramesLeftOut();
    }
    ::lseek(fileno(file), 0, SEEK_SET);
    SF_INFO info{};
    SNDFILE* sound = sf_open_fd(fileno(file), SFM_READ, &info, SF_FALSE);
    EXPECT_NE(sound, nullptr) << sf_strerror(nullptr);
    if (sound) {
        EXPECT_EQ(info.samplerate, static_cast<int>(rate));
        std::vector<float> block(65536);
        // Read to the end: a constant-rate MP3 without an info frame gives its length only
        // as an estimate.
        while (const sf_count_t got = sf_read_float(sound, block.data(), sf_count_t(block.size())))
            result.decoded.insert(result.decoded.end(), block.begin(), block.begin() + got);
        sf_close(sound);
    }
    std::fclose(file);
    return result;
}

} // namespace

// Leaving the silences out of LAME must not change what a player hears: the same length,
// every tone at the same sample, the silences silent.
TEST(Mp3Stream, SilencesLeftOutDecodeAsWhenEncoded) {
    struct Case {
        std::uint32_t rate;
        int quality;
    };
    for (const Case c : {Case{48000, 0}, Case{48000, 5}, Case{11025, 0}, Case{22050, 3}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, quality " << c.quality);
        const std::vector<float> input = MorseLike(c.rate);
        const Encoded whole =
            EncodeAndDecode(input, c.rate, c.quality, Mp3Stream::Silences::Encoded);
        const Encoded lean =
            EncodeAndDecode(input, c.rate, c.quality, Mp3Stream::Silences::LeftOut);
        EXPECT_EQ(whole.framesLeftOut, 0u);
        // Most of the silence is long enough to leave out: a word's gap and longer.
        const std::size_t frame = c.rate >= 32000 ? 1152 : 576;
        EXPECT_GT(lean.framesLeftOut * frame, input.size() / 4);
        ASSERT_EQ(lean.decoded.size(), whole.decoded.size());
        ASSERT_GE(lean.decoded.size(), input.size());
        float worst = 0;
        for (std::size_t i = 0; i < lean.decoded.size(); ++i)
            worst = std::max(worst, std::abs(lean.decoded[i] - whole.decoded[i]));
        EXPECT_LT(worst, 0.01f); // the codec's own noise is about 0.03 on these tones

        // Where the input was silent far from any tone, the player hears exact silence; where
        // it sounded, it hears the tone, one decoder delay later.
        const std::size_t delay = 1105, reach = 2 * 1152;
        std::vector<std::size_t> lastSound(input.size());
        std::size_t sounded = 0, nextSound = input.size();
        std::size_t silentChecked = 0, tonesChecked = 0;
        for (std::size_t i = 0; i < input.size(); ++i) {
            if (input[i] != 0.0f) sounded = i;
            lastSound[i] = sounded;
        }
        for (std::size_t i = input.size(); i-- > 0;) {
            if (input[i] != 0.0f) nextSound = i;
            const bool farFromSound = i - lastSound[i] > reach && nextSound - i > reach;
            if (farFromSound) {
                ASSERT_EQ(lean.decoded[i + delay], 0.0f) << "at sample " << i;
                ++silentChecked;
            } else if (std::abs(input[i]) > 0.4f) {
                ASSERT_NEAR(lean.decoded[i + delay], input[i], 0.1f) << "at sample " << i;
                ++tonesChecked;
            }
        }
        EXPECT_GT(silentChecked, input.size() / 4);
        EXPECT_GT(tonesChecked, input.size() / 20);
    }
}
