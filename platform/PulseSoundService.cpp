// SPDX-License-Identifier: MIT
#include "platform/PulseSoundService.h"

#include "platform/PulseContext.h"
#include "platform/PulseVolume.h"
#include "platform/WaveHeader.h"
#include "platform/sound/StreamLifecycle.h"
#include "platform/sound/StreamTimeline.h"
#include "platform/sound/ToneMixer.h"
#include "platform/sound/TonePlacement.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

namespace {

using Steady = std::chrono::steady_clock;
using Action = StreamLifecycle::Action;
using Phase = StreamLifecycle::Phase;

constexpr std::uint32_t Channels = 2; // always two, so left and right volume act on any image

// The queue of samples the server holds for us. Deep enough that a busy machine, which
// may keep the loop's thread from refilling it for a good part of a second, does not
// starve the output; a tone does not wait for it, since a start or a stop rewrites the
// queued samples.
constexpr double QueueSeconds = 0.400;

struct StreamDeleter {
    void operator()(pa_stream* s) const {
        pa_stream_set_write_callback(s, nullptr, nullptr);
        pa_stream_set_underflow_callback(s, nullptr, nullptr);
        pa_stream_set_state_callback(s, nullptr, nullptr);
        pa_stream_disconnect(s);
        pa_stream_unref(s);
    }
};

} // namespace

struct PulseSoundService::Impl {
    Impl(std::string name, std::string id)
        : context(std::move(name), id),
          volume(
              context, id, [this] { return StreamReady() ? stream.get() : nullptr; },
              [this] { DropLink(PulseContext::NoAnswer); },
              [this] {
                  return context.ConnectNow() && OpenStream(rate ? rate : 96000, bits ? bits : 16);
              }) {}

    PulseContext context;
    std::unique_ptr<pa_stream, StreamDeleter> stream;
    std::uint32_t rate = 0, bits = 0; // the stream's format
    // What the stream is doing and what comes next: opening, playing, resting, stalled.
    // Told every event, and read, with the loop locked, on whichever thread.
    StreamLifecycle life{PulseContext::ReconnectInterval};
    // The format the setup thread opens a stream in (with the loop locked).
    std::uint32_t wantedRate = 0, wantedBits = 0;
    std::unique_ptr<ToneMixer> mixer;
    std::unique_ptr<StreamTimeline> timeline;
    std::unique_ptr<TonePlacement> placement;
    std::int64_t writeIndex = 0; // frames written to the stream so far
    std::vector<float> mixBuffer;
    PulseVolume volume;
    // Only the caller's thread: who hears of sound coming and going, and what it heard last.
    std::function<void(bool)> availability;
    std::optional<bool> toldAvailable;

    // Only the caller's thread: the last image's samples, to recognise the image again,
    // and the tones the mixer has let go, freed here rather than on the real-time thread.
    std::shared_ptr<const Tone> lastTone;
    std::vector<std::shared_ptr<const Tone>> retiredTones;

    // Connecting and opening a stream wait on the server, which may be starting up for
    // seconds (a restarted PipeWire links no stream until its session manager runs): that
    // is done on a thread of its own, never on the caller's, and so is opening the corked
    // stream for a rest and asking a woken one's position. The thread holds no state of
    // the stream's: woken (`rung`) or at the moment the lifecycle named, it asks the
    // lifecycle what to do.
    std::mutex bellMutex;
    std::condition_variable bell;
    bool rung = false, ending = false; // (bellMutex)
    std::thread setupThread;

    void Ring() {
        {
            const std::lock_guard guard(bellMutex);
            rung = true;
        }
        bell.notify_one();
    }

    void SetUpStreams() {
        Steady::time_point due = StreamLifecycle::Never;
        std::unique_lock guard(bellMutex);
        for (;;) {
            while (!rung && !ending && Steady::now() < due) {
                if (due == StreamLifecycle::Never)
                    bell.wait(guard);
                else
                    bell.wait_until(guard, due);
            }
            if (ending) return;
            rung = false;
            guard.unlock();
            {
                const std::lock_guard lock(context);
                due = DoSetupWork();
            }
            guard.lock();
        }
    }

    void EndSetUp() {
        {
            const std::lock_guard guard(bellMutex);
            ending = true;
        }
        bell.notify_one();
        if (setupThread.joinable()) setupThread.join();
    }

    // --- all below run with the loop locked ---

    // The setup thread's work, one piece at a time; returns when to look again.
    Steady::time_point DoSetupWork() {
        for (;;) {
            const StreamLifecycle::Step step = life.SetupWork(Steady::now());
            switch (step.action) {
            case Action::Open:
                if (context.EnsureReady())
                    OpenStream(wantedRate, wantedBits);
                else
                    life.OpenFailed(Steady::now());
                break;
            case Action::OpenResting:
                Rest();
                break;
            case Action::AskPosition:
                AskPosition();
                break;
            default:
                return step.at;
            }
        }
    }

    // What the lifecycle asks of the setup thread, it hears now.
    void Tell(StreamLifecycle::Step step) {
        if (step.action == Action::OpenLater || step.action == Action::AskRest ||
            step.action == Action::AskPositionAt)
            Ring();
    }

    std::size_t FrameBytes() const { return bits / 8 * Channels; }
    bool StreamReady() const {
        return stream && pa_stream_get_state(stream.get()) == PA_STREAM_READY;
    }

    // A stream the lifecycle counts on has ended on the server's side.
    bool StreamThere() {
        if (StreamReady()) return true;
        life.StreamGone(Steady::now());
        return false;
    }

    // A woken stream without libpulse's questions: its position, asked for on the setup
    // thread at the moments the lifecycle names.
    void AskPosition() {
        if (!StreamThere()) return;
        pa_operation* op = pa_stream_update_timing_info(
            stream.get(),
            [](pa_stream* s, int, void* self) {
                auto* d = static_cast<Impl*>(self);
                if (s == d->stream.get()) d->life.PositionAnswered(Steady::now());
            },
            this);
        if (op)
            pa_operation_unref(op);
        else
            life.PositionAnswered(Steady::now()); // none is out
    }

    // The stream is gone with the link: the setup thread tries again from now on, so that
    // the sound is back as soon as the server answers, not only at the play after.
    void WantStreamBack() {
        if (rate == 0) { // never had one: the next play asks
            life.StreamGone(Steady::now());
            return;
        }
        wantedRate = rate;
        wantedBits = bits;
        Tell(life.Lost(Steady::now()));
    }

    // The server stopped answering or went away: silence until the setup thread, or a
    // later play, reconnects.
    void DropLink(const char* why) {
        stream.reset();
        context.Drop(why);
        WantStreamBack();
    }

    // A new stream starts from nothing: its timeline, its mixer and its queue.
    void ResetPlayState() {
        mixer = std::make_unique<ToneMixer>(rate, ToneMixer::RampSeconds);
        timeline = std::make_unique<StreamTimeline>(rate);
        placement = std::make_unique<TonePlacement>(*timeline, mixer->RampFrames());
        writeIndex = 0;
    }

    // A stream in the service's format, asked to connect; the caller waits for it. Its
    // requests for samples are answered only once it is the service's stream.
    std::unique_ptr<pa_stream, StreamDeleter> ConnectStream(bool resting) {
        pa_sample_spec sampleFormat{bits == 16 ? PA_SAMPLE_S16LE : PA_SAMPLE_U8, rate, Channels};
        pa_channel_map map;
        pa_channel_map_init_stereo(&map);
        std::unique_ptr<pa_stream, StreamDeleter> made(
            pa_stream_new(context.Context(), "Morse", &sampleFormat, &map));
        if (!made) return made;
        pa_stream_set_state_callback(
            made.get(), [](pa_stream*, void* self) { PulseContext::Signal(self); }, &context);
        pa_stream_set_write_callback(
            made.get(),
            [](pa_stream* s, std::size_t bytes, void* self) {
                auto* d = static_cast<Impl*>(self);
                if (s == d->stream.get()) d->WriteAhead(bytes);
            },
            this);
        pa_stream_set_underflow_callback(
            made.get(),
            [](pa_stream* s, void* self) {
                auto* d = static_cast<Impl*>(self);
                if (s == d->stream.get()) d->life.RanDry();
            },
            this);
        const auto frameBytes = static_cast<std::uint32_t>(FrameBytes());
        const auto bytes = [&](double seconds) {
            return static_cast<std::uint32_t>(seconds * rate) * frameBytes;
        };
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = bytes(QueueSeconds);
        attr.prebuf = 0; // never stall waiting for data: silence keeps the stream running
        attr.minreq = bytes(0.002);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        const std::optional<pa_cvolume> given = volume.ForNewStream();
        // PipeWire cannot rewind what its graph has taken, so a tone starts only after the
        // graph's next cycles: asking for early requests makes pipewire-pulse ask the graph
        // for a cycle as short as our minreq allows (its least, some 5 ms), where the
        // deep queue alone would let it run cycles of 40 ms and more on a desktop with
        // no other low-latency client. PulseAudio rewinds instead, and early requests
        // would only wake it more often.
        // (The two latency flags exclude each other.)
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_INTERPOLATE_TIMING |
            (resting ? PA_STREAM_START_CORKED : PA_STREAM_AUTO_TIMING_UPDATE) |
            (context.ServerRewinds() ? PA_STREAM_ADJUST_LATENCY : PA_STREAM_EARLY_REQUESTS));
        if (pa_stream_connect_playback(made.get(), nullptr, &attr, flags, given ? &*given : nullptr,
                                       nullptr) < 0)
            made.reset();
        return made;
    }

    bool OpenStream(std::uint32_t streamRate, std::uint32_t streamBits) {
        stream.reset();
        rate = streamRate;
        bits = streamBits;
        life.OpenStarted(Steady::now());
        ResetPlayState();
        stream = ConnectStream(false);
        const PulseContext::Setup setup =
            stream ? context.AwaitSetup(
                         [&] { return StreamReady(); },
                         [&] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream.get())); },
                         [&] { stream.reset(); })
                   : PulseContext::Setup::Refused;
        if (setup != PulseContext::Setup::Ready) {
            stream.reset();
            life.OpenFailed(Steady::now());
            return false;
        }
        life.Opened(Steady::now());
        volume.StreamRuns();
        return StreamReady();
    }

    // On the setup thread, asked by the loop's: a stream silent for IdleAfter gives its
    // place to a corked one without libpulse's questions. The old one plays on until the
    // new one is ready, so a key pressed meanwhile sounds; after such a tone the old one
    // stays, to rest at the next long silence.
    void Rest() {
        if (!StreamThere()) return;
        std::unique_ptr<pa_stream, StreamDeleter> resting = ConnectStream(true);
        pa_stream* made = resting.get();
        const PulseContext::Setup setup =
            made ? context.AwaitSetup([&] { return pa_stream_get_state(made) == PA_STREAM_READY; },
                                      [&] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(made)); },
                                      [&] {
                                          resting.reset();
                                          stream.reset();
                                      })
                 : PulseContext::Setup::Refused;
        if (setup == PulseContext::Setup::Silent) {
            // The link is dropped: as after any silence, the setup thread tries again, so
            // that the next key after the rest finds the sound back.
            WantStreamBack();
            return;
        }
        // libpulse's clock for a stream (its smoother) takes its start from the stream's
        // first position: asked now, while it is corked, it stands still until the wake.
        // Without it, it would count the whole rest as played, and on PipeWire the first
        // tone after the wake would be placed that far ahead.
        if (setup == PulseContext::Setup::Ready &&
            !context.Finish(pa_stream_update_timing_info(made, &SignalDone, &context)))
            resting.reset();
        if (!StreamThere()) return;
        const Steady::time_point now = Steady::now();
        switch ((resting ? life.RestingReady(now) : life.RestRefused(now)).action) {
        case Action::Cork:
            CorkIdle();
            return;
        case Action::SwapToResting:
            break;
        default: // a tone came meanwhile: this stream plays on
            return;
        }
        stream = std::move(resting);
        ResetPlayState();
        // Its first request for samples may have come before it took its place.
        const std::size_t writable = pa_stream_writable_size(stream.get());
        if (writable != static_cast<std::size_t>(-1) && writable > 0) WriteAhead(writable);
        volume.StreamRuns();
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
            auto* out = static_cast<std::uint8_t*>(buffer);
            const std::size_t length = static_cast<std::size_t>(frames) * frameBytes;
            if (mixer->SilentBetween(from, from + frames)) {
                // Most of the time the stream plays silence: no mixing, no conversion.
                std::memset(out, bits == 16 ? 0 : 0x80, length);
            } else {
                mixBuffer.resize(static_cast<std::size_t>(frames) * 2);
                mixer->Mix(from, frames, mixBuffer.data());
                for (float v : mixBuffer)
                    out = PutSample(out, v);
            }
            const std::int64_t offset = (from - writeIndex) * static_cast<std::int64_t>(frameBytes);
            if (pa_stream_write(stream.get(), buffer, length, nullptr, offset, PA_SEEK_RELATIVE) <
                0)
                return;
            // The server's write index now stands after these frames; keep ours with it.
            writeIndex = from + frames;
            from += frames;
        }
    }

    // One sample in the stream's format; returns the position after it.
    std::uint8_t* PutSample(std::uint8_t* out, float v) const {
        v = std::clamp(v, -1.0f, 1.0f);
        if (bits == 16) {
            const auto sample = static_cast<std::int16_t>(std::lrint(v * 32767.0f));
            std::memcpy(out, &sample, 2);
            return out + 2;
        }
        *out = static_cast<std::uint8_t>(std::lrint(v * 127.0f) + 128);
        return out + 1;
    }

    // The server asks for more: silence or the tones, and after a long silence, rest.
    void WriteAhead(std::size_t bytes) {
        const auto frames = static_cast<std::int64_t>(bytes / FrameBytes());
        WriteFrames(writeIndex, writeIndex + frames);
        mixer->Prune(writeIndex);
        const StreamLifecycle::Step step =
            life.WriteRequest(Steady::now(), mixer->SoundingAfter(writeIndex - frames));
        if (step.action == Action::Cork)
            CorkIdle();
        else
            Tell(step);
    }

    void CorkIdle() {
        // Not waited for: this may run on the loop's thread.
        if (pa_operation* op = pa_stream_cork(stream.get(), 1, nullptr, nullptr))
            pa_operation_unref(op);
        // The setup thread hears now, rather than at its next question, that no more are
        // due, so that the rest is quiet from its start.
        Ring();
    }

    static void SignalDone(pa_stream*, int, void* context) { PulseContext::Signal(context); }

    // The frame playing now by the server's (interpolated) clock; without a report, the
    // timeline's own.
    std::int64_t PlayingFrame(Steady::time_point now) const {
        pa_usec_t usec = 0;
        if (StreamReady() && pa_stream_get_time(stream.get(), &usec) == 0)
            return static_cast<std::int64_t>(usec * rate / PA_USEC_PER_SEC);
        return timeline->FrameAt(now);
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
               (t->playing ? age * rate / static_cast<std::int64_t>(PA_USEC_PER_SEC) : 0);
    }

    // On a server that does not rewind (it takes a graph cycle's samples at a time), how
    // far it has taken them: nothing before that frame can change any more.
    std::optional<std::int64_t> Taken() const {
        if (context.ServerRewinds()) return std::nullopt;
        return TakenFrame();
    }

    static void ProbeAnswered(pa_stream* s, int, void* self) {
        auto* d = static_cast<Impl*>(self);
        if (s != d->stream.get()) return;
        // After a stall, what the server still holds of ours was placed for moments that
        // have passed: it is silenced now; the next start opens a new stream.
        if (d->life.ProbeAnswered(Steady::now()).action != Action::CutQueued ||
            !d->timeline->Anchored())
            return;
        const Steady::time_point now = Steady::now();
        const std::int64_t playing = d->PlayingFrame(now);
        if (const std::optional<std::int64_t> changed =
                d->mixer->CutAt(std::max(playing, d->Taken().value_or(playing))))
            d->WriteFrames(std::max(*changed, playing), d->writeIndex);
    }

    // What a start waits for on the server, on the caller's thread, as the lifecycle has
    // it: a stream (asked of the setup thread when there is none: this tone is silent),
    // a new one for a new format or after a stall, a resting one woken, and a question at
    // each start that tells a stall, not waited for. False when the tone is silent.
    bool ReadyToStart(const WaveFormat& format) {
        StreamThere();
        for (;;) {
            const Steady::time_point now = Steady::now();
            switch (life.Play(now, rate == format.rate && bits == format.bits).action) {
            case Action::OpenLater:
                wantedRate = format.rate;
                wantedBits = format.bits;
                Ring();
                return false;
            case Action::Reopen:
                // After a stall the stream's queue holds what was placed meanwhile, and
                // the server's clock has moved against ours: a fresh stream starts from
                // the server's word, so the rest of a rhythm keeps its grid and nothing
                // stale sounds. The server answers then, as it does for a new format, and
                // a stream opens at once.
                if (!OpenStream(format.rate, format.bits)) return false;
                break;
            case Action::Uncork:
                if (!context.Finish(pa_stream_cork(stream.get(), 0, &SignalDone, &context))) {
                    DropLink(PulseContext::NoAnswer);
                    return false;
                }
                timeline->Reset(); // its clock starts again
                Tell(life.Woken(Steady::now()));
                break;
            case Action::ProbeAndStart:
                if (pa_operation* op =
                        pa_stream_update_timing_info(stream.get(), &ProbeAnswered, this)) {
                    pa_operation_unref(op);
                    life.ProbeSent(now);
                }
                return Anchored();
            case Action::Start:
                return Anchored();
            default: // the server stands still: this tone is dropped
                return false;
            }
        }
    }

    // A new or woken stream's first moments are uneven (the server fills its queue and may
    // run ahead of it): the first tone goes by the server's word, asked anew.
    bool Anchored() {
        if (!timeline->Anchored() &&
            !context.Finish(pa_stream_update_timing_info(stream.get(), &SignalDone, &context))) {
            DropLink(PulseContext::NoAnswer);
            return false;
        }
        return StreamReady();
    }

    // Places a tone and rewrites what is queued from its start. Runs on the loop's
    // real-time thread (see PlaySound): between reading the clock and the write reaching
    // the server nothing may preempt it, or a start placed a few milliseconds ahead lands
    // in samples the server has already played.
    void StartTone(std::shared_ptr<const Tone> tone, bool loop, Schedule::Moment scheduled) {
        const Steady::time_point now = Steady::now();
        timeline->Observe(PlayingFrame(now), now, life.TakeRanDry(), scheduled.continues);
        const std::int64_t start = placement->Start(scheduled, now, Taken());
        mixer->Start(std::move(tone), loop, start, TonePlacement::AskedAt(scheduled, now));
        life.Sounded(now);
        const std::int64_t rewriteFrom = start - mixer->RampFrames() / 2;
        if (rewriteFrom < writeIndex) WriteFrames(rewriteFrom, writeIndex);
    }

    void StopTones(Schedule::Moment scheduled) {
        if (!timeline->Anchored()) return; // nothing has sounded on this stream yet
        const Steady::time_point now = Steady::now();
        life.Sounded(now);
        // A rhythm's stop keeps its tone exactly as long as scheduled; any other stop
        // silences the stream from when it was asked for, with the lead a start has, so a
        // key's tone lasts as long as the key was held.
        const std::optional<std::int64_t> changed =
            scheduled.rhythm ? mixer->StopAll(scheduled.at, writeIndex)
                             : mixer->CutAt(placement->KeyStop(
                                   TonePlacement::AskedAt(scheduled, now), now, Taken()));
        // Frames already queued past the stop are written again; what has already been
        // played cannot change.
        if (changed) WriteFrames(std::max(*changed, PlayingFrame(now)), writeIndex);
    }
};

PulseSoundService::PulseSoundService(std::string applicationName, std::string applicationId)
    : impl_(std::make_unique<Impl>(std::move(applicationName), std::move(applicationId))) {
    {
        std::lock_guard lock(impl_->context);
        if (impl_->context.EnsureReady()) impl_->OpenStream(96000, 16);
    }
    impl_->setupThread = std::thread([d = impl_.get()] { d->SetUpStreams(); });
}

PulseSoundService::~PulseSoundService() {
    Impl& d = *impl_;
    d.EndSetUp();
    std::lock_guard lock(d.context);
    d.volume.End();
    d.stream.reset();
}

PulseSoundService::State PulseSoundService::CurrentState() {
    Impl& d = *impl_;
    std::lock_guard lock(d.context);
    if (d.StreamReady()) {
        const Phase phase = d.life.CurrentPhase();
        return phase == Phase::Resting || phase == Phase::Waking ? State::Corked : State::Ready;
    }
    // A stream the server refused leaves the link up, but nothing sounds until a later
    // play opens one again: as good as given up.
    return d.context.State() == PulseContext::Link::Unconnected ? State::Unconnected
                                                                : State::GivenUp;
}

const char* PulseSoundService::Name(State state) {
    switch (state) {
    case State::Unconnected:
        return "unconnected";
    case State::Ready:
        return "ready";
    case State::Corked:
        return "corked";
    case State::GivenUp:
        return "given-up";
    }
    return "?";
}

void PulseSoundService::OnAvailability(std::function<void(bool)> listener) {
    impl_->availability = std::move(listener);
}

pid_t PulseSoundService::FeedThread() const {
    return impl_->context.LoopThread();
}
bool PulseSoundService::FeedRealtime() const {
    return impl_->context.LoopRealtime();
}
void PulseSoundService::FeedMadeRealtime() {
    impl_->context.SetLoopRealtime();
}

bool PulseSoundService::PlaySound(const std::uint8_t* image, std::uint32_t flags,
                                  const When& when) {
    Impl& d = *impl_;
    const Schedule::Moment scheduled = when.value_or(Schedule::Moment{Steady::now(), false, false});
    // Starts and stops are placed on the loop's thread, which a busy machine does not
    // preempt; the caller waits for them.
    d.context.RunOnLoopThread([&] {
        if (d.StreamReady()) d.StopTones(scheduled);
    });
    const std::optional<WaveFormat> facts = image ? ReadWaveHeader(image) : std::nullopt;
    if (!facts) return image == nullptr;
    // Recognising or decoding a large image takes a while: never under the loop's lock.
    if (!d.lastTone || !d.lastTone->Holds(image, *facts)) d.lastTone = DecodeTone(image, *facts);
    std::shared_ptr<const Tone> tone = d.lastTone;
    const bool loop = (flags & SND_LOOP) != 0;
    bool ready = false;
    {
        std::lock_guard lock(d.context);
        ready = d.ReadyToStart(*facts);
        if (d.mixer) d.mixer->TakeRetired(d.retiredTones);
    }
    d.retiredTones.clear(); // a tone's last holder may free a megabyte: not under the lock
    if (d.availability && d.toldAvailable != ready) {
        d.toldAvailable = ready;
        d.availability(ready);
    }
    if (ready)
        d.context.RunOnLoopThread([&] {
            if (d.StreamReady()) d.StartTone(tone, loop, scheduled);
        });
    if (!loop && !(flags & SND_ASYNC)) // a synchronous play returns when the sound has ended
        std::this_thread::sleep_for(std::chrono::duration<double>(
            static_cast<double>(tone->FrameCount()) / facts->rate + TonePlacement::KeyLeadSeconds));
    return true;
}

bool PulseSoundService::GetDevCaps(std::uint32_t, std::uint32_t& support) {
    support = WAVECAPS_LRVOLUME;
    return true;
}

bool PulseSoundService::GetVolume(std::uint32_t, std::uint32_t& volume) {
    std::lock_guard lock(impl_->context);
    volume = impl_->volume.Get();
    return true;
}

bool PulseSoundService::SetVolume(std::uint32_t, std::uint32_t volume) {
    Impl& d = *impl_;
    std::lock_guard lock(d.context);
    if (d.volume.Set(volume)) d.OpenStream(d.rate, d.bits);
    return true;
}

} // namespace platform
