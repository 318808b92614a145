// SPDX-License-Identifier: MIT
// Sounds a text's elements through the tone generator, each start and stop handed to the
// sound service with the exact moment it is for.
//
// The window thread is not blocked, and it need not wake on time: each element (its start
// and its stop together) is handed over a while before it is due, so the service places
// it to the frame even when the thread is held up meanwhile (a screen reader walking the
// window, a busy machine). A hand-over later than the service's rhythm slack moves the
// rest of the text by as much: a longer gap, never a shorter one or a shorter tone.
//
// Under band conditions the round is made whole, as one WAV image, and handed to the sound
// service at once: the service places it to the frame and its tones keep the image's
// timing; which tones began is known from the time the image has played.
#pragma once

#include "curso/BandConditions.h"
#include "curso/RoundImage.h"
#include "curso/Timing.h"
#include "platform/SoundService.h"
#include "tonegen/ToneGen.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <vector>

namespace curso {

class CoursePlayer : public QObject {
    Q_OBJECT
public:
    // `sound` is the service `tone` plays through, for the rounds played as one image.
    CoursePlayer(tonegen::TToneGen& tone, platform::ISoundService& sound,
                 QObject* parent = nullptr);

    void Play(const std::vector<Element>& elements);
    // `text` at `timing` and `frequency` under `conditions`, each round its own noise and
    // stations (and pitch, when varied).
    void PlayOnAir(std::string_view text, const Timing& timing, int frequency,
                   const BandConditions& conditions);
    // `image` (a pile-up's call) played whole; finished when it has played.
    void PlayImage(RoundImage image);
    // Silences the playback at once; what was handed over ahead is not heard.
    void Stop();
    bool Playing() const { return playing_; }
    platform::ISoundService& Sound() const { return sound_; }
    // When the last image handed over begins to sound.
    std::chrono::steady_clock::time_point ImageStart() const { return imageStart_; }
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
    void ReleaseImage();
    // Hands image_ to the service to start at `start` and finish when it has played.
    void PlayImageAt(Steady::time_point start);

    tonegen::TToneGen& tone_;
    platform::ISoundService& sound_;
    RoundImage image_; // kept while the round plays
    Steady::time_point imageStart_;
    std::uint64_t seed_;
    QTimer timer_;
    std::vector<Tone> tones_;
    std::size_t next_ = 0;
    std::size_t started_ = 0;
    unsigned plays_ = 0; // which Play a timer was set for
    bool playing_ = false;
};

} // namespace curso
