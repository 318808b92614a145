// SPDX-License-Identifier: MIT
// A button that shows a key and takes another by its press: clicked (or pressed with Space),
// it waits for the next key and takes it, Left and Right Ctrl told apart. Esc, Tab or the
// focus leaving gives up and keeps the key it had. Shortcuts are held back while it waits,
// so that Alt or Ctrl with a letter can be taken too.
#pragma once

#include "platform/qt/KeySide.h"

#include <QPushButton>

namespace curso {

class KeyChoiceButton : public QPushButton {
    Q_OBJECT
public:
    // `what`: the key's job, as it completes "Pressione a tecla …" ("do ponto").
    KeyChoiceButton(const QString& what, platform::KeyChoice key, QWidget* parent = nullptr);

    platform::KeyChoice Key() const { return key_; }
    void SetKey(platform::KeyChoice key);

signals:
    void chosen(platform::KeyChoice key);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Listen();
    void StopListening();

    QString what_;
    platform::KeyChoice key_;
    bool listening_ = false;
};

} // namespace curso
