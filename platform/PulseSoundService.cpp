// SPDX-License-Identifier: MIT
#include "platform/PulseSoundService.h"

#include "platform/Clock.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <numbers>
#include <thread>
#include <utility>

namespace platform {

namespace {

using SteadyTime = std::chrono::steady_clock;

constexpr std::uint32_t Channels = 2; // always two, so left and right volume act on any image
constexpr double RampSeconds = 0.004;
// The queue of samples the server holds for us. Deep enough that a busy machine does not
// starve the output; a tone does not wait for it, since a start or a stop rewrites the
// queued samples (the server rewinds what it has already mixed).
constexpr double TargetLatencySeconds = 0.060;
// How far ahead of the sample being played a tone starts: the time the rewritten samples
// need to reach the server and the server to rewind its mix.
constexpr double StartLeadSeconds = 0.012;
// The clock's timeline follows the server's playing position, which the server reports
// only to a few milliseconds (more for a resampled stream): within the tolerance it is
// left alone, beyond it nudged by at most the slew per tone, so that no gap changes
// audibly. It is taken anew only after the output really ran dry (the server says so), or
// when the two are too far apart to be a matter of reporting.
constexpr double TakenMarginSeconds = 0.003;
constexpr double TimelineToleranceSeconds = 0.001;
constexpr double TimelineSlewSeconds = 0.0002;
constexpr double TimelineJumpSeconds = 0.050;
constexpr auto ReconnectInterval = std::chrono::seconds(1);
constexpr std::size_t MaxSegments = 4;

struct MainloopDeleter {
    void operator()(pa_threaded_mainloop* m) const { pa_threaded_mainloop_free(m); }
};
struct ContextDeleter {
    void operator()(pa_context* c) const {
        pa_context_disconnect(c);
        pa_context_unref(c);
    }
};
struct StreamDeleter {
    void operator()(pa_stream* s) const {
        pa_stream_set_write_callback(s, nullptr, nullptr);
        pa_stream_set_underflow_callback(s, nullptr, nullptr);
        pa_stream_set_state_callback(s, nullptr, nullptr);
        pa_stream_disconnect(s);
        pa_stream_unref(s);
    }
};
struct OperationDeleter {
    void operator()(pa_operation* o) const { pa_operation_unref(o); }
};
using OperationPtr = std::unique_ptr<pa_operation, OperationDeleter>;

// The few facts of a RIFF/WAVE image the service needs.
struct ImageFormat {
    std::uint32_t rate = 0;
    std::uint32_t channels = 0;
    std::uint32_t bits = 0;
    std::uint32_t dataSize = 0;
    bool operator==(const ImageFormat&) const = default;
};

bool ReadImageFormat(const std::uint8_t* image, ImageFormat& format) {
    auto get16 = [&](int at) { return std::uint32_t(image[at] | image[at + 1] << 8); };
    auto get32 = [&](int at) { return get16(at) | get16(at + 2) << 16; };
    if (std::memcmp(image, "RIFF", 4) || std::memcmp(image + 8, "WAVE", 4) ||
        std::memcmp(image + 12, "fmt ", 4) || std::memcmp(image + 36, "data", 4) || get16(20) != 1)
        return false;
    format = {get32(24), get16(22), get16(34), get32(40)};
    return (format.channels == 1 || format.channels == 2) &&
           (format.bits == 8 || format.bits == 16) && format.rate >= 8000 && format.rate <= 192000;
}

// The samples of one tone as stereo reals in -1..1, one pair per frame.
struct Tone {
    ImageFormat format;
    std::vector<std::uint8_t> raw; // the data area as handed over, to recognise it again
    std::vector<float> frames;     // left, right, left, right, ...
    std::int64_t FrameCount() const { return static_cast<std::int64_t>(frames.size() / 2); }
};

std::shared_ptr<const Tone> DecodeTone(const std::uint8_t* image, const ImageFormat& format) {
    auto tone = std::make_shared<Tone>();
    tone->format = format;
    const std::uint8_t* data = image + 44;
    tone->raw.assign(data, data + format.dataSize);
    const std::uint32_t frameSize = format.channels * format.bits / 8;
    const std::uint32_t count = format.dataSize / frameSize;
    tone->frames.resize(std::size_t{count} * 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        for (std::uint32_t ch = 0; ch < 2; ++ch) {
            const std::uint8_t* p =
                data + i * frameSize + std::min(ch, format.channels - 1) * (format.bits / 8);
            float v = format.bits == 16
                          ? static_cast<float>(std::int16_t(p[0] | p[1] << 8)) / 32768.0f
                          : (static_cast<float>(p[0]) - 128.0f) / 128.0f;
            tone->frames[std::size_t{i} * 2 + ch] = v;
        }
    }
    return tone;
}

// One sounding of a tone on the stream's frame timeline.
struct Segment {
    std::shared_ptr<const Tone> tone;
    std::int64_t start = 0;
    std::int64_t stop = INT64_MAX; // INT64_MAX: until stopped
    bool loop = true;
    SteadyTime::time_point startedAt;
};

double RaisedCosine(double x) { // 0 at x <= 0, 1 at x >= 1
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}

} // namespace

struct PulseSoundService::Impl {
    std::string name;
    std::string id;
    std::unique_ptr<pa_threaded_mainloop, MainloopDeleter> mainloop;
    std::unique_ptr<pa_context, ContextDeleter> context;
    std::unique_ptr<pa_stream, StreamDeleter> stream;
    ImageFormat streamFormat;
    std::int64_t writeIndex = 0; // frames written to the stream so far
    // The stream's timeline against the clock: frame anchorFrame was playing at anchorTime.
    SteadyTime::time_point anchorTime;
    std::int64_t anchorFrame = 0;
    bool timelineFresh = true; // no tone on this stream yet: take the timeline from the server
    bool ranDry = false;       // the output ran out of samples since the last tone
    // PulseAudio takes back samples it has already mixed when they are rewritten; PipeWire's
    // server does not, so there a tone starts only past what it has taken from the queue.
    bool serverRewinds = true;
    std::vector<Segment> segments;
    std::vector<float> rampShape; // the rising ramp, one gain per frame
    std::vector<float> mixBuffer;
    std::shared_ptr<const Tone> lastTone;
    std::uint32_t volume = 0xFFFFFFFF;
    bool volumeSet = false; // by SetVolume, since the start
    bool reportedSilence = false;
    SteadyTime::time_point lastAttempt{};

    // --- all below run with the main loop locked ---

    std::size_t FrameBytes() const { return streamFormat.bits / 8 * Channels; }

    std::int64_t RampFrames() const { return static_cast<std::int64_t>(rampShape.size()); }

    bool ContextReady() const {
        return context && pa_context_get_state(context.get()) == PA_CONTEXT_READY;
    }
    bool StreamReady() const {
        return stream && pa_stream_get_state(stream.get()) == PA_STREAM_READY;
    }

    static void SignalContext(pa_context*, void* self) {
        pa_threaded_mainloop_signal(static_cast<Impl*>(self)->mainloop.get(), 0);
    }
    static void SignalStream(pa_stream*, void* self) {
        pa_threaded_mainloop_signal(static_cast<Impl*>(self)->mainloop.get(), 0);
    }
    static void WriteRequested(pa_stream*, std::size_t bytes, void* self) {
        static_cast<Impl*>(self)->WriteAhead(bytes);
    }
    static void RanDry(pa_stream*, void* self) { static_cast<Impl*>(self)->ranDry = true; }

    void ReportSilence(const char* why) {
        if (reportedSilence) return;
        reportedSilence = true;
        std::fprintf(stderr, "quivel: no sound server (%s); going on without sound\n", why);
    }

    bool Connect() {
        lastAttempt = SteadyTime::now();
        stream.reset();
        context.reset();
        std::unique_ptr<pa_proplist, decltype(&pa_proplist_free)> properties(pa_proplist_new(),
                                                                            &pa_proplist_free);
        pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_NAME, name.c_str());
        pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ID, id.c_str());
        pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ICON_NAME, id.c_str());
        context.reset(pa_context_new_with_proplist(pa_threaded_mainloop_get_api(mainloop.get()),
                                                   name.c_str(), properties.get()));
        if (!context) return false;
        pa_context_set_state_callback(context.get(), &SignalContext, this);
        if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            ReportSilence(pa_strerror(pa_context_errno(context.get())));
            context.reset();
            return false;
        }
        for (;;) {
            pa_context_state_t state = pa_context_get_state(context.get());
            if (state == PA_CONTEXT_READY) break;
            if (!PA_CONTEXT_IS_GOOD(state)) {
                ReportSilence(pa_strerror(pa_context_errno(context.get())));
                context.reset();
                return false;
            }
            pa_threaded_mainloop_wait(mainloop.get());
        }
        if (reportedSilence) std::fprintf(stderr, "quivel: sound server found; sound is back\n");
        reportedSilence = false;
        serverRewinds = ServerName().find("PipeWire") == std::string::npos;
        return true;
    }

    std::string ServerName() {
        std::string found;
        struct Query {
            Impl* d;
            std::string* name;
        } query{this, &found};
        OperationPtr op(pa_context_get_server_info(
            context.get(),
            [](pa_context*, const pa_server_info* info, void* userdata) {
                auto* q = static_cast<Query*>(userdata);
                if (info && info->server_name) *q->name = info->server_name;
                pa_threaded_mainloop_signal(q->d->mainloop.get(), 0);
            },
            &query));
        while (op && pa_operation_get_state(op.get()) == PA_OPERATION_RUNNING && ContextReady())
            pa_threaded_mainloop_wait(mainloop.get());
        return found;
    }

    bool EnsureContext() {
        if (ContextReady()) return true;
        if (SteadyTime::now() - lastAttempt < ReconnectInterval &&
            lastAttempt != SteadyTime::time_point{})
            return false;
        return Connect();
    }

    bool OpenStream(const ImageFormat& format) {
        stream.reset();
        segments.clear();
        pa_sample_spec sampleFormat{format.bits == 16 ? PA_SAMPLE_S16LE : PA_SAMPLE_U8, format.rate,
                                    Channels};
        pa_channel_map map;
        pa_channel_map_init_stereo(&map);
        stream.reset(pa_stream_new(context.get(), "Morse", &sampleFormat, &map));
        if (!stream) return false;
        streamFormat = format;
        rampShape.resize(static_cast<std::size_t>(
            std::max<long long>(2, std::llround(RampSeconds * format.rate))));
        for (std::size_t k = 0; k < rampShape.size(); ++k)
            rampShape[k] = static_cast<float>(
                RaisedCosine(static_cast<double>(k) / static_cast<double>(rampShape.size())));
        writeIndex = 0;
        timelineFresh = true;
        ranDry = false;
        pa_stream_set_state_callback(stream.get(), &SignalStream, this);
        pa_stream_set_write_callback(stream.get(), &WriteRequested, this);
        pa_stream_set_underflow_callback(stream.get(), &RanDry, this);
        const auto frameBytes = static_cast<std::uint32_t>(pa_frame_size(&sampleFormat));
        const auto ms = [&](double seconds) {
            return static_cast<std::uint32_t>(seconds * format.rate) * frameBytes;
        };
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = ms(TargetLatencySeconds);
        attr.prebuf = 0; // never stall waiting for data: silence keeps the stream running
        attr.minreq = ms(0.002);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        // Until the program sets a volume, the server's own choice stands (a mixer may
        // remember the user's volume for this program), so that it can be read and restored.
        pa_cvolume cv = VolumeToCvolume(volume);
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa_stream_connect_playback(stream.get(), nullptr, &attr, flags,
                                       volumeSet ? &cv : nullptr, nullptr) < 0) {
            stream.reset();
            return false;
        }
        for (;;) {
            pa_stream_state_t state = pa_stream_get_state(stream.get());
            if (state == PA_STREAM_READY) return true;
            if (!PA_STREAM_IS_GOOD(state)) {
                stream.reset();
                return false;
            }
            pa_threaded_mainloop_wait(mainloop.get());
        }
    }

    static pa_cvolume VolumeToCvolume(std::uint32_t word) {
        pa_cvolume cv;
        pa_cvolume_init(&cv);
        cv.channels = Channels;
        cv.values[0] =
            static_cast<pa_volume_t>(std::uint64_t{word & 0xFFFF} * PA_VOLUME_NORM / 0xFFFF);
        cv.values[1] =
            static_cast<pa_volume_t>(std::uint64_t{word >> 16} * PA_VOLUME_NORM / 0xFFFF);
        return cv;
    }
    static std::uint32_t CvolumeToWord(const pa_cvolume& cv) {
        auto channel = [](pa_volume_t v) {
            return static_cast<std::uint32_t>(std::min<std::uint64_t>(
                0xFFFF, (std::uint64_t{v} * 0xFFFF + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM));
        };
        std::uint32_t left = channel(cv.values[0]);
        std::uint32_t right = channel(cv.channels > 1 ? cv.values[1] : cv.values[0]);
        return left | right << 16;
    }

    // The stream's frames from..from+count as stereo reals into out: every segment, each
    // with its ramps. Runs with the main loop locked, and on every rewrite while the caller
    // waits, so it walks each segment once rather than every segment per frame.
    void Mix(std::int64_t from, std::int64_t count, float* out) const {
        std::fill(out, out + count * 2, 0.0f);
        const std::int64_t ramp = RampFrames(), half = ramp / 2;
        for (const Segment& s : segments) {
            const std::int64_t frames = s.tone->FrameCount();
            if (frames == 0) continue;
            const std::int64_t rampUp = s.start - half;
            const std::int64_t rampDown = s.stop == INT64_MAX ? INT64_MAX : s.stop - half;
            const std::int64_t first = std::max(from, rampUp);
            const std::int64_t last =
                rampDown == INT64_MAX ? from + count : std::min(from + count, rampDown + ramp);
            std::int64_t i = ((first - s.start) % frames + frames) % frames;
            const float* tone = s.tone->frames.data();
            for (std::int64_t n = first; n < last; ++n) {
                float gain = 1.0f;
                if (n < rampUp + ramp) gain = rampShape[std::size_t(n - rampUp)];
                if (n >= rampDown) gain *= 1.0f - rampShape[std::size_t(n - rampDown)];
                out[(n - from) * 2] += gain * tone[i * 2];
                out[(n - from) * 2 + 1] += gain * tone[i * 2 + 1];
                if (++i == frames) i = 0;
            }
        }
    }

    // Writes the frames from..to: frames before writeIndex again (replacing what is queued),
    // the rest as new data. The server may hand out a smaller buffer than asked for, so
    // this goes on until every frame is written.
    void WriteFrames(std::int64_t from, std::int64_t to) {
        const std::size_t frameBytes = FrameBytes();
        while (StreamReady() && from < to) {
            std::size_t bytes = static_cast<std::size_t>(to - from) * frameBytes;
            void* buffer = nullptr;
            if (pa_stream_begin_write(stream.get(), &buffer, &bytes) < 0 || !buffer) return;
            const auto frames =
                std::min<std::int64_t>(static_cast<std::int64_t>(bytes / frameBytes), to - from);
            if (frames <= 0) {
                pa_stream_cancel_write(stream.get());
                return;
            }
            mixBuffer.resize(static_cast<std::size_t>(frames) * 2);
            Mix(from, frames, mixBuffer.data());
            auto* out = static_cast<std::uint8_t*>(buffer);
            for (float v : mixBuffer)
                out = PutSample(out, v);
            const std::int64_t offset = (from - writeIndex) * static_cast<std::int64_t>(frameBytes);
            if (pa_stream_write(stream.get(), buffer, static_cast<std::size_t>(frames) * frameBytes,
                                nullptr, offset, PA_SEEK_RELATIVE) < 0)
                return;
            // The server's write index now stands after these frames; keep ours with it.
            writeIndex = from + frames;
            from += frames;
        }
    }

    // One sample in the stream's format; returns the position after it.
    std::uint8_t* PutSample(std::uint8_t* out, float v) const {
        v = std::clamp(v, -1.0f, 1.0f);
        if (streamFormat.bits == 16) {
            auto sample = static_cast<std::int16_t>(std::lrint(v * 32767.0f));
            std::memcpy(out, &sample, 2);
            return out + 2;
        }
        *out = static_cast<std::uint8_t>(std::lrint(v * 127.0f) + 128);
        return out + 1;
    }

    void WriteAhead(std::size_t bytes) {
        const auto frames = static_cast<std::int64_t>(bytes / FrameBytes());
        WriteFrames(writeIndex, writeIndex + frames);
        PruneSegments();
    }

    void PruneSegments() {
        const std::int64_t ramp = RampFrames();
        std::erase_if(segments, [&](const Segment& s) {
            return s.stop != INT64_MAX &&
                   s.stop + ramp < writeIndex - streamFormat.rate; // long past
        });
        while (segments.size() > MaxSegments)
            segments.erase(segments.begin());
    }

    // Ends the sounding segment now: exactly the elapsed time after its start.
    void StopSegments() {
        const auto now = SteadyTime::now();
        std::int64_t earliestChange = writeIndex;
        for (Segment& s : segments) {
            if (s.stop != INT64_MAX && (s.loop || s.stop <= writeIndex)) continue;
            const double elapsed = std::chrono::duration<double>(now - s.startedAt).count();
            const std::int64_t stop = s.start + std::llround(elapsed * streamFormat.rate);
            if (s.stop != INT64_MAX && stop >= s.stop) continue; // a one-shot already over
            s.stop = stop;
            earliestChange = std::min(earliestChange, stop - RampFrames() / 2);
        }
        // Frames already queued past the stop are written again; what has already been
        // played cannot change.
        WriteFrames(std::max(earliestChange, PlayingFrame(now)), writeIndex);
    }

    // The frame playing now by the server's (interpolated) clock; without a report, the
    // clock's own timeline.
    std::int64_t PlayingFrame(SteadyTime::time_point now) const {
        pa_usec_t usec = 0;
        if (StreamReady() && pa_stream_get_time(stream.get(), &usec) == 0)
            return static_cast<std::int64_t>(usec * streamFormat.rate / PA_USEC_PER_SEC);
        return TimelineFrame(now);
    }

    // How far the server has taken samples from our queue by now: its last report carried
    // forward at the stream's rate.
    std::int64_t TakenFrame() const {
        const pa_timing_info* t = StreamReady() ? pa_stream_get_timing_info(stream.get()) : nullptr;
        if (!t || t->read_index_corrupt) return writeIndex;
        timeval now;
        pa_gettimeofday(&now);
        const auto age = static_cast<std::int64_t>(pa_timeval_diff(&now, &t->timestamp));
        return t->read_index / static_cast<std::int64_t>(FrameBytes()) +
               (t->playing ? age * streamFormat.rate / static_cast<std::int64_t>(PA_USEC_PER_SEC)
                           : 0);
    }

    // Asks the server for its playing position now and waits for the answer.
    void RefreshTiming() {
        OperationPtr op(pa_stream_update_timing_info(
            stream.get(),
            [](pa_stream*, int, void* self) {
                pa_threaded_mainloop_signal(static_cast<Impl*>(self)->mainloop.get(), 0);
            },
            this));
        while (op && pa_operation_get_state(op.get()) == PA_OPERATION_RUNNING && StreamReady())
            pa_threaded_mainloop_wait(mainloop.get());
    }

    std::int64_t TimelineFrame(SteadyTime::time_point t) const {
        const double since = std::chrono::duration<double>(t - anchorTime).count();
        return anchorFrame + std::llround(since * streamFormat.rate);
    }

    void StartSegment(std::shared_ptr<const Tone> tone, bool loop) {
        Segment s;
        s.tone = std::move(tone);
        s.loop = loop;
        const auto frames = [&](double seconds) {
            return std::llround(seconds * streamFormat.rate);
        };
        if (timelineFresh) {
            // A new stream's first moments are uneven (the server fills its queue and may
            // run ahead of it): the first tone goes by the server's own word, asked anew.
            RefreshTiming();
            anchorTime = SteadyTime::now();
            anchorFrame = PlayingFrame(anchorTime);
            timelineFresh = false;
        }
        s.startedAt = SteadyTime::now();
        // Tones start on the clock's timeline, so that gaps keep their length; the server's
        // playing position only corrects it when the two have come apart.
        const std::int64_t behind = PlayingFrame(s.startedAt) - TimelineFrame(s.startedAt);
        if (std::exchange(ranDry, false) || std::abs(behind) > frames(TimelineJumpSeconds))
            anchorFrame += behind;
        else if (std::abs(behind) > frames(TimelineToleranceSeconds))
            anchorFrame += std::clamp<std::int64_t>(behind, -frames(TimelineSlewSeconds),
                                                    frames(TimelineSlewSeconds));
        const std::int64_t half = RampFrames() / 2;
        s.start = TimelineFrame(s.startedAt) + frames(StartLeadSeconds) + half;
        if (!serverRewinds)
            s.start =
                std::max<std::int64_t>(s.start, TakenFrame() + frames(TakenMarginSeconds) + half);
        if (!loop) s.stop = s.start + s.tone->FrameCount();
        const std::int64_t rewriteFrom = s.start - half;
        segments.push_back(std::move(s));
        if (rewriteFrom < writeIndex) WriteFrames(rewriteFrom, writeIndex);
        PruneSegments();
        // The caller counts a tone's length from the moment Play returns; so does the stop.
        // The work above goes into the gap before the tone instead.
        segments.back().startedAt = SteadyTime::now();
    }
};

PulseSoundService::PulseSoundService(std::string applicationName, std::string applicationId)
    : impl_(std::make_unique<Impl>()) {
    impl_->name = std::move(applicationName);
    impl_->id = std::move(applicationId);
    impl_->mainloop.reset(pa_threaded_mainloop_new());
    if (!impl_->mainloop || pa_threaded_mainloop_start(impl_->mainloop.get()) < 0) {
        impl_->mainloop.reset();
        impl_->ReportSilence("cannot start the sound thread");
        return;
    }
    pa_threaded_mainloop_lock(impl_->mainloop.get());
    if (impl_->Connect()) impl_->OpenStream({96000, 1, 16, 0});
    pa_threaded_mainloop_unlock(impl_->mainloop.get());
}

PulseSoundService::~PulseSoundService() {
    if (!impl_->mainloop) return;
    pa_threaded_mainloop_lock(impl_->mainloop.get());
    impl_->stream.reset();
    impl_->context.reset();
    pa_threaded_mainloop_unlock(impl_->mainloop.get());
    pa_threaded_mainloop_stop(impl_->mainloop.get());
}

namespace {
// Holds the main loop's lock for a scope.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* m) : m_(m) {
        if (m_) pa_threaded_mainloop_lock(m_);
    }
    ~LoopLock() {
        if (m_) pa_threaded_mainloop_unlock(m_);
    }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* m_;
};
} // namespace

bool PulseSoundService::Connected() {
    LoopLock lock(impl_->mainloop.get());
    return impl_->mainloop && impl_->StreamReady();
}

std::int64_t PulseSoundService::StreamIndex() {
    LoopLock lock(impl_->mainloop.get());
    if (!impl_->mainloop || !impl_->StreamReady()) return -1;
    return pa_stream_get_index(impl_->stream.get());
}

bool PulseSoundService::PlaySound(const std::uint8_t* image, std::uint32_t flags) {
    ImageFormat format;
    const bool valid = image && ReadImageFormat(image, format);
    double blockSeconds = 0;
    {
        LoopLock lock(impl_->mainloop.get());
        Impl& d = *impl_;
        if (d.mainloop && d.StreamReady()) d.StopSegments();
        if (!valid) return image == nullptr;
        if (d.mainloop && d.EnsureContext()) {
            const ImageFormat streamFormat{format.rate, 1, format.bits, 0};
            const ImageFormat current{d.streamFormat.rate, 1, d.streamFormat.bits, 0};
            if (!d.StreamReady() || !(streamFormat == current)) d.OpenStream(streamFormat);
        }
        // The image may be a new one at the address of the old: recognise it by content.
        std::shared_ptr<const Tone> tone = d.lastTone;
        const std::uint8_t* data = image + 44;
        if (!tone || !(tone->format == format) ||
            std::memcmp(tone->raw.data(), data, format.dataSize) != 0)
            tone = DecodeTone(image, format);
        d.lastTone = tone;
        const bool loop = (flags & SND_LOOP) != 0;
        if (d.mainloop && d.StreamReady()) d.StartSegment(tone, loop);
        if (!loop && !(flags & SND_ASYNC))
            blockSeconds =
                static_cast<double>(tone->FrameCount()) / format.rate + TargetLatencySeconds;
    }
    if (blockSeconds > 0) // a synchronous play returns when the sound has ended
        std::this_thread::sleep_for(std::chrono::duration<double>(blockSeconds));
    return true;
}

bool PulseSoundService::GetDevCaps(std::uint32_t, std::uint32_t& support) {
    support = WAVECAPS_LRVOLUME;
    return true;
}

bool PulseSoundService::GetVolume(std::uint32_t, std::uint32_t& volume) {
    LoopLock lock(impl_->mainloop.get());
    Impl& d = *impl_;
    volume = d.volume;
    if (!d.mainloop || !d.StreamReady() || !d.ContextReady()) return true;
    struct Query {
        Impl* d;
        std::uint32_t word;
        bool found = false;
    } query{&d, d.volume};
    OperationPtr op(pa_context_get_sink_input_info(
        d.context.get(), pa_stream_get_index(d.stream.get()),
        [](pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
            auto* q = static_cast<Query*>(userdata);
            if (eol == 0 && info) {
                q->word = Impl::CvolumeToWord(info->volume);
                q->found = true;
            }
            pa_threaded_mainloop_signal(q->d->mainloop.get(), 0);
        },
        &query));
    while (op && pa_operation_get_state(op.get()) == PA_OPERATION_RUNNING && d.ContextReady())
        pa_threaded_mainloop_wait(d.mainloop.get());
    if (query.found) volume = d.volume = query.word;
    return true;
}

bool PulseSoundService::SetVolume(std::uint32_t, std::uint32_t volume) {
    LoopLock lock(impl_->mainloop.get());
    Impl& d = *impl_;
    const bool changed = volume != d.volume || !d.volumeSet;
    d.volume = volume;
    d.volumeSet = true;
    if (!changed || !d.mainloop || !d.StreamReady() || !d.ContextReady()) return true;
    // A volume set on a running stream is one the server's mixer remembers as the user's
    // choice for the program (and a forced full volume would outlive a killed program). A
    // volume given when a stream connects is not remembered: so a new volume opens the
    // stream anew with it, and the user's own volume is never overwritten. Volumes change
    // only between tones, when the stream plays silence.
    d.OpenStream(d.streamFormat);
    return true;
}

} // namespace platform
