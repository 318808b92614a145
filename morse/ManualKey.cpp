// SPDX-License-Identifier: MIT
#include "morse/ManualKey.h"

namespace morse {

namespace {
// Keys Morse by hand from key-down and key-up ticks. Edit3KeyDown starts the tone and records its
// tick; Edit3KeyUp stops it and turns the two ticks into text, and EndHold reuses that path when
// no release will arrive. Editing keys start no tone and take effect on release.
bool IsEditingKey(std::uint16_t Key) {
    return Key == VK_BACK || Key == VK_SPACE || Key == VK_DELETE;
}
} // namespace

void TManualKey::Edit3KeyDown(std::uint16_t Key, const TimedTone& out,
                              std::optional<std::uint32_t> at) {
    if (IsEditingKey(Key)) return;
    if (KeyIsDown) return; // only the first key-down of a held key counts
    out.ToneGen.Play(at ? out.Clock.InputEventMoment(*at) : std::nullopt);
    KeyIsDown = true;
    KeyDownTick = at ? *at : out.Clock.TickCount();
}

std::string TManualKey::Edit3KeyUp(std::uint16_t Key, const TimedTone& out, std::string morse,
                                   std::optional<std::uint32_t> at) {
    out.ToneGen.Stop(at ? out.Clock.InputEventMoment(*at) : std::nullopt);
    KeyIsDown = false;

    if (Key == VK_BACK) {
        if (!morse.empty()) morse.pop_back();
        SuppressSeparator = true;
    } else if (Key == VK_SPACE) {
        morse += "  ";
        // The two spaces already separate the words, so the next element must not add a third.
        SuppressSeparator = true;
    } else if (Key == VK_DELETE) {
        morse.clear();
        SuppressSeparator = true;
    } else {
        // This must be read before KeyUpTick is overwritten below: last release at 700, press at
        // 1000 and release at 1100 give a pause of 300, hence a separator, then a dot for 100 ms.
        const std::uint32_t pause = KeyDownTick - KeyUpTick;
        if (pause >= ShortestDashMs && !morse.empty() && !SuppressSeparator) morse += ' ';
        SuppressSeparator = false;
        KeyUpTick = at ? *at : out.Clock.TickCount();
        const std::uint32_t press = KeyUpTick - KeyDownTick;
        if (press >= ShortestDashMs)
            morse += '_';
        else if (press >= ShortestElementMs)
            morse += '.';
    }
    return morse;
}

std::optional<std::string> TManualKey::EndHold(const TimedTone& out, const std::string& morse) {
    if (!KeyIsDown) return std::nullopt;
    // VK_OTHER takes the branch that keys an element, and without a stamp the press ends at the
    // current tick.
    return Edit3KeyUp(VK_OTHER, out, morse);
}

} // namespace morse
