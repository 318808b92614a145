// SPDX-License-Identifier: MIT
// A field's key events as the key's real presses and releases, for a telegraph key.
//
// X11 sends a held key as release-press pairs with one timestamp, and Qt does not always
// mark them as auto-repeat. Where the X server can be asked, a release whose key is still
// down is such a pair and dropped (its twin press finds the key down already), and a real
// release is passed on at once. Elsewhere a release waits one turn of the event loop for a
// twin press. Tab and Shift+Tab still move the focus; every other key event stops here,
// so the field never shows what is typed. When the field loses the focus, a release still
// waiting is passed on and focusLost follows: the release of a key held then goes to
// another window or control, so the hold must end here.
#pragma once

#include <QObject>

class QTimer;
class QWidget;

namespace platform {

class KeyRepeatFilter : public QObject {
    Q_OBJECT
public:
    // Filters the field's key events from now on; the field owns the filter.
    explicit KeyRepeatFilter(QWidget* field);

signals:
    // `timestamp`: when the key moved, in the window system's milliseconds (the monotonic
    // clock's on X11 and Wayland), 0 where unknown.
    void pressed(int qtKey, unsigned long timestamp);
    void released(int qtKey, unsigned long timestamp);
    void focusLost();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReleasePending();

    QTimer* pendingRelease_;
    int pendingKey_ = 0;
    unsigned long pendingTimestamp_ = 0;
};

} // namespace platform
