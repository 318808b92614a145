// SPDX-License-Identifier: MIT
// The in-memory RIFF/WAVE image of a tone: a 44-byte header, the samples, and 32 spare
// bytes behind the data (the envelope's last phase ends one frame past the data, and the
// last frame of odd-sized 16-bit data runs into them).
//
// 16-bit samples are signed with silence at 0, 8-bit samples unsigned with silence at 128;
// frames are interleaved left then right, both channels equal.
#pragma once

#include "platform/WaveHeader.h"

#include <cstdint>

namespace tonegen {

inline constexpr std::uint32_t WaveSpareSize = 32;
inline constexpr std::uint32_t WaveOverhead = platform::WaveHeaderBytes + WaveSpareSize;

struct ToneFormat {
    bool stereo = false;
    bool sixteenBit = true;
    bool highRate = true;

    std::uint32_t Channels() const { return stereo ? 2 : 1; }
    std::uint32_t BytesPerSample() const { return sixteenBit ? 2 : 1; }
    std::uint32_t SampleRate() const { return highRate ? 96000 : 44100; }
    std::uint32_t FrameSize() const { return Channels() * BytesPerSample(); }
    std::uint8_t FillByte() const { return sixteenBit ? 0 : 128; }
};

// Bytes of sample data for a duration in milliseconds: the mono size rounded down, then
// doubled for stereo.
std::uint32_t WaveDataSize(const ToneFormat& format, std::int32_t durationMs);

// Fills the 44 header bytes for data of the given size.
void WriteWaveHeader(bool Stereo, bool SixteenBit, bool HighRate, std::uint8_t* Header,
                     std::uint32_t DataSize);

} // namespace tonegen
