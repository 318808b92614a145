// SPDX-License-Identifier: MIT
// The virtual-key codes the handlers compare keys and characters with.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t VK_BACK = 8;
inline constexpr std::uint16_t VK_RETURN = 13;
inline constexpr std::uint16_t VK_SHIFT = 16;
inline constexpr std::uint16_t VK_CONTROL = 17;
inline constexpr std::uint16_t VK_MENU = 18; // Alt
inline constexpr std::uint16_t VK_ESCAPE = 27;
inline constexpr std::uint16_t VK_SPACE = 32;
inline constexpr std::uint16_t VK_DELETE = 46;
// Any other key the key field receives: a telegraph key like the letters.
inline constexpr std::uint16_t VK_OTHER = 0xFF;
