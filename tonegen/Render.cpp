// SPDX-License-Identifier: MIT
// Waveform synthesis: the base voice and eight partial slots, added into one WAV image.
//
// Sample values follow fixed arithmetic: reals carried from one frame to the next are
// doubles, each expression is evaluated in long double (x87 extended precision on x86),
// and every conversion to a whole number truncates. Sums wrap; nothing is clipped.
#include "tonegen/Random.h"
#include "tonegen/ToneGen.h"
#include "tonegen/WavImage.h"

#include "platform/SoundService.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr long double Pi = 3.141592653589793238462643383279502884L;

// Puts RandomSeed back on every return path: a render must not disturb other users of it.
class NoiseSeedScope {
public:
    NoiseSeedScope() : saved_(RandomSeed) { RandomSeed = 1; }
    ~NoiseSeedScope() { RandomSeed = saved_; }
    NoiseSeedScope(const NoiseSeedScope&) = delete;
    NoiseSeedScope& operator=(const NoiseSeedScope&) = delete;

private:
    std::uint32_t saved_;
};

// A real truncated toward zero, saturated to the 64-bit range instead of undefined.
std::int64_t TruncToInt64(long double x) {
    if (std::isnan(x)) return 0;
    constexpr long double limit = 9223372036854775807.0L;
    if (x >= limit) return std::numeric_limits<std::int64_t>::max();
    if (x <= -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

struct Voice {
    std::int64_t share;     // percent of full scale
    std::int64_t frequency; // whole hertz
    TTGWave wave;
};

struct Target {
    std::uint8_t* samples; // the sample area, 44 bytes into the image
    std::uint32_t dataSize;
    WaveFormat format;
};

// Adds the whole number `value` (the truncated frame value plus bias) to one frame.
inline void AddToFrame(const Target& t, std::uint8_t* frame, std::int64_t value) {
    if (t.format.sixteenBit) {
        std::int16_t left;
        std::memcpy(&left, frame, 2);
        auto sum = static_cast<std::uint16_t>(static_cast<std::uint64_t>(left) +
                                              static_cast<std::uint64_t>(value));
        std::memcpy(frame, &sum, 2);
        if (t.format.stereo) std::memcpy(frame + 2, &sum, 2);
    } else {
        auto sum = static_cast<std::uint8_t>(static_cast<std::uint64_t>(frame[0]) - 128u +
                                             static_cast<std::uint64_t>(value));
        frame[0] = sum;
        if (t.format.stereo) frame[1] = sum;
    }
}

void RenderVoice(const Target& t, const Voice& voice) {
    const bool sixteen = t.format.sixteenBit;
    const long double bias = sixteen ? 0.0L : 128.0L;
    const double span = static_cast<double>(
        static_cast<long double>(voice.share * (sixteen ? 65534 : 254)) / 100.0L);
    const double trough = static_cast<double>(
        -static_cast<long double>(voice.share * (sixteen ? 32767 : 127)) / 100.0L);
    const double period =
        static_cast<double>(static_cast<long double>(t.format.SampleRate()) / voice.frequency);
    const std::int64_t firstLength = TruncToInt64(period);
    const std::int64_t half = TruncToInt64(static_cast<long double>(period) + 0.5L) / 2;
    if (firstLength < 1) return; // a voice above the sample rate has no whole frame to draw
    const TTGWave wave = voice.wave <= tgSawtooth ? voice.wave : tgNoise;
    if (wave == tgTriangle && half == 0) return; // no half period to rise in: nothing to draw

    // Every waveform but noise restarts each period, so its frame values depend only on the
    // frame's place j in the period: compute them once for the longest period.
    std::vector<std::int64_t> table;
    if (wave != tgNoise) {
        const std::int64_t longest = firstLength + 1;
        table.resize(static_cast<std::size_t>(longest));
        double step = 0.0, x = trough;
        if (wave == tgSine) step = static_cast<double>(2.0L * Pi / firstLength);
        if (wave == tgTriangle) step = static_cast<double>(static_cast<long double>(span) / half);
        if (wave == tgSawtooth) step = static_cast<double>(static_cast<long double>(span) / firstLength);
        const double high = span / 2;
        for (std::int64_t j = 0; j < longest; ++j) {
            double v = 0.0;
            switch (wave) {
            case tgSine:
                v = static_cast<double>(
                    std::trunc(std::sin(static_cast<long double>(j) * step) / 2.0L * span));
                break;
            case tgSquare:
                v = j < half ? trough : high;
                break;
            case tgTriangle:
                v = static_cast<double>(std::trunc(static_cast<long double>(x)));
                if (j < half) {
                    x = static_cast<double>(static_cast<long double>(x) + step);
                } else {
                    x = static_cast<double>(static_cast<long double>(x) - step);
                    if (x < trough) x = trough;
                }
                break;
            default: // sawtooth
                v = static_cast<double>(std::trunc(static_cast<long double>(x)));
                x = static_cast<double>(static_cast<long double>(x) + step);
                break;
            }
            table[static_cast<std::size_t>(j)] = TruncToInt64(static_cast<long double>(v) + bias);
        }
    }

    const std::uint32_t frameSize = t.format.FrameSize();
    const auto noiseBound = static_cast<std::uint32_t>(TruncToInt64(span + 1.0L));
    std::uint8_t* frame = t.samples;
    std::uint64_t offset = 0;
    std::int64_t periodLength = firstLength;
    std::int64_t periodStart = 0; // frames before this period: trunc((k - 1) * P)
    for (std::int64_t k = 1; offset < t.dataSize; ++k) {
        for (std::int64_t j = 0; j < periodLength && offset < t.dataSize; ++j) {
            std::int64_t value;
            if (wave == tgNoise) {
                long double v = static_cast<long double>(trough) + RandomBelow(noiseBound);
                value = TruncToInt64(static_cast<long double>(static_cast<double>(v)) + bias);
            } else {
                value = table[static_cast<std::size_t>(j)];
            }
            AddToFrame(t, frame, value);
            frame += frameSize;
            offset += frameSize;
        }
        periodStart = TruncToInt64(static_cast<long double>(k) * period);
        periodLength = TruncToInt64(static_cast<long double>(k + 1) * period - periodStart);
        if (wave != tgNoise) periodLength = std::min(periodLength, std::int64_t(table.size()));
    }
}

} // namespace

bool TToneGen::Render(bool WithEnvelope) {
    NoiseSeedScope seed;
    const WaveFormat format{FStereo, FResolution == tg16Bit, FQuality == tgHiQ};
    const std::uint32_t dataSize = WaveDataSize(format, FDuration);
    std::uint8_t header[WaveHeaderSize];
    WriteWaveHeader(format.stereo, format.sixteenBit, format.highRate, header, dataSize);

    platform::SoundService().PlaySound(nullptr, platform::SND_SYNC);
    ReleaseImage();

    const std::size_t bufferSize = static_cast<std::size_t>(dataSize) + WaveOverhead;
    FData.reset(new (std::nothrow) std::uint8_t[bufferSize]());
    if (!FData) return false;
    if (dataSize == 0) return false;

    FDataSize = static_cast<std::int32_t>(bufferSize);
    std::memset(FData.get(), format.FillByte(), bufferSize);
    std::memcpy(FData.get(), header, WaveHeaderSize);

    std::int64_t total = 0;
    for (std::int16_t a : FAMAmplitudes) total += a;

    std::vector<Voice> voices;
    voices.push_back({100 - total, FFrequency, FWaveform});
    for (int i = 0; i < ToneGenSlotCount; ++i) {
        std::int64_t share = total > 100 ? FAMAmplitudes[i] * 100 / total : FAMAmplitudes[i];
        std::int64_t frequency;
        if (FAMUseMultiplier) {
            long double product = static_cast<long double>(FFrequency) * FAMFrequencies[i];
            // A multiplier that is not a number gives no frequency at all: the slot is silent.
            frequency = std::isnan(product) ? 0 : CheckRange(20, 20000, TruncToInt64(product));
        } else {
            // Without the multiplier a slot holds hertz as stored; one that no 16-bit
            // frequency can carry is silent rather than wrapped to some other pitch.
            long double hertz = std::trunc(static_cast<long double>(FAMFrequencies[i]));
            frequency = (std::isnan(hertz) || hertz > 32767.0L) ? 0 : TruncToInt64(hertz);
        }
        voices.push_back({share, frequency, FAMWaveforms[i]});
    }

    const Target target{FData.get() + WaveHeaderSize, dataSize, format};
    for (const Voice& voice : voices)
        if (voice.share > 0 && voice.frequency > 0) RenderVoice(target, voice);

    FADSRStale = true;
    FDirty = false;
    FPlainStale = false;
    if (WithEnvelope) ApplyADSR(FData.get() + WaveHeaderSize, dataSize, FStereo);
    return true;
}
