// SPDX-License-Identifier: MIT
// A text cursor that stops blinking a while after the last input, as GNOME's and KDE's do,
// so that a window left with the focus in a text field does not wake the machine several
// times a second all evening. Any key, click or focus change makes it blink again.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

class QApplication;

namespace platform {

class CursorBlinkLimit : public QObject {
public:
    // Desktops stop the blink after 10 s (GNOME's cursor-blink-timeout).
    static constexpr std::chrono::seconds DefaultLimit{10};

    explicit CursorBlinkLimit(QApplication& application,
                              std::chrono::milliseconds limit = DefaultLimit);
    ~CursorBlinkLimit() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Stop();

    QApplication& application_;
    QTimer idle_;
    int flashTime_; // the desktop's own blink period, given back on input
};

} // namespace platform
