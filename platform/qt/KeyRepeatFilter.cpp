// SPDX-License-Identifier: MIT
#include "platform/qt/KeyRepeatFilter.h"

#include "platform/qt/KeyboardState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace platform {

// Eats, anywhere in the program, the events of a key that was held in the field when the
// field lost the focus, until the key's release or a pause longer than the keyboard's
// repeat delay (the press after it is a new one).
class KeyRepeatFilter::HeldKeyCatcher : public QObject {
public:
    explicit HeldKeyCatcher(QObject* parent) : QObject(parent) {}

    void Catch(int qtKey) {
        key_ = qtKey;
        last_.start();
        qApp->installEventFilter(this);
    }
    void Release() {
        key_ = 0;
        qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool press = event->type() == QEvent::KeyPress;
        if (!press && event->type() != QEvent::KeyRelease)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != key_) return false;
        if (last_.elapsed() > LongestRepeatDelayMs) {
            Release(); // the key was let go elsewhere: this is a new press
            return false;
        }
        last_.start();
        if (!press && !key->isAutoRepeat()) Release(); // its last event
        return true;
    }

private:
    // Desktops let a key wait up to about 660 ms before it repeats.
    static constexpr qint64 LongestRepeatDelayMs = 1000;
    int key_ = 0;
    QElapsedTimer last_;
};

KeyRepeatFilter::KeyRepeatFilter(QWidget* field)
    : KeyRepeatFilter(field, ReleasesAreReal() ? Releases::AllReal : Releases::MayBeRepeats) {}

KeyRepeatFilter::KeyRepeatFilter(QWidget* field, Releases releases)
    : QObject(field), releases_(releases), pendingRelease_(new QTimer(this)) {
    pendingRelease_->setSingleShot(true);
    pendingRelease_->setInterval(0);
    connect(pendingRelease_, &QTimer::timeout, this, &KeyRepeatFilter::ReleasePending);
    field->installEventFilter(this);
}

void KeyRepeatFilter::CatchHeldKey(int qtKey) {
    if (!heldKeyCatcher_) heldKeyCatcher_ = new HeldKeyCatcher(this);
    heldKeyCatcher_->Catch(qtKey);
}

void KeyRepeatFilter::ReleasePending() {
    pendingRelease_->stop();
    if (!pendingKey_.qtKey) return;
    const KeyChoice key = std::exchange(pendingKey_, KeyChoice{});
    if (keyDown_ == key) keyDown_ = {};
    emit released(key.qtKey, pendingTimestamp_, key.side);
}

void KeyRepeatFilter::Press(KeyChoice key, unsigned long timestamp) {
    if (pendingKey_ == key && pendingTimestamp_ == timestamp) {
        pendingKey_ = {}; // the twin of a held key's release: nothing happened
        pendingRelease_->stop();
        return;
    }
    ReleasePending();            // a real release, however late this press is handled
    if (keyDown_ == key) return; // a held key's repeat, sent as a press alone
    keyDown_ = key;
    emit pressed(key.qtKey, timestamp, key.side);
}

void KeyRepeatFilter::Release(KeyChoice key, unsigned long timestamp) {
    ReleasePending();
    if (releases_ == Releases::AllReal) {
        if (keyDown_ == key) keyDown_ = {};
        emit released(key.qtKey, timestamp, key.side);
        return;
    }
    pendingKey_ = key;
    pendingTimestamp_ = timestamp;
    pendingRelease_->start();
}

bool KeyRepeatFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        ReleasePending();
        if (keyDown_.qtKey) CatchHeldKey(std::exchange(keyDown_, KeyChoice{}).qtKey);
        emit focusLost();
        return QObject::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return false;
    if (key->isAutoRepeat()) return true;
    const KeyChoice moved{key->key(), SideOf(*key)};
    if (event->type() == QEvent::KeyPress)
        Press(moved, key->timestamp());
    else
        Release(moved, key->timestamp());
    return true;
}

} // namespace platform
