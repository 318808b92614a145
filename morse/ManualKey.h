// SPDX-License-Identifier: MIT
// The hand key: while a key is held in the key field the tone sounds; on release the
// length of the press becomes a dot (20 to 249 ms) or a dash (250 ms or more), after a
// letter separator when the pause before the press was 250 ms or more. Backspace, Space
// and Delete edit the Morse field instead. Tick differences are taken modulo 2^32, so a
// wrap of the tick counter does not disturb them.
#pragma once

#include "platform/Clock.h"
#include "tonegen/ToneGen.h"

#include <cstdint>
#include <string>

extern bool KeyIsDown;
extern bool SuppressSeparator;
extern std::uint32_t KeyDownTick;
extern std::uint32_t KeyUpTick;

inline constexpr std::uint16_t VK_BACK = 8;
inline constexpr std::uint16_t VK_SPACE = 32;
inline constexpr std::uint16_t VK_DELETE = 46;

inline constexpr std::uint32_t ShortestElementMs = 20;
inline constexpr std::uint32_t ShortestDashMs = 250; // also the shortest separating pause

// The fields the key writes to.
class IKeyFields {
public:
    virtual ~IKeyFields() = default;
    virtual std::string MorseText() = 0;
    virtual void SetMorseText(const std::string& text) = 0;
    virtual void SetPlainText(const std::string& text) = 0;
    // Caret of the Morse field to its end, then that of the text field.
    virtual void MoveCaretsToEnd() = 0;
};

struct KeyOutput {
    TToneGen& ToneGen;
    platform::IClock& Clock;
};

void Edit3KeyDown(std::uint16_t Key, const KeyOutput& out);
void Edit3KeyUp(std::uint16_t Key, const KeyOutput& out, IKeyFields& fields);

// Puts the key's state back to that of program start.
void ResetManualKey();
