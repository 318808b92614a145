// SPDX-License-Identifier: MIT
// Which of a pair of keys was moved: Qt gives both Ctrl keys (both Shift keys, both Alt
// keys) one key code, and a key adapter sends Left Ctrl for one paddle and Right Ctrl for
// the other.
//
// The window system tells them apart. On X11 and Wayland alike a key event carries the key
// symbol (Control_L, Control_R) and the key's code (XKB's: the kernel's code plus 8, so
// 37 Left Ctrl and 105 Right Ctrl on both). The symbol is taken where there is one, as the
// keyboard's layout names the key; the code only where there is none. A key of no pair,
// or one the window system says nothing about (Qt's offscreen platform), is of either side.
#pragma once

#include <QString>

#include <cstdint>

class QKeyEvent;

namespace platform {

enum class KeySide : std::uint8_t { Either, Left, Right };

KeySide SideOf(int qtKey, std::uint32_t keySymbol, std::uint32_t keyCode);
KeySide SideOf(const QKeyEvent& event);

// A key as it can be chosen: its Qt key code and, for a key of a pair, which one.
struct KeyChoice {
    int qtKey = 0;
    KeySide side = KeySide::Either;
    bool operator==(const KeyChoice&) const = default;

    // Whether a move of `qtKey` on `side` is this key (a choice of either side takes both).
    bool Takes(int key, KeySide keySide) const {
        return key == qtKey && (side == KeySide::Either || side == keySide);
    }
};

// The key's name as the user reads it, in Portuguese: "Ctrl esquerdo", "Z", "[".
QString KeyName(const KeyChoice& key);

} // namespace platform
