// SPDX-License-Identifier: MIT
#include "morse/ManualKey.h"

#include "morse/Morse.h"

bool KeyIsDown = false;
bool SuppressSeparator = false;
std::uint32_t KeyDownTick = 0;
std::uint32_t KeyUpTick = 0;

namespace {
bool IsEditingKey(std::uint16_t Key) {
    return Key == VK_BACK || Key == VK_SPACE || Key == VK_DELETE;
}
} // namespace

void ResetManualKey() {
    KeyIsDown = false;
    SuppressSeparator = false;
    KeyDownTick = 0;
    KeyUpTick = 0;
}

void Edit3KeyDown(std::uint16_t Key, const KeyOutput& out) {
    if (IsEditingKey(Key)) return;
    if (KeyIsDown) return; // only the first key-down of a held key counts
    out.ToneGen.Play();
    KeyIsDown = true;
    KeyDownTick = out.Clock.TickCount();
}

void Edit3KeyUp(std::uint16_t Key, const KeyOutput& out, IKeyFields& fields) {
    out.ToneGen.Stop();
    KeyIsDown = false;

    std::string morse = fields.MorseText();
    if (Key == VK_BACK) {
        if (!morse.empty()) morse.pop_back();
        SuppressSeparator = true;
    } else if (Key == VK_SPACE) {
        morse += "  ";
        SuppressSeparator = true;
    } else if (Key == VK_DELETE) {
        morse.clear();
        SuppressSeparator = true;
    } else {
        const std::uint32_t pause = KeyDownTick - KeyUpTick;
        if (pause >= ShortestDashMs && !morse.empty() && !SuppressSeparator) morse += ' ';
        SuppressSeparator = false;
        KeyUpTick = out.Clock.TickCount();
        const std::uint32_t press = KeyUpTick - KeyDownTick;
        if (press >= ShortestDashMs)
            morse += '_';
        else if (press >= ShortestElementMs)
            morse += '.';
    }
    fields.SetMorseText(morse);
    fields.SetPlainText(MorseToText(morse));
    fields.MoveCaretsToEnd();
}
