// SPDX-License-Identifier: MIT
#include "platform/PulseStream.h"

#include "platform/PulseContext.h"
#include "platform/sound/ToneMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {
// The queue of samples the server holds for us. Deep enough that a busy machine, which
// may keep the loop's thread from refilling it for a good part of a second, does not
// starve the output; a tone does not wait for it, since a start or a stop rewrites the
// queued samples.
constexpr double QueueSeconds = 0.400;
} // namespace

std::unique_ptr<PulseStream> PulseStream::Connect(PulseContext& context, std::uint32_t rate,
                                                  std::uint32_t bits, Kind kind,
                                                  const pa_cvolume* volume, Listener& listener) {
    pa_sample_spec sampleFormat{bits == 16 ? PA_SAMPLE_S16LE : PA_SAMPLE_U8, rate, Channels};
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    pa_stream* made = pa_stream_new(context.Context(), "Morse", &sampleFormat, &map);
    if (!made) return nullptr;
    std::unique_ptr<PulseStream> stream(new PulseStream(made, rate, bits, listener));
    pa_stream_set_state_callback(
        made, [](pa_stream*, void* link) { PulseContext::Signal(link); }, &context);
    pa_stream_set_write_callback(
        made,
        [](pa_stream*, std::size_t bytes, void* self) {
            auto* s = static_cast<PulseStream*>(self);
            s->listener_.WantsSamples(*s, bytes);
        },
        stream.get());
    pa_stream_set_underflow_callback(
        made,
        [](pa_stream*, void* self) {
            auto* s = static_cast<PulseStream*>(self);
            s->listener_.RanDry(*s);
        },
        stream.get());
    const auto frameBytes = static_cast<std::uint32_t>(stream->FrameBytes());
    const auto bytes = [&](double seconds) {
        return static_cast<std::uint32_t>(seconds * rate) * frameBytes;
    };
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = bytes(QueueSeconds);
    attr.prebuf = 0; // never stall waiting for data: silence keeps the stream running
    attr.minreq = bytes(0.002);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    // PipeWire cannot rewind what its graph has taken, so a tone starts only after the
    // graph's next cycles: asking for early requests makes pipewire-pulse ask the graph
    // for a cycle as short as our minreq allows (its least, some 5 ms), where the
    // deep queue alone would let it run cycles of 40 ms and more on a desktop with
    // no other low-latency client. PulseAudio rewinds instead, and early requests
    // would only wake it more often.
    // (The two latency flags exclude each other.)
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_INTERPOLATE_TIMING |
        (kind == Kind::Resting ? PA_STREAM_START_CORKED : PA_STREAM_AUTO_TIMING_UPDATE) |
        (context.ServerRewinds() ? PA_STREAM_ADJUST_LATENCY : PA_STREAM_EARLY_REQUESTS));
    if (pa_stream_connect_playback(made, nullptr, &attr, flags, volume, nullptr) < 0)
        return nullptr;
    return stream;
}

PulseStream::PulseStream(pa_stream* stream, std::uint32_t rate, std::uint32_t bits,
                         Listener& listener)
    : stream_(stream), rate_(rate), bits_(bits), listener_(listener) {}

PulseStream::~PulseStream() {
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
}

bool PulseStream::Ready() const {
    return pa_stream_get_state(stream_) == PA_STREAM_READY;
}

bool PulseStream::Failed() const {
    return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
}

std::size_t PulseStream::Writable() const {
    const std::size_t writable = pa_stream_writable_size(stream_);
    return writable == static_cast<std::size_t>(-1) ? 0 : writable;
}

// The server may hand out a smaller buffer than asked for, so this goes on until every
// frame is written.
void PulseStream::Write(std::int64_t from, std::int64_t to, ToneMixer& mixer) {
    const std::size_t frameBytes = FrameBytes();
    while (Ready() && from < to) {
        std::size_t bytes = static_cast<std::size_t>(to - from) * frameBytes;
        void* buffer = nullptr;
        if (pa_stream_begin_write(stream_, &buffer, &bytes) < 0 || !buffer) return;
        const auto frames =
            std::min<std::int64_t>(static_cast<std::int64_t>(bytes / frameBytes), to - from);
        if (frames <= 0) {
            pa_stream_cancel_write(stream_);
            return;
        }
        auto* out = static_cast<std::uint8_t*>(buffer);
        const std::size_t length = static_cast<std::size_t>(frames) * frameBytes;
        if (mixer.SilentBetween(from, from + frames)) {
            // Most of the time the stream plays silence: no mixing, no conversion.
            std::memset(out, bits_ == 16 ? 0 : 0x80, length);
        } else {
            mixBuffer_.resize(static_cast<std::size_t>(frames) * Channels);
            mixer.Mix(from, frames, mixBuffer_.data());
            for (float v : mixBuffer_)
                out = PutSample(out, v);
        }
        const std::int64_t offset = (from - writeIndex_) * static_cast<std::int64_t>(frameBytes);
        if (pa_stream_write(stream_, buffer, length, nullptr, offset, PA_SEEK_RELATIVE) < 0) return;
        // The server's write index now stands after these frames; keep ours with it.
        writeIndex_ = from + frames;
        from += frames;
    }
}

std::uint8_t* PulseStream::PutSample(std::uint8_t* out, float v) const {
    v = std::clamp(v, -1.0f, 1.0f);
    if (bits_ == 16) {
        const auto sample = static_cast<std::int16_t>(std::lrint(v * 32767.0f));
        std::memcpy(out, &sample, 2);
        return out + 2;
    }
    *out = static_cast<std::uint8_t>(std::lrint(v * 127.0f) + 128);
    return out + 1;
}

pa_operation* PulseStream::Cork(bool cork, pa_stream_success_cb_t done, void* userdata) {
    return pa_stream_cork(stream_, cork ? 1 : 0, done, userdata);
}

pa_operation* PulseStream::AskTiming(pa_stream_success_cb_t done, void* userdata) {
    return pa_stream_update_timing_info(stream_, done, userdata);
}

std::optional<std::int64_t> PulseStream::PlayingFrame() const {
    pa_usec_t usec = 0;
    if (!Ready() || pa_stream_get_time(stream_, &usec) != 0) return std::nullopt;
    return static_cast<std::int64_t>(usec * rate_ / PA_USEC_PER_SEC);
}

std::int64_t PulseStream::TakenFrame() const {
    const pa_timing_info* t = Ready() ? pa_stream_get_timing_info(stream_) : nullptr;
    if (!t || t->read_index_corrupt) return writeIndex_;
    timeval now;
    pa_gettimeofday(&now);
    const auto age = static_cast<std::int64_t>(pa_timeval_diff(&now, &t->timestamp));
    return t->read_index / static_cast<std::int64_t>(FrameBytes()) +
           (t->playing ? age * rate_ / static_cast<std::int64_t>(PA_USEC_PER_SEC) : 0);
}

} // namespace platform
