// SPDX-License-Identifier: MIT
#include "platform/qt/SoundSetup.h"

#include "platform/RealtimeThread.h"
#include "platform/qt/RealtimeKit.h"
#include "platform/qt/WindowThreadPriority.h"

#include <QApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    // Only async-signal-safe work here: a running element's wait ends at once, and the
    // event loop reads the pipe and quits.
    platform::InterruptSleeps();
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

// Caught from before the sound service starts: the windows built next raise the program's
// volume, and a termination signal that came before the message loop would otherwise end
// the program there and then, without giving it back. The signal waits in the pipe until
// the loop runs and quits at once.
void CatchTerminationSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    struct sigaction action {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signal, &action, nullptr);
}
} // namespace

SoundSetup::SoundSetup(std::string applicationName, std::string applicationId)
    : name_(applicationName), sound_((CatchTerminationSignals(),
                                      std::make_unique<platform::PulseSoundService>(
                                          std::move(applicationName), std::move(applicationId)))) {
    // Where the kernel does not let the program schedule its sound thread itself, the
    // desktop's RealtimeKit may (see platform/RealtimeThread.h).
    if (!sound_->FeedRealtime() &&
        platform::AskRealtimeKit(sound_->FeedThread(), platform::SoundThreadPriority))
        sound_->FeedMadeRealtime();
    // The window thread receives the keys and times every rhythm: it must not wait behind
    // busy processes. Threads it starts from here on run at normal priority.
    platform::RaiseWindowThread();
    // The watch's news crosses to the program's thread through this object's events.
    receiver_ = std::make_unique<QObject>();
    watch_ = std::make_unique<platform::SoundServerWatch>(
        name_, [receiver = receiver_.get(), this](bool available) {
            QMetaObject::invokeMethod(
                receiver,
                [this, available] {
                    available_ = available;
                    if (availability_) availability_(available);
                },
                Qt::QueuedConnection);
        });
}

void SoundSetup::OnAvailability(std::function<void(bool)> listener) {
    availability_ = std::move(listener);
    // What was heard before the listener came: queued, like the news itself.
    QMetaObject::invokeMethod(
        receiver_.get(),
        [this] {
            if (availability_) availability_(available_);
        },
        Qt::QueuedConnection);
}

SoundSetup::~SoundSetup() {
    watch_.reset(); // no more news once the receiver goes
}

void SoundSetup::QuitOnTerminationSignals(QApplication& application,
                                          std::function<void()> beforeQuit) {
    if (signalPipe[0] < 0) return;
    signalNotifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(signalNotifier_.get(), &QSocketNotifier::activated, &application,
                     [beforeQuit = std::move(beforeQuit)] {
                         char byte;
                         [[maybe_unused]] auto got = ::read(signalPipe[0], &byte, 1);
                         if (beforeQuit) beforeQuit();
                         QApplication::quit();
                     });
}
