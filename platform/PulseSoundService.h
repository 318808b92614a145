// SPDX-License-Identifier: MIT
// The sound service and the program's output volume over a PulseAudio (or pipewire-pulse)
// server.
//
// One playback stream, in the image's rate and sample size, always stereo, writing silence
// between tones: a tone after a short pause starts as fast as any other. The server holds
// a deep queue of our samples, so a busy machine does not starve the output, yet a tone
// does not wait behind it: a start or a stop rewrites the queued samples from a few
// milliseconds past the one being played, and the server rewinds what it has already
// mixed. Starts and stops are placed on the stream's timeline at the moment the caller says
// each is for (see Schedule.h), not at the moment of the call, so tones and gaps are
// exactly as long as scheduled (sound/TonePlacement.h); the mixer gives each end a short
// ramp centred on it (sound/ToneMixer.h) and the timeline follows the server's clock
// (sound/StreamTimeline.h).
// The service plays from its own copy of the samples, decoded before it takes the loop's
// lock: after a stop it never reads the caller's image again, and a large image never
// holds up the writer.
//
// After half a minute without a tone the stream is corked, so that the server can let the
// device sleep; the next tone wakes it. Losing or waiting on the server is bounded (see
// PulseContext.h): the service then goes on silently. A play that finds no stream (the
// server went away, or is restarting) asks a thread of the service's own to connect and
// open one, and is silent itself: the caller never waits for a server that comes back. A
// server that stands still (a question at a start unanswered for half a second) is a
// stall: starts are dropped meanwhile; once it answers, what it still holds of ours is
// silenced and the next start opens a new stream, so the rest of a rhythm sounds on its
// grid and nothing placed during the stall sounds late. Which of these the stream is doing,
// and what each event leads to, is one phase (sound/StreamLifecycle.h).
//
// The program's volume is the stream's own; how it is given, and how the user's own
// volume for the program is kept however the program ends, is PulseVolume.h's.
#pragma once

#include "platform/SoundService.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

namespace platform {

class PulseSoundService final : public ISoundService, public IWaveOutVolume {
public:
    explicit PulseSoundService(std::string applicationName = "QUIVEL",
                               std::string applicationId = "org.quivel.Quivel");
    ~PulseSoundService() override;
    PulseSoundService(const PulseSoundService&) = delete;
    PulseSoundService& operator=(const PulseSoundService&) = delete;

    enum class State {
        Unconnected, // not tried yet
        Ready,       // a stream runs: a tone starts at once
        Corked,      // the stream rests after a long silence; the next tone wakes it
        GivenUp,     // no server, or it stopped answering: silent until a later play retries
    };
    State CurrentState();
    static const char* Name(State state);
    SoundOutput Output() { return {*this, *this}; }
    // Called on the caller's thread, at a sound it was asked for, whenever whether sound is
    // heard changed: false at the first one no server answers, true once one answers again.
    void OnAvailability(std::function<void(bool available)> listener);

    using ISoundService::PlaySound;
    // A start or stop is placed at the moment it is for (see Schedule.h and
    // sound/TonePlacement.h), or from the call without one.
    bool PlaySound(const std::uint8_t* image, std::uint32_t flags, const When& when) override;
    bool GetDevCaps(std::uint32_t device, std::uint32_t& support) override;
    bool GetVolume(std::uint32_t device, std::uint32_t& volume) override;
    bool SetVolume(std::uint32_t device, std::uint32_t volume) override;

    // The thread that refills the server's queue, and whether it runs with real-time
    // scheduling: asked of the kernel at start; a desktop's RealtimeKit may grant it after.
    pid_t FeedThread() const;
    bool FeedRealtime() const;
    void FeedMadeRealtime();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
