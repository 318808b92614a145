// SPDX-License-Identifier: MIT
// Sounds a text's elements through the tone generator, each start and stop handed to the
// sound service with the exact moment it is for.
//
// The window thread is not blocked, and it need not wake on time: each element (its start
// and its stop together) is handed over a while before it is due, so the service places
// it to the frame even when the thread is held up meanwhile (a screen reader walking the
// window, a busy machine). A hand-over later than the service's rhythm slack moves the
// rest of the text by as much: a longer gap, never a shorter one or a shorter tone.
#pragma once

#include "curso/Timing.h"
#include "tonegen/ToneGen.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <vector>

namespace curso {

class CoursePlayer : public QObject {
    Q_OBJECT
public:
    explicit CoursePlayer(tonegen::TToneGen& tone, QObject* parent = nullptr);

    void Play(const std::vector<Element>& elements);
    // Silences the playback at once; what was handed over ahead is not heard.
    void Stop();
    bool Playing() const { return playing_; }
    // How many tones of the last Play began sounding (all, once it has finished).
    std::size_t TonesStarted() const { return started_; }

signals:
    void finished();

private:
    using Steady = std::chrono::steady_clock;
    struct Tone {
        Steady::time_point start;
        Steady::duration length;
    };
    void HandOver();
    void Finish();

    tonegen::TToneGen& tone_;
    QTimer timer_;
    std::vector<Tone> tones_;
    std::size_t next_ = 0;
    std::size_t started_ = 0;
    bool playing_ = false;
};

} // namespace curso
