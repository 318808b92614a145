// SPDX-License-Identifier: MIT
#include "platform/WaveHeader.h"

#include <cstring>

namespace platform {

std::optional<WaveHeaderFacts> ReadWaveHeaderFacts(const std::uint8_t* header) {
    const auto get16 = [&](int at) { return std::uint32_t(header[at] | header[at + 1] << 8); };
    const auto get32 = [&](int at) { return get16(at) | get16(at + 2) << 16; };
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0 ||
        std::memcmp(header + 12, "fmt ", 4) != 0 || std::memcmp(header + 36, "data", 4) != 0 ||
        get16(20) != 1)
        return std::nullopt;
    const WaveHeaderFacts facts{get32(24), get16(22), get16(34), get32(40)};
    if ((facts.channels != 1 && facts.channels != 2) || (facts.bits != 8 && facts.bits != 16) ||
        facts.rate < 8000 || facts.rate > 192000)
        return std::nullopt;
    return facts;
}

} // namespace platform
