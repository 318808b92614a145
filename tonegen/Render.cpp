// SPDX-License-Identifier: MIT
// Waveform synthesis: the base voice and eight partial slots, added into one WAV image.
//
// Sample values follow fixed arithmetic: reals carried from one frame to the next are
// doubles, each expression is evaluated in long double (x87 extended precision on x86),
// and every conversion to a whole number truncates. Sums wrap; nothing is clipped.
#include "tonegen/Random.h"
#include "tonegen/ToneGen.h"
#include "tonegen/WavImage.h"

#include "platform/LittleEndian.h"
#include "platform/SoundService.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace tonegen {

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

// The sum of the voices, one value per frame, in the image's sample arithmetic: 16-bit
// sums wrap modulo 2^16, 8-bit sums modulo 2^8 around the 128 of silence. Both channels of
// a stereo image are always equal, so the voices are added once per frame and the frames
// are laid out at the end.
// A mono 16-bit image on a little-endian machine is its own mix: its samples are the
// frames, so the voices go straight into it, a period at a time.
struct Mix {
    bool sixteenBit;
    std::size_t frames;
    std::uint8_t* direct = nullptr; // the image's samples, when it is its own mix
    std::uint16_t* wide = nullptr;  // other 16-bit images: silence is 0
    std::uint8_t* narrow = nullptr; // 8-bit images: silence is 128
    bool empty = true; // no voice yet: the first one is written over, not added to silence

    Mix(bool sixteen, bool stereo, std::size_t count, std::uint8_t* samples)
        : sixteenBit(sixteen), frames(count) {
        // Kept from one render to the next: a fresh buffer of megabytes costs more in page
        // faults than the mixing itself.
        thread_local std::vector<std::uint16_t> wideBuffer;
        thread_local std::vector<std::uint8_t> narrowBuffer;
        if (sixteen && !stereo && std::endian::native == std::endian::little) {
            direct = samples;
        } else if (sixteen) {
            if (wideBuffer.size() < count) wideBuffer.resize(count);
            wide = wideBuffer.data();
        } else {
            if (narrowBuffer.size() < count) narrowBuffer.resize(count);
            narrow = narrowBuffer.data();
        }
    }
    std::size_t Frames() const { return frames; }
    // Silence, when no voice sounded at all.
    void FillSilence() {
        if (direct)
            std::memset(direct, 0, frames * 2);
        else if (sixteenBit)
            std::fill(wide, wide + frames, std::uint16_t{0});
        else
            std::fill(narrow, narrow + frames, std::uint8_t{128});
    }
    std::uint16_t Wide(std::size_t n) const {
        if (!direct) return wide[n];
        std::uint16_t v;
        std::memcpy(&v, direct + n * 2, 2);
        return v;
    }
    void SetWide(std::size_t n, std::uint16_t v) {
        if (direct)
            std::memcpy(direct + n * 2, &v, 2);
        else
            wide[n] = v;
    }
};

// Adds one period's values into the mix; the first voice adds them to silence, so the
// mix need not be filled with silence first. Plain loops the compiler vectorises.
template <typename T>
void AddPeriod(T* out, const T* values, std::size_t count, bool first, T silence) {
    if (first) {
        for (std::size_t j = 0; j < count; ++j)
            out[j] = static_cast<T>(silence + values[j]);
        return;
    }
    for (std::size_t j = 0; j < count; ++j)
        out[j] = static_cast<T>(out[j] + values[j]);
}

void RenderVoice(Mix& mix, std::uint32_t sampleRate, const Voice& voice) {
    const bool sixteen = mix.sixteenBit;
    const long double bias = sixteen ? 0.0L : 128.0L;
    const double span = static_cast<double>(
        static_cast<long double>(voice.share * (sixteen ? 65534 : 254)) / 100.0L);
    const double trough = static_cast<double>(
        -static_cast<long double>(voice.share * (sixteen ? 32767 : 127)) / 100.0L);
    const double period =
        static_cast<double>(static_cast<long double>(sampleRate) / voice.frequency);
    const std::int64_t firstLength = TruncToInt64(period);
    const std::int64_t half = TruncToInt64(static_cast<long double>(period) + 0.5L) / 2;
    if (firstLength < 1) return; // a voice above the sample rate has no whole frame to draw
    const TTGWave wave = voice.wave <= tgSawtooth ? voice.wave : tgNoise;
    if (wave == tgTriangle && half == 0) return; // no half period to rise in: nothing to draw

    // What one frame adds to the mix, from the frame's value plus the bias.
    const auto addend16 = [](std::int64_t value) { return static_cast<std::uint16_t>(value); };
    const auto addend8 = [](std::int64_t value) { return static_cast<std::uint8_t>(value - 128); };
    const std::size_t frames = mix.Frames();

    if (wave == tgNoise) { // a fresh draw every frame, in frame order
        if (mix.empty) mix.FillSilence();
        mix.empty = false;
        const auto bound = static_cast<std::uint32_t>(TruncToInt64(span + 1.0L));
        for (std::size_t n = 0; n < frames; ++n) {
            const long double v = static_cast<long double>(trough) + RandomBelow(bound);
            const std::int64_t value =
                TruncToInt64(static_cast<long double>(static_cast<double>(v)) + bias);
            if (sixteen)
                mix.SetWide(n, static_cast<std::uint16_t>(mix.Wide(n) + addend16(value)));
            else
                mix.narrow[n] = static_cast<std::uint8_t>(mix.narrow[n] + addend8(value));
        }
        return;
    }

    // Every other waveform restarts each period, so its frame values depend only on the
    // frame's place j in the period: compute them once, for the longest period.
    const std::int64_t longest = firstLength + 1;
    std::vector<std::uint16_t> values16;
    std::vector<std::uint8_t> values8;
    (sixteen ? values16.resize(static_cast<std::size_t>(longest))
             : values8.resize(static_cast<std::size_t>(longest)));
    double step = 0.0, x = trough;
    if (wave == tgSine) step = static_cast<double>(2.0L * Pi / firstLength);
    if (wave == tgTriangle) step = static_cast<double>(static_cast<long double>(span) / half);
    if (wave == tgSawtooth)
        step = static_cast<double>(static_cast<long double>(span) / firstLength);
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
        const std::int64_t value = TruncToInt64(static_cast<long double>(v) + bias);
        if (sixteen)
            values16[static_cast<std::size_t>(j)] = addend16(value);
        else
            values8[static_cast<std::size_t>(j)] = addend8(value);
    }

    // Period k holds trunc(k * P) - trunc((k - 1) * P) frames, never more than the table;
    // when P is a whole number every period holds P.
    const bool first = std::exchange(mix.empty, false);
    const bool whole = static_cast<long double>(firstLength) == static_cast<long double>(period);
    std::vector<std::uint16_t> period16(mix.direct ? values16.size() : 0);
    std::size_t at = 0;
    std::int64_t periodLength = firstLength;
    for (std::int64_t k = 1; at < frames; ++k) {
        const std::size_t count =
            std::min<std::size_t>(static_cast<std::size_t>(periodLength), frames - at);
        if (mix.direct) {
            // Through a copy in the cache: the image's bytes are not 16-bit objects.
            std::uint8_t* bytes = mix.direct + at * 2;
            if (!first) {
                std::memcpy(period16.data(), bytes, count * 2);
                AddPeriod(period16.data(), values16.data(), count, false, std::uint16_t{0});
                std::memcpy(bytes, period16.data(), count * 2);
            } else {
                std::memcpy(bytes, values16.data(), count * 2);
            }
        } else if (sixteen)
            AddPeriod(mix.wide + at, values16.data(), count, first, std::uint16_t{0});
        else
            AddPeriod(mix.narrow + at, values8.data(), count, first, std::uint8_t{128});
        at += count;
        if (whole) continue;
        const std::int64_t periodStart = TruncToInt64(static_cast<long double>(k) * period);
        periodLength =
            std::min(TruncToInt64(static_cast<long double>(k + 1) * period - periodStart), longest);
    }
}

// Lays the mix out as the image's frames: little-endian samples, both channels alike.
void WriteFrames(Mix& mix, bool stereo, std::uint8_t* samples) {
    const std::size_t frames = mix.Frames();
    if (mix.empty) mix.FillSilence();
    if (mix.direct) return; // the samples are in place
    if (mix.sixteenBit) {
        for (std::size_t n = 0; n < frames; ++n) {
            const std::uint16_t v = mix.wide[n];
            platform::PutLittle16(samples + n * (stereo ? 4 : 2), v);
            if (stereo) platform::PutLittle16(samples + n * 4 + 2, v);
        }
    } else if (stereo) {
        for (std::size_t n = 0; n < frames; ++n)
            samples[2 * n] = samples[2 * n + 1] = mix.narrow[n];
    } else {
        std::memcpy(samples, mix.narrow, frames);
    }
}

} // namespace

bool TToneGen::Render(bool WithEnvelope) {
    return Render(WithEnvelope, std::nullopt);
}

bool TToneGen::Render(bool WithEnvelope, const platform::When& when) {
    NoiseSeedScope seed;
    const ToneFormat format{FStereo, FResolution == tg16Bit, FQuality == tgHiQ};
    const std::uint32_t dataSize = WaveDataSize(format, FDuration);
    std::uint8_t header[platform::WaveHeaderBytes];
    WriteWaveHeader(format.stereo, format.sixteenBit, format.highRate, header, dataSize);

    output_.sound.PlaySound(nullptr, platform::SND_SYNC, when);
    ReleaseImage();

    const std::size_t bufferSize = static_cast<std::size_t>(dataSize) + WaveOverhead;
    FData.reset(new (std::nothrow) std::uint8_t[bufferSize]); // filled below
    if (!FData) return false;
    if (dataSize == 0) {
        std::memset(FData.get(), 0, bufferSize);
        return false;
    }

    FDataSize = static_cast<std::int32_t>(bufferSize);
    std::memcpy(FData.get(), header, platform::WaveHeaderBytes);

    std::int64_t total = 0;
    for (std::int16_t a : FAMAmplitudes)
        total += a;

    std::vector<Voice> voices;
    voices.push_back({100 - total, FFrequency, FWaveform});
    for (int i = 0; i < PartialSlotCount; ++i) {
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

    // Every frame that starts inside the data; the last frame of odd-sized 16-bit data runs
    // into the spare bytes.
    const std::size_t frames = (dataSize + format.FrameSize() - 1) / format.FrameSize();
    Mix mix(format.sixteenBit, format.stereo, frames, FData.get() + platform::WaveHeaderBytes);
    for (const Voice& voice : voices)
        if (voice.share > 0 && voice.frequency > 0) RenderVoice(mix, format.SampleRate(), voice);
    WriteFrames(mix, format.stereo, FData.get() + platform::WaveHeaderBytes);
    // The spare bytes behind the frames hold silence.
    const std::size_t written = platform::WaveHeaderBytes + frames * format.FrameSize();
    std::memset(FData.get() + written, format.FillByte(), bufferSize - written);

    FADSRStale = true;
    FDirty = false;
    FPlainStale = false;
    if (WithEnvelope) ApplyADSR(FData.get() + platform::WaveHeaderBytes, dataSize, FStereo);
    return true;
}

} // namespace tonegen
