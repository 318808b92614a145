// SPDX-License-Identifier: MIT
#include "platform/qt/KeyRepeatFilter.h"

#include "platform/qt/KeyboardState.h"

#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace platform {

KeyRepeatFilter::KeyRepeatFilter(QWidget* field)
    : KeyRepeatFilter(field, ReleasesAreReal() ? Releases::AllReal : Releases::MayBeRepeats) {}

KeyRepeatFilter::KeyRepeatFilter(QWidget* field, Releases releases)
    : QObject(field), releases_(releases), pendingRelease_(new QTimer(this)) {
    pendingRelease_->setSingleShot(true);
    pendingRelease_->setInterval(0);
    connect(pendingRelease_, &QTimer::timeout, this, &KeyRepeatFilter::ReleasePending);
    field->installEventFilter(this);
}

void KeyRepeatFilter::ReleasePending() {
    pendingRelease_->stop();
    if (!pendingKey_) return;
    const int key = std::exchange(pendingKey_, 0);
    if (keyDown_ == key) keyDown_ = 0;
    emit released(key, pendingTimestamp_);
}

void KeyRepeatFilter::Press(int qtKey, unsigned long timestamp) {
    if (pendingKey_ == qtKey && pendingTimestamp_ == timestamp) {
        pendingKey_ = 0; // the twin of a held key's release: nothing happened
        pendingRelease_->stop();
        return;
    }
    ReleasePending();              // a real release, however late this press is handled
    if (keyDown_ == qtKey) return; // a held key's repeat, sent as a press alone
    keyDown_ = qtKey;
    emit pressed(qtKey, timestamp);
}

void KeyRepeatFilter::Release(int qtKey, unsigned long timestamp) {
    ReleasePending();
    if (releases_ == Releases::AllReal) {
        if (keyDown_ == qtKey) keyDown_ = 0;
        emit released(qtKey, timestamp);
        return;
    }
    pendingKey_ = qtKey;
    pendingTimestamp_ = timestamp;
    pendingRelease_->start();
}

bool KeyRepeatFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        ReleasePending();
        keyDown_ = 0;
        emit focusLost();
        return QObject::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return false;
    if (key->isAutoRepeat()) return true;
    if (event->type() == QEvent::KeyPress)
        Press(key->key(), key->timestamp());
    else
        Release(key->key(), key->timestamp());
    return true;
}

} // namespace platform
