// SPDX-License-Identifier: MIT
// The line a window shows while no sound server answers: it takes no focus, says so to a
// screen reader as it appears, and goes as soon as sound is back.
#pragma once

#include <QLabel>

namespace platform {

class NoSoundLine : public QLabel {
    Q_OBJECT
public:
    static QString Text();
    explicit NoSoundLine(QWidget* parent = nullptr);
    // Shown (and announced) at every loss, hidden when sound is back.
    void ShowSoundAvailable(bool available);
    bool SoundAvailable() const { return available_; }
    // Said when something that sounds is asked for without sound: the line shows `text`
    // (and it is announced), so that the user knows why nothing is heard.
    void SayNothingSounds(const QString& text);

private:
    bool available_ = true;
};

} // namespace platform
