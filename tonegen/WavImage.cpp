// SPDX-License-Identifier: MIT
#include "tonegen/WavImage.h"

#include "platform/WaveHeader.h"

#include <cstring>

namespace {
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
} // namespace

std::uint32_t WaveDataSize(const WaveFormat& format, std::int32_t durationMs) {
    std::int64_t mono = static_cast<std::int64_t>(format.BytesPerSample()) * durationMs *
                        (format.SampleRate() / 100) / 10;
    if (mono < 0) mono = 0;
    return static_cast<std::uint32_t>(format.stereo ? mono * 2 : mono);
}

void WriteWaveHeader(bool Stereo, bool SixteenBit, bool HighRate, std::uint8_t* Header,
                     std::uint32_t DataSize) {
    WaveFormat format{Stereo, SixteenBit, HighRate};
    std::memcpy(Header + 0, "RIFF", 4);
    Put32(Header + 4, DataSize + 36);
    std::memcpy(Header + 8, "WAVE", 4);
    std::memcpy(Header + 12, "fmt ", 4);
    Put32(Header + 16, 16);
    Put16(Header + 20, 1);
    Put16(Header + 22, format.Channels());
    Put32(Header + 24, format.SampleRate());
    Put32(Header + 28, format.SampleRate() * format.FrameSize());
    Put16(Header + 32, format.FrameSize());
    Put16(Header + 34, format.BytesPerSample() * 8);
    std::memcpy(Header + 36, "data", 4);
    Put32(Header + 40, DataSize);
}
