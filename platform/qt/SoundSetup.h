// SPDX-License-Identifier: MIT
// The program's platform services, handed to the windows: the steady clock and the sound
// server (silent without one), whose feeding thread runs in real time, and the window
// thread at a high priority, where the kernel or the desktop's RealtimeKit allows; and a clean end
// on SIGINT, SIGTERM, SIGHUP (a closed terminal) and SIGQUIT, so that the output volume is given
// back however the program ends.
#pragma once

#include "platform/Clock.h"
#include "platform/PulseSoundService.h"

#include <functional>
#include <memory>
#include <string>

class QApplication;
class QSocketNotifier;

class SoundSetup {
public:
    // The name and desktop id the sound server's mixer shows for the program's stream.
    SoundSetup(std::string applicationName, std::string applicationId);
    ~SoundSetup();
    SoundSetup(const SoundSetup&) = delete;
    SoundSetup& operator=(const SoundSetup&) = delete;

    platform::SteadyClock& Clock() { return clock_; }
    platform::SoundOutput Output() { return sound_->Output(); }
    // Whether sound is heard, told at a sound the program asked for whenever it changed.
    void OnAvailability(std::function<void(bool)> listener) {
        sound_->OnAvailability(std::move(listener));
    }
    // SIGINT, SIGTERM, SIGHUP and SIGQUIT end the message loop as closing the main window
    // does, at once even in the middle of a long element. They are caught from the
    // construction on: one that comes before the loop runs ends it as soon as it starts.
    // `beforeQuit` runs first, on the program's thread.
    void QuitOnTerminationSignals(QApplication& application, std::function<void()> beforeQuit);

private:
    platform::SteadyClock clock_;
    std::unique_ptr<platform::PulseSoundService> sound_;
    std::unique_ptr<QSocketNotifier> signalNotifier_;
};
