// SPDX-License-Identifier: MIT
// A field's key events as the key's real presses and releases, for a telegraph key.
// A key is its Qt key code and, for the keys of a pair (Left and Right Ctrl), its side
// (KeySide.h): both Ctrl keys may be held at once, as the two paddles of a key adapter.
//
// A held key repeats, and the repeats must not key anything. They are told apart by the
// events alone, never by asking whether the key is down at the moment an event is
// handled: the window thread may handle a release after the user has pressed again, and
// the keyboard's state then belongs to the next press.
// - Repeats Qt marks (Wayland's, and X11's when Qt saw both halves) are dropped.
// - A press of a key that is already down is a repeat: that is how X11 sends them once
//   detectable auto-repeat is on (see KeyboardState.h), and then every release is real
//   and passed on at once.
// - Otherwise a release may be half of a release-press pair with one timestamp: it waits
//   for the next press (a twin is dropped with it; any other press passes the release on
//   first) or one turn of the event loop, whichever comes first.
// Tab and Shift+Tab still move the focus; every other key event stops here, so the field
// never shows what is typed. When the field loses the focus, a release still waiting is
// passed on and focusLost follows: the release of a key held then goes to another window
// or control, so the hold must end here. That key stays the field's: its repeats and its
// release type nothing into the control that got the focus (a press that follows a pause
// longer than any repeat's is the user's again).
#pragma once

#include "platform/qt/KeySide.h"

#include <QObject>

class QTimer;
class QWidget;

namespace platform {

class KeyRepeatFilter : public QObject {
    Q_OBJECT
public:
    // Whether the window system sends a release for a held key's repeats.
    enum class Releases {
        AllReal,     // never (Wayland, X11 with detectable auto-repeat)
        MayBeRepeats // as release-press pairs with one timestamp (X11 without XKB)
    };

    // Filters the field's key events from now on; the field owns the filter. The first
    // form asks the window system for real releases only and goes by its answer.
    explicit KeyRepeatFilter(QWidget* field);
    KeyRepeatFilter(QWidget* field, Releases releases);

signals:
    // `timestamp`: when the key moved, in the window system's milliseconds (the monotonic
    // clock's on X11 and Wayland), 0 where unknown.
    void pressed(int qtKey, unsigned long timestamp, platform::KeySide side);
    void released(int qtKey, unsigned long timestamp, platform::KeySide side);
    void focusLost();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReleasePending();
    void Press(KeyChoice key, unsigned long timestamp);
    void Release(KeyChoice key, unsigned long timestamp);

    void CatchHeldKey(int qtKey);

    Releases releases_;
    QTimer* pendingRelease_;
    KeyChoice pendingKey_;
    unsigned long pendingTimestamp_ = 0;
    KeyChoice keyDown_; // the key whose press was passed on and whose release was not
    class HeldKeyCatcher;
    HeldKeyCatcher* heldKeyCatcher_ = nullptr;
};

} // namespace platform
