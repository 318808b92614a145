// SPDX-License-Identifier: MIT
#include "support/RecordingSound.h"

#include "platform/WaveHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns each play into numbers a test can compare. Hear decodes an image's header and samples into
// a HeardSound, whose members then derive pitch and loudness from the left channel alone, and
// RecordingSound stores one with each PlaySound call. A null image or a header the reader refuses
// gives an empty sound. Volume writes are logged and also kept as the device's volume, so a later
// GetVolume returns the last one.
HeardSound Hear(const std::uint8_t* image) {
    HeardSound heard;
    const auto facts = image ? platform::ReadWaveHeader(image) : std::nullopt;
    if (!facts) return heard;
    heard.rate = facts->rate;
    heard.channels = facts->channels;
    heard.bits = facts->bits;
    const std::uint32_t frameBytes = facts->channels * facts->bits / 8;
    const std::uint8_t* data = image + platform::WaveHeaderBytes;
    // A trailing part of a frame is left out: with 4-byte frames and 10 data bytes, the frames at
    // 0 and 4 are read.
    for (std::uint32_t at = 0; at + frameBytes <= facts->dataSize; at += frameBytes) {
        if (facts->bits == 16) {
            std::int16_t v;
            std::memcpy(&v, data + at, 2);
            heard.left.push_back(v / 32768.0);
        } else {
            // 8-bit samples are unsigned around 128, so 0 becomes -1 and 255 about 0.99.
            heard.left.push_back((data[at] - 128) / 128.0);
        }
    }
    return heard;
}

double HeardSound::Hertz() const {
    int rises = 0;
    for (std::size_t i = 1; i < left.size(); ++i)
        rises += left[i - 1] < 0 && left[i] >= 0;
    // An empty sound has rate 0, which Milliseconds() would divide by.
    return left.empty() ? 0 : rises * 1000.0 / Milliseconds();
}

double HeardSound::PeakBetween(double fromMs, double toMs) const {
    const auto frame = [&](double ms) {
        // Times past either end are clamped, so an interval outside the sound gives a peak of 0.
        return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(0.0, ms) * rate / 1000), 0,
                                       left.size());
    };
    double peak = 0;
    for (std::size_t i = frame(fromMs); i < frame(toMs); ++i)
        peak = std::max(peak, std::abs(left[i]));
    return peak;
}

void PrintTo(const HeardSound& heard, std::ostream* out) {
    *out << heard.Milliseconds() << " ms at " << heard.rate << " Hz, " << heard.channels
         << " channel(s) of " << heard.bits << " bits, " << heard.Hertz() << " Hz tone";
}

RecordingSound::RecordingSound(const platform::VirtualClock* clock) : clock_(clock) {}

bool RecordingSound::PlaySound(const std::uint8_t* image, std::uint32_t flags,
                               const platform::When& when) {
    calls.push_back({image, flags, clock_ ? clock_->Now() : 0, Hear(image), when});
    return true;
}

bool RecordingSound::GetDevCaps(std::uint32_t, std::uint32_t& caps) {
    caps = support;
    return true;
}

bool RecordingSound::GetVolume(std::uint32_t, std::uint32_t& volume) {
    volume = deviceVolume;
    return true;
}

bool RecordingSound::SetVolume(std::uint32_t, std::uint32_t volume) {
    volumeWrites.push_back(volume);
    deviceVolume = volume;
    return true;
}

std::vector<SoundCall> RecordingSound::Plays() const {
    std::vector<SoundCall> plays;
    for (const SoundCall& c : calls)
        if (c.image) plays.push_back(c);
    return plays;
}
