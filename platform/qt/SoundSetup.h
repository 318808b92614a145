// SPDX-License-Identifier: MIT
// The program's platform services, handed to the windows: the steady clock and the sound
// server (silent without one), whose feeding thread runs in real time, and the window
// thread at a high priority, where the kernel or the desktop's RealtimeKit allows; and a clean end
// on SIGINT, SIGTERM, SIGHUP (a closed terminal) and SIGQUIT, so that the output volume is given
// back however the program ends.
#pragma once

#include "platform/Clock.h"
#include "platform/PulseSoundService.h"
#include "platform/SoundServerWatch.h"

#include <functional>
#include <memory>
#include <string>

class QApplication;
class QObject;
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
    // Whether a sound server answers, told on the program's thread as soon as it changes,
    // with no sound asked for: at the start (within a second with no server), at every
    // loss and when the server is back. A listener set later hears the present state.
    void OnAvailability(std::function<void(bool)> listener);
    // The last word on it: true until a first answer says otherwise.
    bool SoundAvailable() const { return available_; }
    // SIGINT, SIGTERM, SIGHUP and SIGQUIT end the message loop as closing the main window
    // does, at once even in the middle of a long element. They are caught from the
    // construction on: one that comes before the loop runs ends it as soon as it starts.
    // `beforeQuit` runs first, on the program's thread.
    void QuitOnTerminationSignals(QApplication& application, std::function<void()> beforeQuit);

private:
    std::string name_;
    platform::SteadyClock clock_;
    std::unique_ptr<platform::PulseSoundService> sound_;
    std::unique_ptr<QSocketNotifier> signalNotifier_;
    std::function<void(bool)> availability_;
    bool available_ = true;
    std::unique_ptr<QObject> receiver_; // the program thread's end of the watch's news
    std::unique_ptr<platform::SoundServerWatch> watch_; // last: it calls into the above
};
