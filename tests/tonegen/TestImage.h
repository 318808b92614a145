// SPDX-License-Identifier: MIT
// Reading samples and header fields out of a rendered image.
#pragma once

#include "tonegen/ToneGen.h"

#include <cstdint>
#include <cstring>

// Reads samples and header fields straight from a rendered image, whose sample data starts at byte
// 44. The copies go through memcpy, which needs no alignment, and take the host's byte order.
inline std::int16_t Sample16(const tonegen::TToneGen& t, std::size_t frame,
                             std::size_t frameSize = 2) {
    std::int16_t v;
    std::memcpy(&v, t.GetDataBuffer() + 44 + frame * frameSize, 2);
    return v;
}
inline std::uint8_t Byte8(const tonegen::TToneGen& t, std::size_t frame) {
    // Frame and byte offsets coincide only for one 8-bit channel.
    return t.GetDataBuffer()[44 + frame];
}
inline std::uint32_t HeaderField32(const std::uint8_t* image, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, image + at, 4);
    return v;
}
inline std::uint16_t HeaderField16(const std::uint8_t* image, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, image + at, 2);
    return v;
}
