// SPDX-License-Identifier: MIT
#include "curso/RoundImage.h"

#include "curso/MorseText.h"
#include "platform/WaveHeader.h"

#include <algorithm>
#include <cmath>

namespace curso {

namespace {

// Turns a copying round or one pile-up call into a whole WAV image in memory, a header followed by
// 16-bit mono samples, low byte first. A round's frames are counted beforehand, so its buffer is
// sized and its header written before rendering; a pile-up call grows its buffer as samples
// arrive, and its header waits until their number is known.
void Append16(std::vector<std::uint8_t>& bytes, float sample) {
    const auto v = static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767));
    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

} // namespace

RoundImage MakeRoundImage(std::string_view text, const Timing& timing, int frequency,
                          const BandConditions& conditions, std::uint64_t seed) {
    const std::string keys = KeyText(text).keys;
    RoundImage image;
    image.rate = 48000;
    // Rates go from high to low and the first that fits wins; when none does, the last one tried,
    // 8000, stays. A round of 28,800,000 frames at 48000 is over the limit, while its 14,400,000
    // at 24000 just fits.
    for (const std::uint32_t rate : {48000u, 24000u, 16000u, 12000u, 8000u}) {
        image.rate = rate;
        if (ExportFrames(keys, timing, rate) <= MostRoundFrames) break;
    }
    const std::int64_t frames = ExportFrames(keys, timing, image.rate);
    image.pitch = RoundPitch(frequency, conditions, seed);
    image.lead = ExportMargin;
    image.seconds = static_cast<double>(frames) / image.rate;
    const auto dataSize = static_cast<std::uint32_t>(frames * 2);
    image.bytes.resize(platform::WaveHeaderBytes + dataSize);
    platform::WriteWaveHeader({image.rate, 1, 16, dataSize}, image.bytes.data());
    // The cursor moves two bytes a sample through a buffer already at full size, so the rendering
    // must use the same keys, timing and rate that `frames` was counted with.
    std::uint8_t* at = image.bytes.data() + platform::WaveHeaderBytes;
    RenderOnAir(keys, timing, image.pitch, image.rate, conditions, seed,
                [&](const float* samples, std::size_t count) {
                    for (std::size_t i = 0; i < count; ++i) {
                        // Clamping comes before scaling so that a loud sum flattens at ±32767
                        // instead of wrapping round; 0.5 becomes 16384, stored as 00 40.
                        const auto v = static_cast<std::int16_t>(
                            std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767));
                        *at++ = static_cast<std::uint8_t>(v & 0xFF);
                        *at++ = static_cast<std::uint8_t>((v >> 8) & 0xFF);
                    }
                    return true;
                });
    return image;
}

RoundImage MakePileupCallImage(const std::vector<PileupCaller>& callers, int frequency,
                               std::optional<int> noiseDb, double pause, std::uint64_t seed) {
    RoundImage image;
    image.rate = 48000;
    image.pitch = frequency;
    // Room for the header comes first, so that samples are appended right behind it.
    image.bytes.resize(platform::WaveHeaderBytes);
    RenderPileupCall(callers, frequency, noiseDb, pause, image.rate, seed,
                     [&](const float* samples, std::size_t count) {
                         for (std::size_t i = 0; i < count; ++i)
                             Append16(image.bytes, samples[i]);
                         return true;
                     });
    const auto dataSize =
        static_cast<std::uint32_t>(image.bytes.size() - platform::WaveHeaderBytes);
    platform::WriteWaveHeader({image.rate, 1, 16, dataSize}, image.bytes.data());
    image.seconds = static_cast<double>(dataSize / 2) / image.rate;
    return image;
}

} // namespace curso
