// SPDX-License-Identifier: MIT
// One playback stream on the sound server: connecting it, writing its queue (new samples,
// or again over samples already queued), corking it, and where the server plays and has
// taken its samples.
//
// Always two channels, so left and right volume act on any image. The stream's samples
// come from a ToneMixer, converted to the stream's format as they are written. Everything
// here runs with the loop's lock held; the two events (the server asks for samples, the
// output ran dry) arrive on the loop's thread, for whoever listens.
#pragma once

#include <pulse/pulseaudio.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class PulseContext;
class ToneMixer;

class PulseStream {
public:
    // Who hears the stream's events, on the loop's thread.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void WantsSamples(PulseStream& stream, std::size_t bytes) = 0;
        virtual void RanDry(PulseStream& stream) = 0;
    };
    enum class Kind {
        Playing, // libpulse asks the server for its position every 1.5 s
        Resting, // starts corked, and libpulse asks nothing on its own
    };

    // Asks the server for a stream; none when it refuses at once. The caller then waits,
    // through the context, for Ready() or Failed().
    static std::unique_ptr<PulseStream> Connect(PulseContext& context, std::uint32_t rate,
                                                std::uint32_t bits, Kind kind,
                                                const pa_cvolume* volume, Listener& listener);
    ~PulseStream();
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    bool Ready() const;
    bool Failed() const;
    pa_stream* Raw() const { return stream_; }
    std::size_t FrameBytes() const { return bits_ / 8 * Channels; }

    // Frames written to the stream so far.
    std::int64_t WriteIndex() const { return writeIndex_; }
    // How much the server would take now; 0 when it takes nothing or cannot say.
    std::size_t Writable() const;
    // Writes the mixer's frames from..to: frames before WriteIndex() again (replacing what
    // is queued), the rest as new data.
    void Write(std::int64_t from, std::int64_t to, ToneMixer& mixer);
    // Corks or uncorks; `done` is called with `userdata` when the server has it (may be
    // null: not waited for). The operation, or none when it could not be sent.
    pa_operation* Cork(bool cork, pa_stream_success_cb_t done, void* userdata);
    // Asks the server for the stream's timing; as Cork.
    pa_operation* AskTiming(pa_stream_success_cb_t done, void* userdata);

    // The frame playing now by the server's (interpolated) clock, when it has reported.
    std::optional<std::int64_t> PlayingFrame() const;
    // How far the server has taken samples from the queue by now: its last report carried
    // forward at the stream's rate (without a report, WriteIndex()).
    std::int64_t TakenFrame() const;

private:
    PulseStream(pa_stream* stream, std::uint32_t rate, std::uint32_t bits, Listener& listener);
    std::uint8_t* PutSample(std::uint8_t* out, float v) const;

    static constexpr std::uint32_t Channels = 2;
    pa_stream* stream_;
    std::uint32_t rate_, bits_;
    Listener& listener_;
    std::int64_t writeIndex_ = 0;
    std::vector<float> mixBuffer_;
};

} // namespace platform
