// SPDX-License-Identifier: MIT
// Whether a key is held down right now, asked of the window system.
//
// X11 turns a held key into release/press pairs (auto-repeat), and Qt does not always
// mark them: it can only look at what has already arrived. The X server knows whether the
// key is really up, so a release can be judged the moment it arrives.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// True while the key with this native scan code (an X key code) is down; nothing when the
// window system cannot tell (Wayland, offscreen).
std::optional<bool> KeyIsHeld(std::uint32_t nativeScanCode);

} // namespace platform
