// SPDX-License-Identifier: MIT
#include "platform/qt/HandKeyInput.h"

#include <QWidget>

namespace platform {

// Turns the key events that a KeyRepeatFilter passes on into moves that carry a side and a moment.
// The public constructors make the filter and hand it to the private one, which connects its
// signals; MoveOf then dates each move through the clock.
bool HandKeyInput::IsModifier(int qtKey) {
    return qtKey == Qt::Key_Alt || qtKey == Qt::Key_AltGr || qtKey == Qt::Key_Control ||
           qtKey == Qt::Key_Shift || qtKey == Qt::Key_Meta || qtKey == Qt::Key_Super_L ||
           qtKey == Qt::Key_Super_R;
}

HandKeyInput::HandKeyInput(QWidget* field, IClock& clock, ModifierKeys modifiers)
    : HandKeyInput(new KeyRepeatFilter(field), clock, modifiers) {}

HandKeyInput::HandKeyInput(QWidget* field, IClock& clock, ModifierKeys modifiers,
                           KeyRepeatFilter::Releases releases)
    : HandKeyInput(new KeyRepeatFilter(field, releases), clock, modifiers) {}

// The filter is this object's parent and the field is the filter's, so deleting the field deletes
// both.
HandKeyInput::HandKeyInput(KeyRepeatFilter* filter, IClock& clock, ModifierKeys modifiers)
    : QObject(filter), clock_(clock), modifiers_(modifiers) {
    connect(filter, &KeyRepeatFilter::pressed, this,
            [this](int qtKey, unsigned long stamp, KeySide side) {
                // Only the press is dropped: a modifier's release is still emitted, so a receiver
                // can get a release that had no press.
                if (modifiers_ == ModifierKeys::LetThrough && IsModifier(qtKey)) return;
                emit pressed(MoveOf(qtKey, stamp, side));
            });
    connect(filter, &KeyRepeatFilter::released, this,
            [this](int qtKey, unsigned long stamp, KeySide side) {
                emit released(MoveOf(qtKey, stamp, side));
            });
    connect(filter, &KeyRepeatFilter::focusLost, this, &HandKeyInput::focusLost);
}

HandKeyInput::Move HandKeyInput::MoveOf(int qtKey, unsigned long stamp, KeySide side) const {
    Move move{qtKey, side, std::nullopt, std::nullopt, std::chrono::steady_clock::now()};
    const auto ticks = static_cast<std::uint32_t>(stamp);
    if (stamp == 0) return move;
    move.when = clock_.InputEventMoment(ticks);
    // An early return leaves `ticks` and `when` empty and `at` as the time of handling, so the
    // three agree on whether the move is stamped.
    if (!move.when) return move;
    move.ticks = ticks;
    move.at = move.when->at;
    return move;
}

} // namespace platform
