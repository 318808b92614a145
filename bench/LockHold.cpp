// SPDX-License-Identifier: MIT
// How long a Play of the largest image keeps the sound thread waiting: the stream's writer
// needs the loop's lock every few milliseconds, so a Play must never hold it long. A
// second thread takes the same lock over and over (through CurrentState) and records its
// longest wait while the main thread plays the largest image the tone generator makes
// (32.767 s, stereo, 96 kHz, 16-bit: 12.6 MB) and a default image, first time and again.
// Run it under a sound server (scripts/with-private-servers.sh --no-x).
#include "platform/Clock.h"
#include "platform/PulseSoundService.h"
#include "tonegen/ToneGen.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace tonegen;

namespace {
using Steady = std::chrono::steady_clock;

double Ms(Steady::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}
} // namespace

int main() {
    platform::SteadyClock clock;
    platform::PulseSoundService sound;
    if (sound.CurrentState() != platform::PulseSoundService::State::Ready) {
        std::fprintf(stderr, "lock_hold: no sound server\n");
        return 1;
    }
    std::atomic<bool> done{false};
    std::atomic<double> longestWait{0};
    std::thread writer([&] {
        while (!done) {
            const auto before = Steady::now();
            sound.CurrentState(); // takes and releases the loop's lock
            const double waited = Ms(Steady::now() - before);
            if (waited > longestWait) longestWait = waited;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const auto measure = [&](const char* what, TToneGen& tone) {
        longestWait = 0;
        const auto before = Steady::now();
        tone.Play();
        const double play = Ms(Steady::now() - before);
        clock.Sleep(200);
        tone.Stop();
        std::printf("%-32s Play took %8.2f ms; longest wait for the lock %6.3f ms\n", what, play,
                    longestWait.load());
    };
    {
        TToneGen largest(sound.Output());
        largest.SetLoop(true);
        largest.SetDuration(32767);
        largest.SetStereo(true);
        largest.Prepare();
        measure("largest image, first play", largest);
        measure("largest image, played again", largest);
        TToneGen tone(sound.Output());
        tone.SetLoop(true);
        tone.SetDuration(1000);
        tone.Prepare();
        measure("default image, first play", tone);
        measure("default image, played again", tone);
    }
    done = true;
    writer.join();
    return 0;
}
