// SPDX-License-Identifier: MIT
// Whole numbers as little-endian bytes, as RIFF/WAVE headers and 16-bit samples keep them,
// whatever the byte order of the machine.
#pragma once

#include <cstdint>

namespace platform {

inline std::uint32_t GetLittle16(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8;
}
inline std::uint32_t GetLittle32(const std::uint8_t* p) {
    return GetLittle16(p) | GetLittle16(p + 2) << 16;
}
inline void PutLittle16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLittle32(std::uint8_t* p, std::uint32_t v) {
    PutLittle16(p, v);
    PutLittle16(p + 2, v >> 16);
}

} // namespace platform
