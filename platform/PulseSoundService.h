// SPDX-License-Identifier: MIT
// The sound service and the program's output volume over a PulseAudio (or pipewire-pulse)
// server.
//
// One context on a threaded main loop and one playback stream that runs all the time,
// writing silence between tones: an idle output is never suspended, so a tone after a
// pause starts as fast as any other. The server holds a deep queue of our samples, so a
// busy machine does not starve the output, yet a tone does not wait behind it: a start or
// a stop rewrites the queued samples from a few milliseconds past the one being played,
// and the server rewinds what it has already mixed. Tones sit on a timeline taken from the
// clock and kept to the server's playing position, so tones and gaps keep their lengths:
// a stop ends the tone exactly as long after Play returned as the caller waited. Each end
// has a short raised-cosine ramp centred on it, so no click is heard and the tone measures
// at half amplitude exactly that long. The service plays from its own copy of the samples:
// after a stop it never reads the caller's image again.
//
// Losing the server is a state, not a crash: the service goes on silently and reconnects
// at the next play.
#pragma once

#include "platform/SoundService.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace platform {

class PulseSoundService final : public ISoundService, public IWaveOutVolume {
public:
    // The server's mixer shows the stream under the application's name, with the icon
    // named by its id (the desktop entry's name).
    explicit PulseSoundService(std::string applicationName = "QUIVEL",
                               std::string applicationId = "org.quivel.Quivel");
    ~PulseSoundService() override;
    PulseSoundService(const PulseSoundService&) = delete;
    PulseSoundService& operator=(const PulseSoundService&) = delete;

    bool Connected();

    bool PlaySound(const std::uint8_t* image, std::uint32_t flags) override;
    bool GetDevCaps(std::uint32_t device, std::uint32_t& support) override;
    bool GetVolume(std::uint32_t device, std::uint32_t& volume) override;
    bool SetVolume(std::uint32_t device, std::uint32_t volume) override;

    // The server's index of our playback stream, or -1 without one (for tests and tools).
    std::int64_t StreamIndex();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
