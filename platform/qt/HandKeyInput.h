// SPDX-License-Identifier: MIT
// A field used as a telegraph key: its key's real presses and releases, each with the
// moment the key moved, and the field's loss of the focus. Both programs' hand keys (and
// the course's paddles) take their keying from here.
//
// - The keyboard's repeats are dropped and only Tab and Shift+Tab still move the focus
//   (KeyRepeatFilter, which this builds on).
// - The moment: the window system stamps a key event with the monotonic clock's
//   milliseconds, the clock's ticks, so a tone starts and stops where the key moved and
//   the time the program took to answer does not change its length. A stamp the clock does
//   not take for one of its moments (none, one from the future or over 10 s old: a remote
//   X server's clock) leaves the move unstamped, and the moment it is handled stands in.
// - The modifier keys (Shift, Ctrl, Alt, AltGr, Meta, Super) key like any other key, or
//   their presses are let go of, so that Alt with a letter reaches a control without
//   keying an element first.
// - Focus lost: a release still waiting is passed on first; then focusLost says that the
//   release of a key held now will go to another window or control, so whoever holds a
//   key down must end that hold.
#pragma once

#include "platform/Clock.h"
#include "platform/qt/KeyRepeatFilter.h"
#include "platform/qt/KeySide.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <optional>

class QWidget;

namespace platform {

class HandKeyInput : public QObject {
    Q_OBJECT
public:
    enum class ModifierKeys { Key, LetThrough };

    // Whether Qt's key code is one of the modifier keys (Shift, Ctrl, Alt, AltGr, Meta, Super).
    static bool IsModifier(int qtKey);

    struct Move {
        int qtKey;
        KeySide side; // which of a pair of keys (Left or Right Ctrl)
        // When the key moved, in the clock's ticks, where the window system says so.
        std::optional<std::uint32_t> ticks;
        // The same moment for the sound service (nothing where unstamped).
        When when;
        // When the key moved: the stamp's moment, or when the move was handled.
        std::chrono::steady_clock::time_point at;
    };

    // Reads the field's key events from now on; the field owns the input. The second form
    // says how the window system sends a held key's repeats instead of asking it.
    HandKeyInput(QWidget* field, IClock& clock, ModifierKeys modifiers);
    HandKeyInput(QWidget* field, IClock& clock, ModifierKeys modifiers,
                 KeyRepeatFilter::Releases releases);

signals:
    void pressed(const platform::HandKeyInput::Move& move);
    void released(const platform::HandKeyInput::Move& move);
    void focusLost();

private:
    HandKeyInput(KeyRepeatFilter* filter, IClock& clock, ModifierKeys modifiers);
    Move MoveOf(int qtKey, unsigned long stamp, KeySide side) const;

    IClock& clock_;
    ModifierKeys modifiers_;
};

} // namespace platform
