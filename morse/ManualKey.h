// SPDX-License-Identifier: MIT
// The hand key: while a key is held in the key field the tone sounds; on release the
// length of the press becomes a dot (20 to 249 ms) or a dash (250 ms or more), after a
// letter separator when the pause before the press was 250 ms or more. Backspace, Space
// and Delete edit the Morse field instead. Tick differences are taken modulo 2^32, so a
// wrap of the tick counter does not disturb them.
#pragma once

#include "morse/TimedTone.h"
#include "platform/VirtualKeys.h"

#include <cstdint>
#include <optional>
#include <string>

namespace morse {

inline constexpr std::uint32_t ShortestElementMs = 20;
inline constexpr std::uint32_t ShortestDashMs = 250; // also the shortest separating pause

// The key's state, owned by the main window, and the key field's two handlers. A release
// is a step from the Morse field's text to its new text, which the window shows, with the
// text field's translation and both carets at the end.
class TManualKey {
public:
    bool KeyIsDown = false;
    bool SuppressSeparator = false;
    std::uint32_t KeyDownTick = 0;
    std::uint32_t KeyUpTick = 0;

    // `at`: when the key moved, in the clock's ticks, where the window system says so; a
    // late handler then still keys the press as long as it was. Without it, the moment
    // of the call.
    void Edit3KeyDown(std::uint16_t Key, const TimedTone& out,
                      std::optional<std::uint32_t> at = std::nullopt);
    // Stops the tone and returns the Morse field's text after the release of Key.
    std::string Edit3KeyUp(std::uint16_t Key, const TimedTone& out, std::string morse,
                           std::optional<std::uint32_t> at = std::nullopt);
    // The key field lost the focus while a key was held: the key's release will go
    // elsewhere. The tone stops now, and the press keys the element that was heard, as a
    // release at this moment would: the new Morse text, or nothing when no key was held.
    std::optional<std::string> EndHold(const TimedTone& out, const std::string& morse);
};

} // namespace morse
