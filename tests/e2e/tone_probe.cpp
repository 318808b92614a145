// Plays a pattern of looped tones through the real sound server, as the Morse playback
// does: Play, wait the tone's length, Stop, wait the gap. Arguments: optionally
// "--volume LEFT RIGHT" (percent), then the frequency, then tone:gap pairs in milliseconds. Prints
// "connected" or "silent", then one line per tone: the monotonic clock in seconds when Play was
// called and returned and when Stop was called and returned, so that a recording can be set against
// the calls.
#include "platform/Clock.h"
#include "platform/PulseSoundService.h"
#include "tonegen/ToneGen.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

int main(int argc, char** argv) {
    int left = 100, right = 100;
    if (argc > 3 && std::string(argv[1]) == "--volume") {
        left = std::atoi(argv[2]);
        right = std::atoi(argv[3]);
        argv += 3;
        argc -= 3;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: tone_probe [--volume LEFT RIGHT] FREQUENCY TONE:GAP...\n");
        return 2;
    }
    platform::PulseSoundService sound;
    platform::InstallSoundService(&sound);
    platform::InstallWaveOutVolume(&sound);
    platform::SteadyClock clock;
    {
        TToneGen tone;
        tone.SetFrequency(std::atoi(argv[1]));
        tone.SetDuration(1000);
        tone.SetLoop(true);
        tone.SetLeftVolume(left);
        tone.SetRightVolume(right);
        tone.Prepare();
        std::printf("%s\n", sound.Connected() ? "connected" : "silent");
        std::fflush(stdout);
        clock.Sleep(500); // let the recorder settle on the running stream
        for (int i = 2; i < argc; ++i) {
            const std::string pair = argv[i];
            const auto colon = pair.find(':');
            const int toneMs = std::atoi(pair.substr(0, colon).c_str());
            const int gapMs =
                colon == std::string::npos ? 0 : std::atoi(pair.substr(colon + 1).c_str());
            const double playCalled = Now();
            tone.Play();
            const double playReturned = Now();
            clock.Sleep(static_cast<std::uint32_t>(toneMs));
            const double stopCalled = Now();
            tone.Stop();
            const double stopReturned = Now();
            std::printf("%.6f %.6f %.6f %.6f\n", playCalled, playReturned, stopCalled,
                        stopReturned);
            clock.Sleep(static_cast<std::uint32_t>(gapMs));
        }
        std::fflush(stdout);
        clock.Sleep(200);
    }
    platform::InstallSoundService(nullptr);
    platform::InstallWaveOutVolume(nullptr);
    return 0;
}
