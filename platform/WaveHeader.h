// SPDX-License-Identifier: MIT
// The facts of a 44-byte RIFF/WAVE header of PCM samples: what the sound service needs to
// play an image and what the tone generator reads back from its own.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct WaveHeaderFacts {
    std::uint32_t rate = 0;
    std::uint32_t channels = 0; // 1 or 2
    std::uint32_t bits = 0;     // 8 or 16
    std::uint32_t dataSize = 0; // bytes of samples after the header
    bool operator==(const WaveHeaderFacts&) const = default;
};

inline constexpr std::uint32_t WaveHeaderBytes = 44;

// Nothing when the bytes are not such a header (another layout, another encoding than PCM,
// other than one or two channels of 8 or 16 bits, a rate outside 8000..192000).
std::optional<WaveHeaderFacts> ReadWaveHeaderFacts(const std::uint8_t* header);

} // namespace platform
