// SPDX-License-Identifier: MIT
#include "curso/Export.h"

#include "platform/FileWrite.h"
#include "platform/LittleEndian.h"
#include "platform/WaveHeader.h"
#include "platform/sound/ToneMixer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace curso {

namespace {

constexpr float Amplitude = 0.5f; // of full scale: loud enough, with room for any player

// One second of the tone, which a whole number of Hz fills with whole cycles: looped, it
// has no seam.
std::shared_ptr<const platform::Tone> OneSecondOf(int frequency) {
    auto tone = std::make_shared<platform::Tone>();
    tone->format = {ExportRate, 1, 16, 0};
    tone->frames.resize(std::size_t{ExportRate} * 2);
    for (std::uint32_t i = 0; i < ExportRate; ++i) {
        const double phase = 2 * std::numbers::pi * frequency * i / ExportRate;
        tone->frames[std::size_t{i} * 2] = tone->frames[std::size_t{i} * 2 + 1] =
            Amplitude * static_cast<float>(std::sin(phase));
    }
    return tone;
}

std::int64_t Frame(double seconds) {
    return std::llround(seconds * ExportRate);
}

} // namespace

std::vector<std::int16_t> RenderMorse(std::string_view text, const Timing& timing, int frequency) {
    const std::vector<Element> elements = Rhythm(text, timing);
    double length = 2 * ExportMargin;
    for (const Element& e : elements)
        length += e.tone + e.gapAfter;
    const std::int64_t total = Frame(length);

    const std::shared_ptr<const platform::Tone> tone = OneSecondOf(frequency);
    platform::ToneMixer mixer(ExportRate, platform::ToneMixer::RampSeconds);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(total));
    std::vector<float> block;
    std::vector<std::shared_ptr<const platform::Tone>> retired;
    std::int64_t written = 0;
    // Mixes up to `to`, a tone at a time, so the mixer holds one or two tones however long
    // the text.
    const auto mixUpTo = [&](std::int64_t to) {
        if (to <= written) return;
        block.resize(static_cast<std::size_t>(to - written) * 2);
        mixer.Mix(written, to - written, block.data());
        for (std::int64_t i = written; i < to; ++i)
            samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
                std::lround(block[static_cast<std::size_t>(i - written) * 2] * 32767.0f));
        written = to;
        mixer.Prune(written);
        mixer.TakeRetired(retired);
    };
    double at = ExportMargin;
    for (const Element& e : elements) {
        const std::int64_t start = Frame(at), stop = Frame(at + e.tone);
        mixUpTo(start - mixer.RampFrames());
        mixer.Start(tone, true, start, {});
        mixer.CutAt(stop);
        at += e.tone + e.gapAfter;
    }
    mixUpTo(total);
    return samples;
}

bool WriteWave(const std::string& path, const std::vector<std::int16_t>& samples) {
    const std::size_t dataBytes = samples.size() * 2;
    if (dataBytes > UINT32_MAX - platform::WaveHeaderBytes) return false;
    std::vector<std::uint8_t> file(platform::WaveHeaderBytes + dataBytes);
    platform::WriteWaveHeader({ExportRate, 1, 16, static_cast<std::uint32_t>(dataBytes)},
                              file.data());
    std::uint8_t* out = file.data() + platform::WaveHeaderBytes;
    for (const std::int16_t sample : samples) {
        platform::PutLittle16(out, static_cast<std::uint16_t>(sample));
        out += 2;
    }
    return platform::WriteWholeFile(path, file.data(), file.size());
}

} // namespace curso
