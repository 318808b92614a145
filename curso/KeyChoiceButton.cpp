// SPDX-License-Identifier: MIT
#include "curso/KeyChoiceButton.h"

#include "platform/qt/Announce.h"

#include <QKeyEvent>

namespace curso {

// A push button that doubles as a key picker: a click makes it listen, and the next usable key
// press becomes the choice, is announced and is emitted through chosen. The label follows the
// state, a prompt while listening and the key's name otherwise, so leaving the wait goes through
// StopListening, which redraws it from key_.
KeyChoiceButton::KeyChoiceButton(const QString& what, platform::KeyChoice key, QWidget* parent)
    : QPushButton(parent), what_(what) {
    SetKey(key);
    connect(this, &QPushButton::clicked, this, &KeyChoiceButton::Listen);
}

void KeyChoiceButton::SetKey(platform::KeyChoice key) {
    key_ = key;
    StopListening();
}

void KeyChoiceButton::Listen() {
    listening_ = true;
    setText(QStringLiteral("Pressione a tecla %1…").arg(what_));
    platform::Announce(this, text());
}

void KeyChoiceButton::StopListening() {
    listening_ = false;
    setText(platform::KeyName(key_));
}

bool KeyChoiceButton::event(QEvent* event) {
    // While waiting, every key is the choice: none may trigger a shortcut first.
    if (listening_ && event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QPushButton::event(event);
}

void KeyChoiceButton::keyPressEvent(QKeyEvent* event) {
    // A repeat from a key held since before the wait is no fresh press, so it can't become the
    // choice.
    if (!listening_ || event->isAutoRepeat()) {
        QPushButton::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab || key == 0 ||
        key == Qt::Key_unknown) {
        StopListening();
        // Esc stops here; passed on, it could also close a dialog around the button.
        if (key != Qt::Key_Escape) QPushButton::keyPressEvent(event);
        return;
    }
    key_ = {key, platform::SideOf(*event)};
    // Needs key_ already set: the label is drawn from it, and the announcement below reads that
    // label.
    StopListening();
    platform::Announce(this, text());
    emit chosen(key_);
}

void KeyChoiceButton::focusOutEvent(QFocusEvent* event) {
    if (listening_) StopListening();
    QPushButton::focusOutEvent(event);
}

} // namespace curso
