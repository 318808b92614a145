// SPDX-License-Identifier: MIT
// The program's own volume on a PulseAudio (or pipewire-pulse) server, and the user's
// volume for the program kept however the program ends.
//
// The program's volume is its stream's own, given only when the stream connects: the
// server's mixer then never takes it for the user's choice, so the volume the user set for
// the program survives however the program ends, a crash or SIGKILL included; a new volume
// opens the stream anew with it. PipeWire's session manager overrides a connecting
// stream's volume with the one it remembers, so there the volume is set on the running
// stream, and only once the user's own has been read from a stream and recorded (see
// sound/VolumeRecord.h): a server that answers late delays that step, never skips it.
// After a crash or a kill, the next start gives the user's volume back.
//
// Runs on the caller's thread with the loop's lock held, like everything that touches the
// context (see PulseContext.h); it waits on the server only through the context, and lets
// go of the lock while it reads or writes its record.
#pragma once

#include "platform/sound/VolumeRecord.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <pulse/volume.h>
#include <string>

struct pa_stream;

namespace platform {

class PulseContext;

class PulseVolume {
public:
    // `readyStream`: the service's stream while it runs, else nullptr. `dropLink`: the
    // server did not answer; the service drops its stream and the link. `reopen`: the
    // program ends without a stream; the service connects at once and opens one (true when
    // it runs).
    PulseVolume(PulseContext& context, const std::string& applicationId,
                std::function<pa_stream*()> readyStream, std::function<void()> dropLink,
                std::function<bool()> reopen);

    // The volume a connecting stream is given, or none: the server's choice stands (a
    // mixer may remember the user's volume for the program, so that it can be read).
    std::optional<pa_cvolume> ForNewStream();
    // A new stream runs: where the session manager overrides its volume, the user's is
    // read and recorded, then the program's set on it.
    void StreamRuns();
    // The volume word to report as the device's.
    std::uint32_t Get();
    // The program's volume is now `word`; true when a running stream must connect anew
    // to take it.
    bool Set(std::uint32_t word);
    // The program ends: the user's volume goes back on the stream, and the record goes
    // when no other instance still plays at full volume. Without a stream (the server
    // stopped answering in the meantime) a new one is opened for that, once, within the
    // context's deadlines; a server that is still silent leaves it to the record.
    void End();

private:
    bool SessionOverrides() const;
    std::optional<std::uint32_t> StreamVolume();
    void RecordUserVolume();
    void SetRunningVolume();
    bool OtherInstancePlays();
    template <class Work> auto WithoutLoopLock(Work work);

    PulseContext& context_;
    std::function<pa_stream*()> readyStream_;
    std::function<void()> dropLink_;
    std::function<bool()> reopen_;
    std::uint32_t volume_;
    bool volumeSet_ = false; // by Set, since the start
    VolumeRecord userVolume_;
    std::mutex recordMutex_;
    // Where the session manager overrides a stream's volume: the user's own volume for the
    // program, once it is in hand and recorded.
    std::optional<std::uint32_t> userWord_;
    // A volume other than the user's was asked for on one of our streams, and the user's
    // has not been set since. Set when the request is sent, not when it is answered: a
    // server that answers after our deadline has still carried it out, and its session
    // manager remembers it for the program.
    bool raised_ = false;
};

} // namespace platform
