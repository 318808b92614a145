// SPDX-License-Identifier: MIT
#include "platform/WaveHeader.h"

#include "platform/LittleEndian.h"

#include <cstring>

namespace platform {

// Converts between a WaveFormat and one fixed 44-byte layout, using the same byte offsets in both
// directions, so a change on one side needs the same change on the other. Reading matches the four
// tags and the PCM code first, then limits channels, bits and rate. Neither function is given a
// length, so `header` must point to 44 bytes.
std::optional<WaveFormat> ReadWaveHeader(const std::uint8_t* header) {
    const auto get16 = [&](int at) { return GetLittle16(header + at); };
    const auto get32 = [&](int at) { return GetLittle32(header + at); };
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0 ||
        std::memcmp(header + 12, "fmt ", 4) != 0 || std::memcmp(header + 36, "data", 4) != 0 ||
        get16(20) != 1)
        return std::nullopt;
    const WaveFormat format{get32(24), get16(22), get16(34), get32(40)};
    if ((format.channels != 1 && format.channels != 2) || (format.bits != 8 && format.bits != 16) ||
        format.rate < 8000 || format.rate > 192000)
        return std::nullopt;
    return format;
}

void WriteWaveHeader(const WaveFormat& format, std::uint8_t* header) {
    const std::uint32_t frameBytes = format.channels * format.bits / 8;
    std::memcpy(header + 0, "RIFF", 4);
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes, plus the
    // samples.
    PutLittle32(header + 4, format.dataSize + 36);
    std::memcpy(header + 8, "WAVE", 4);
    std::memcpy(header + 12, "fmt ", 4);
    PutLittle32(header + 16, 16); // the size of the format chunk
    PutLittle16(header + 20, 1);  // PCM
    PutLittle16(header + 22, format.channels);
    PutLittle32(header + 24, format.rate);
    PutLittle32(header + 28, format.rate * frameBytes);
    PutLittle16(header + 32, frameBytes);
    PutLittle16(header + 34, format.bits);
    std::memcpy(header + 36, "data", 4);
    PutLittle32(header + 40, format.dataSize);
}

} // namespace platform
