// Plays a pattern of looped tones through the real sound server, as the Morse playback
// does: Play, wait the tone's length, Stop, wait the gap. Arguments: frequency, then
// tone:gap pairs in milliseconds. Prints the stream's index, and "silent" without a server.
#include "platform/Clock.h"
#include "platform/PulseSoundService.h"
#include "tonegen/ToneGen.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tone_probe FREQUENCY TONE:GAP...\n");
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
        tone.Prepare();
        std::printf("%s\n", sound.Connected() ? "connected" : "silent");
        std::fflush(stdout);
        clock.Sleep(1000); // let the recorder and the sink settle on the running stream
        for (int i = 2; i < argc; ++i) {
            const std::string pair = argv[i];
            const auto colon = pair.find(':');
            const int toneMs = std::atoi(pair.substr(0, colon).c_str());
            const int gapMs = colon == std::string::npos ? 0 : std::atoi(pair.substr(colon + 1).c_str());
            tone.Play();
            clock.Sleep(static_cast<std::uint32_t>(toneMs));
            tone.Stop();
            clock.Sleep(static_cast<std::uint32_t>(gapMs));
        }
        clock.Sleep(200);
    }
    platform::InstallSoundService(nullptr);
    platform::InstallWaveOutVolume(nullptr);
    return 0;
}
