// The sound service and the program's output volume over a PulseAudio (or pipewire-pulse)
// server.
//
// One context on a threaded main loop and one playback stream that runs all the time,
// writing silence between tones: an idle output is never suspended, so a tone after a
// pause starts as fast as any other. A tone is a segment on the stream's own frame
// timeline: it starts at the next frame the stream has not yet written, and a stop places
// its end exactly the elapsed time later, rewriting the few frames already queued past
// that point. Each end has a short raised-cosine ramp centred on it, so no click is heard
// and the tone measures at half amplitude exactly as long as the caller waited. The
// service plays from its own copy of the samples: after a stop it never reads the
// caller's image again.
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
    explicit PulseSoundService(std::string applicationName = "QUIVEL");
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
