// SPDX-License-Identifier: MIT
#include "tonegen/WavImage.h"

#include "platform/WaveHeader.h"

namespace tonegen {

// Turns a tone's format and duration into a byte count and header fields.
std::uint32_t WaveDataSize(const ToneFormat& format, std::int32_t durationMs) {
    // Dividing by 10 last keeps the fraction until the end: 15 ms of 16-bit mono at 44100 Hz gives
    // 30 * 441 / 10 = 1323.
    std::int64_t mono = static_cast<std::int64_t>(format.BytesPerSample()) * durationMs *
                        (format.SampleRate() / 100) / 10;
    // A negative duration counts as none instead of wrapping to a huge unsigned size.
    if (mono < 0) mono = 0;
    return static_cast<std::uint32_t>(format.stereo ? mono * 2 : mono);
}

void WriteWaveHeader(bool Stereo, bool SixteenBit, bool HighRate, std::uint8_t* Header,
                     std::uint32_t DataSize) {
    const ToneFormat format{Stereo, SixteenBit, HighRate};
    platform::WriteWaveHeader(
        {format.SampleRate(), format.Channels(), format.BytesPerSample() * 8, DataSize}, Header);
}

} // namespace tonegen
