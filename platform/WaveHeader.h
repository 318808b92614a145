// SPDX-License-Identifier: MIT
// The 44-byte RIFF/WAVE header of PCM samples: the tone generator writes it, the sound
// service reads it to play an image.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct WaveFormat {
    std::uint32_t rate = 0;
    std::uint32_t channels = 0; // 1 or 2
    std::uint32_t bits = 0;     // 8 or 16
    std::uint32_t dataSize = 0; // bytes of samples after the header
    bool operator==(const WaveFormat&) const = default;
};

inline constexpr std::uint32_t WaveHeaderBytes = 44;

// Nothing when the bytes are not such a header (another layout, another encoding than PCM,
// other than one or two channels of 8 or 16 bits, a rate outside 8000..192000).
std::optional<WaveFormat> ReadWaveHeader(const std::uint8_t* header);
// Fills the 44 bytes of `header` for samples of `format`.
void WriteWaveHeader(const WaveFormat& format, std::uint8_t* header);

} // namespace platform
