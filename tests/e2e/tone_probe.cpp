// SPDX-License-Identifier: MIT
// Plays a pattern of looped tones through the real sound server, as the Morse playback
// does: Play, wait the tone's length, Stop, wait the gap, all one rhythm. Arguments:
// options, then the frequency, then tone:gap pairs in milliseconds. Options:
// "--volume LEFT RIGHT" (percent); for the image's format "--44100" (else 96000 Hz),
// "--8bit" (else 16) and "--stereo"; "--keyed" plays each tone as a hand key does, at once
// rather than as a rhythm; "--normal-priority" takes real-time scheduling from the thread
// that feeds the server and leaves the calling thread's priority as it is; "--caller-normal"
// leaves the calling thread's priority alone only. Prints "connected" or
// "silent", "realtime" or "normal" (how that thread is scheduled) and how the calling thread's
// priority was raised, as the program's window thread's is ("kernel", "realtimekit" or "normal"),
// then one line per tone: the monotonic clock in seconds when Play was called and returned and when
// Stop was called and returned, so that a recording can be set against the calls.
#include "platform/Clock.h"
#include "platform/PulseSoundService.h"
#include "platform/qt/WindowThreadPriority.h"
#include "tonegen/ToneGen.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sched.h>
#include <string>

using namespace tonegen;

namespace {
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Seconds(const platform::When& when) {
    if (!when) return std::nan("");
    return std::chrono::duration<double>(when->at.time_since_epoch()).count();
}
} // namespace

int main(int argc, char** argv) {
    int left = 100, right = 100;
    bool lowQuality = false, eightBit = false, stereo = false;
    bool keyed = false;          // each start and stop at once, as a hand key's, not as a rhythm
    bool normalPriority = false; // the feed thread without real-time scheduling, to compare
    bool callerNormal = false;   // the calling thread not raised, to compare
    while (argc > 1 && std::string(argv[1]).starts_with("--")) {
        const std::string option = argv[1];
        int used = 1;
        if (option == "--volume" && argc > 3) {
            left = std::atoi(argv[2]);
            right = std::atoi(argv[3]);
            used = 3;
        } else if (option == "--44100") {
            lowQuality = true;
        } else if (option == "--8bit") {
            eightBit = true;
        } else if (option == "--stereo") {
            stereo = true;
        } else if (option == "--keyed") {
            keyed = true;
        } else if (option == "--normal-priority") {
            normalPriority = callerNormal = true;
        } else if (option == "--caller-normal") {
            callerNormal = true;
        } else {
            std::fprintf(stderr, "tone_probe: unknown option %s\n", option.c_str());
            return 2;
        }
        argv += used;
        argc -= used;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: tone_probe [OPTIONS] FREQUENCY TONE:GAP...\n");
        return 2;
    }
    platform::SteadyClock clock;
    platform::PulseSoundService sound;
    {
        TToneGen tone{sound.Output()};
        tone.SetFrequency(std::atoi(argv[1]));
        tone.SetDuration(1000);
        tone.SetLoop(true);
        tone.SetLeftVolume(left);
        tone.SetRightVolume(right);
        tone.SetQuality(lowQuality ? tgLoQ : tgHiQ);
        tone.SetResolution(eightBit ? tg8Bit : tg16Bit);
        tone.SetStereo(stereo);
        tone.Prepare();
        if (normalPriority) {
            const sched_param normal{};
            ::sched_setscheduler(sound.FeedThread(), SCHED_OTHER, &normal);
        }
        const platform::WindowPriority caller =
            callerNormal ? platform::WindowPriority::Normal : platform::RaiseWindowThread();
        std::printf("%s %s %s\n", platform::PulseSoundService::Name(sound.CurrentState()),
                    sound.FeedRealtime() && !normalPriority ? "realtime" : "normal",
                    platform::Name(caller));
        std::fflush(stdout);
        clock.Sleep(500); // let the recorder settle on the running stream
        std::optional<platform::RhythmScope> rhythm;
        if (!keyed) rhythm.emplace(clock);
        for (int i = 2; i < argc; ++i) {
            const std::string pair = argv[i];
            const auto colon = pair.find(':');
            const int toneMs = std::atoi(pair.substr(0, colon).c_str());
            const int gapMs =
                colon == std::string::npos ? 0 : std::atoi(pair.substr(colon + 1).c_str());
            const double playCalled = Now();
            const platform::When playAt = clock.EventMoment(platform::Schedule::Kind::Start);
            tone.Play(playAt);
            const double playReturned = Now();
            clock.Sleep(static_cast<std::uint32_t>(toneMs));
            const double stopCalled = Now();
            const platform::When stopAt = clock.EventMoment(platform::Schedule::Kind::Stop);
            tone.Stop(stopAt);
            const double stopReturned = Now();
            std::printf("%.6f %.6f %.6f %.6f %.6f %.6f\n", playCalled, playReturned, stopCalled,
                        stopReturned, Seconds(playAt), Seconds(stopAt));
            clock.Sleep(static_cast<std::uint32_t>(gapMs));
        }
        rhythm.reset();
        std::fflush(stdout);
        clock.Sleep(200);
    }
    return 0;
}
