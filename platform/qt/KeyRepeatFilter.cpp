// SPDX-License-Identifier: MIT
#include "platform/qt/KeyRepeatFilter.h"

#include "platform/qt/KeyboardState.h"

#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <utility>

namespace platform {

KeyRepeatFilter::KeyRepeatFilter(QWidget* field)
    : QObject(field), pendingRelease_(new QTimer(this)) {
    pendingRelease_->setSingleShot(true);
    pendingRelease_->setInterval(0);
    connect(pendingRelease_, &QTimer::timeout, this, &KeyRepeatFilter::ReleasePending);
    field->installEventFilter(this);
}

void KeyRepeatFilter::ReleasePending() {
    pendingRelease_->stop();
    if (pendingKey_) emit released(std::exchange(pendingKey_, 0), pendingTimestamp_);
}

bool KeyRepeatFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        ReleasePending();
        emit focusLost();
        return QObject::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return false;
    if (key->isAutoRepeat()) return true;
    if (event->type() == QEvent::KeyPress) {
        if (pendingKey_ == key->key() && pendingTimestamp_ == key->timestamp()) {
            pendingKey_ = 0; // the twin of a held key's release: nothing happened
            pendingRelease_->stop();
            return true;
        }
        ReleasePending();
        emit pressed(key->key(), key->timestamp());
        return true;
    }
    ReleasePending();
    if (const std::optional<bool> held = KeyIsHeld(key->nativeScanCode())) {
        if (!*held) emit released(key->key(), key->timestamp());
        return true;
    }
    pendingKey_ = key->key();
    pendingTimestamp_ = key->timestamp();
    pendingRelease_->start();
    return true;
}

} // namespace platform
