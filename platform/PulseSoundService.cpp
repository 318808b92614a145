// SPDX-License-Identifier: MIT
#include "platform/PulseSoundService.h"

#include "platform/PulseContext.h"
#include "platform/PulseVolume.h"
#include "platform/WaveHeader.h"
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

constexpr std::uint32_t Channels = 2; // always two, so left and right volume act on any image

// The queue of samples the server holds for us. Deep enough that a busy machine, which
// may keep the loop's thread from refilling it for a good part of a second, does not
// starve the output; a tone does not wait for it, since a start or a stop rewrites the
// queued samples.
constexpr double QueueSeconds = 0.400;
// A question the server leaves unanswered this long is a stall: it has stopped (a
// suspended or restarting server, a machine swapping), not merely a busy moment.
constexpr auto StallAfter = std::chrono::milliseconds(500);
// Without a tone for this long the stream rests (corked) and the device may sleep.
constexpr auto IdleAfter = std::chrono::seconds(30);
// While a stream that was opened at rest plays, the server is asked for its position soon
// after it wakes, then at doubling intervals up to the longest (as libpulse asks for a
// stream opened to play), so that the clock read between tones is never more than that
// far from the server's word.
constexpr auto FirstPositionAfter = std::chrono::milliseconds(10);
constexpr auto LongestPositionInterval = std::chrono::milliseconds(1500);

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
    std::unique_ptr<ToneMixer> mixer;
    std::unique_ptr<StreamTimeline> timeline;
    std::unique_ptr<TonePlacement> placement;
    std::int64_t writeIndex = 0; // frames written to the stream so far
    bool ranDry = false;         // the output ran out of samples since the last tone
    bool corked = false;
    bool automaticPositions = true; // libpulse asks for the stream's position (see setupRest)
    bool restAsked = false;         // the setup thread is asked to rest the stream
    Steady::time_point lastSound = Steady::now();
    std::vector<float> mixBuffer;
    // The last question put to the server at a start, to tell a stall: when it was asked,
    // whether it is still unanswered, and whether its answer came only after a stall.
    Steady::time_point probeSent{};
    bool probeOutstanding = false;
    bool answeredAfterStall = false;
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
    // is done on a thread of its own, asked for at a play that finds no stream, never on
    // the caller's. The play that asks is silent; the thread tries again every
    // reconnection interval for as long as the program is in use (IdleAfter since the
    // last play that asked), so the sound is back by the time the user plays again.
    std::mutex setupMutex;
    std::condition_variable setupWake;
    bool setupAsked = false, setupEnding = false;
    std::uint32_t setupRate = 0, setupBits = 0;
    // The stream rests after a long silence. libpulse's automatic questions for its
    // position go on every 1.5 s for as long as a stream exists (on PipeWire even with the
    // device asleep) and would wake the program and the server all evening, so at rest the
    // setup thread puts a corked stream without them in its place, and asks for that
    // stream's position itself while it plays. A stream opened to play keeps libpulse's
    // questions: one that a restarted server links late relies on the question libpulse
    // asks the moment it is created, and on those that follow. (setupMutex:)
    bool setupRest = false; // the stream has been silent for IdleAfter: rest it
    Steady::time_point positionDue = Steady::time_point::max(); // the next question
    Steady::duration positionInterval{};
    bool positionAsked = false; // the last question is unanswered (with the loop locked)
    std::thread setupThread;

    void AskForStream(std::uint32_t streamRate, std::uint32_t streamBits) {
        {
            const std::lock_guard guard(setupMutex);
            setupAsked = true;
            setupRate = streamRate;
            setupBits = streamBits;
        }
        setupWake.notify_one();
    }

    void SetUpStreams() {
        const Steady::time_point never = Steady::time_point::max();
        Steady::time_point wantedUntil{}, nextTry = never;
        std::unique_lock guard(setupMutex);
        for (;;) {
            for (;;) {
                const Steady::time_point until = std::min(nextTry, positionDue);
                if (setupAsked || setupRest || setupEnding || Steady::now() >= until) break;
                if (until == never)
                    setupWake.wait(guard);
                else
                    setupWake.wait_until(guard, until);
            }
            if (setupEnding) return;
            const Steady::time_point now = Steady::now();
            if (std::exchange(setupAsked, false)) {
                wantedUntil = now + IdleAfter;
                nextTry = now;
            }
            const bool tryNow = now >= nextTry;
            if (tryNow) nextTry = now < wantedUntil ? now + PulseContext::ReconnectInterval : never;
            const bool askPosition = now >= positionDue;
            if (askPosition) {
                positionDue = now + positionInterval;
                positionInterval =
                    std::min<Steady::duration>(2 * positionInterval, LongestPositionInterval);
            }
            const bool rest = std::exchange(setupRest, false);
            const std::uint32_t streamRate = setupRate, streamBits = setupBits;
            guard.unlock();
            {
                const std::lock_guard lock(context);
                if (rest) Rest();
                if (tryNow && (StreamReady() ||
                               (context.EnsureReady() && OpenStream(streamRate, streamBits))))
                    wantedUntil = {}, nextTry = never;
                // Decided with the loop locked, as a stream's start or wake asks again, so
                // that a wake in between is never undone.
                if (askPosition && !AskPosition()) {
                    const std::lock_guard positions(setupMutex);
                    positionDue = never;
                }
            }
            guard.lock();
        }
    }

    void EndSetUp() {
        {
            const std::lock_guard guard(setupMutex);
            setupEnding = true;
        }
        setupWake.notify_one();
        if (setupThread.joinable()) setupThread.join();
    }

    // --- all below run with the loop locked ---

    std::size_t FrameBytes() const { return bits / 8 * Channels; }
    bool StreamReady() const {
        return stream && pa_stream_get_state(stream.get()) == PA_STREAM_READY;
    }

    // The stream has played no tone for IdleAfter: asked of the setup thread, which may
    // wait on the server (from the loop's thread, which must not).
    void AskToRest() {
        restAsked = true;
        {
            const std::lock_guard guard(setupMutex);
            setupRest = true;
        }
        setupWake.notify_one();
    }

    // A resting stream without libpulse's questions has woken: its position is asked for
    // from now on.
    void AskPositionsFromNow() {
        {
            const std::lock_guard positions(setupMutex);
            positionDue = Steady::now() + FirstPositionAfter;
            positionInterval = 2 * FirstPositionAfter;
        }
        setupWake.notify_one();
    }

    // The stream rests: the setup thread hears it now, rather than at its next question,
    // so that the rest is quiet from its start.
    void StopAskingPositions() {
        {
            const std::lock_guard positions(setupMutex);
            positionDue = Steady::time_point::max();
        }
        setupWake.notify_one();
    }

    // False when the stream rests or is gone, or libpulse asks for it: no more questions
    // until a stream opened at rest plays again.
    bool AskPosition() {
        if (!StreamReady() || corked || automaticPositions) return false;
        if (!positionAsked) {
            if (pa_operation* op = pa_stream_update_timing_info(
                    stream.get(),
                    [](pa_stream*, int, void* self) {
                        static_cast<Impl*>(self)->positionAsked = false;
                    },
                    this)) {
                pa_operation_unref(op);
                positionAsked = true;
            }
        }
        return true;
    }

    // The server stopped answering or went away: silence until a later play reconnects.
    // The setup thread tries again from now on, so that the sound is back as soon as the
    // server answers, not only at the play after.
    void DropLink(const char* why) {
        stream.reset();
        context.Drop(why);
        if (rate != 0) AskForStream(rate, bits);
    }

    // A new stream starts from nothing: its timeline, its mixer and its queue.
    void ResetPlayState() {
        mixer = std::make_unique<ToneMixer>(rate, ToneMixer::RampSeconds);
        timeline = std::make_unique<StreamTimeline>(rate);
        placement = std::make_unique<TonePlacement>(*timeline, mixer->RampFrames());
        writeIndex = 0;
        positionAsked = false;
        probeOutstanding = false;
        answeredAfterStall = false;
        ranDry = false;
        corked = false;
        restAsked = false;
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
                if (s == d->stream.get()) d->ranDry = true;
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
        ResetPlayState();
        automaticPositions = true;
        lastSound = Steady::now(); // a new stream does not rest before it has had a tone
        stream = ConnectStream(false);
        if (!stream) return false;
        const PulseContext::Setup setup = context.AwaitSetup(
            [&] { return StreamReady(); },
            [&] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream.get())); },
            [&] { stream.reset(); });
        if (setup != PulseContext::Setup::Ready) {
            stream.reset();
            return false;
        }
        volume.StreamRuns();
        return StreamReady();
    }

    // On the setup thread, asked by the loop's: a stream silent for IdleAfter gives its
    // place to a corked one without libpulse's questions. The old one plays on until the
    // new one is ready, so a key pressed meanwhile sounds; after such a tone the old one
    // stays, to rest at the next long silence.
    void Rest() {
        restAsked = false;
        if (!StreamReady() || corked || !automaticPositions) return;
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
            AskForStream(rate, bits);
            return;
        }
        // libpulse's clock for a stream (its smoother) takes its start from the stream's
        // first position: asked now, while it is corked, it stands still until the wake.
        // Without it, it would count the whole rest as played, and on PipeWire the first
        // tone after the wake would be placed that far ahead.
        if (setup == PulseContext::Setup::Ready &&
            !context.Finish(pa_stream_update_timing_info(made, &SignalDone, &context)))
            resting.reset();
        if (!StreamReady() || corked || Steady::now() - lastSound < IdleAfter) return;
        if (setup == PulseContext::Setup::Refused || !resting) {
            // Resting as before, libpulse's questions and all, rather than not at all.
            CorkIdle();
            return;
        }
        stream = std::move(resting);
        ResetPlayState();
        automaticPositions = false;
        corked = true;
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
        if (!corked && !restAsked && !mixer->SoundingAfter(writeIndex - frames) &&
            Steady::now() - lastSound >= IdleAfter) {
            if (automaticPositions)
                AskToRest();
            else
                CorkIdle();
        }
    }

    void CorkIdle() {
        // Not waited for: this may run on the loop's thread.
        if (pa_operation* op = pa_stream_cork(stream.get(), 1, nullptr, nullptr))
            pa_operation_unref(op);
        corked = true;
        StopAskingPositions();
    }

    // Uncorks a resting stream; its clock starts again, so the timeline is taken anew.
    bool Wake() {
        if (!corked) return true;
        if (!context.Finish(pa_stream_cork(stream.get(), 0, &SignalDone, &context))) {
            DropLink(PulseContext::NoAnswer);
            return false;
        }
        corked = false;
        // A tone follows: the server's requests for samples in the meantime must not
        // find the stream idle and cork it again.
        lastSound = Steady::now();
        timeline->Reset();
        if (!automaticPositions) AskPositionsFromNow();
        return true;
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

    // Asks the server for its position at each start, without waiting for the answer.
    // False while an earlier question has gone unanswered past StallAfter: the server
    // stands still, and a tone placed now would sound whenever it goes on, out of its
    // rhythm or after the playback: it is dropped.
    bool ServerAnswers() {
        const Steady::time_point now = Steady::now();
        if (probeOutstanding) return now - probeSent < StallAfter;
        if (pa_operation* op = pa_stream_update_timing_info(stream.get(), &ProbeAnswered, this)) {
            pa_operation_unref(op);
            probeOutstanding = true;
            probeSent = now;
        }
        return true;
    }

    static void ProbeAnswered(pa_stream*, int, void* self) {
        auto* d = static_cast<Impl*>(self);
        d->probeOutstanding = false;
        if (Steady::now() - d->probeSent < StallAfter) return;
        // The server goes on after a stall: what it still holds of ours was placed for
        // moments that have passed. It is silenced now; the next start opens a new stream.
        d->answeredAfterStall = true;
        if (!d->timeline->Anchored()) return;
        const Steady::time_point now = Steady::now();
        const std::int64_t playing = d->PlayingFrame(now);
        if (const std::optional<std::int64_t> changed =
                d->mixer->CutAt(std::max(playing, d->Taken().value_or(playing))))
            d->WriteFrames(std::max(*changed, playing), d->writeIndex);
    }

    // What a start waits for on the server, on the caller's thread: a resting stream
    // woken, and a new timeline's first word from the server. False without a stream.
    bool ReadyToStart() {
        if (!Wake()) return false;
        if (!timeline->Anchored()) {
            // A new or woken stream's first moments are uneven (the server fills its queue
            // and may run ahead of it): the first tone goes by the server's word, asked anew.
            if (!context.Finish(
                    pa_stream_update_timing_info(stream.get(), &SignalDone, &context))) {
                DropLink(PulseContext::NoAnswer);
                return false;
            }
        }
        return StreamReady();
    }

    // Places a tone and rewrites what is queued from its start. Runs on the loop's
    // real-time thread (see PlaySound): between reading the clock and the write reaching
    // the server nothing may preempt it, or a start placed a few milliseconds ahead lands
    // in samples the server has already played.
    void StartTone(std::shared_ptr<const Tone> tone, bool loop, Schedule::Moment scheduled) {
        const Steady::time_point now = Steady::now();
        timeline->Observe(PlayingFrame(now), now, std::exchange(ranDry, false),
                          scheduled.continues);
        const std::int64_t start = placement->Start(scheduled, now, Taken());
        mixer->Start(std::move(tone), loop, start, TonePlacement::AskedAt(scheduled, now));
        lastSound = now;
        const std::int64_t rewriteFrom = start - mixer->RampFrames() / 2;
        if (rewriteFrom < writeIndex) WriteFrames(rewriteFrom, writeIndex);
    }

    void StopTones(Schedule::Moment scheduled) {
        if (!timeline->Anchored()) return; // nothing has sounded on this stream yet
        lastSound = Steady::now();
        // A rhythm's stop keeps its tone exactly as long as scheduled; any other stop
        // silences the stream from when it was asked for, with the lead a start has, so a
        // key's tone lasts as long as the key was held.
        const std::optional<std::int64_t> changed =
            scheduled.rhythm
                ? mixer->StopAll(scheduled.at, writeIndex)
                : mixer->CutAt(placement->KeyStop(TonePlacement::AskedAt(scheduled, lastSound),
                                                  lastSound, Taken()));
        // Frames already queued past the stop are written again; what has already been
        // played cannot change.
        if (changed) WriteFrames(std::max(*changed, PlayingFrame(lastSound)), writeIndex);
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
    if (d.StreamReady()) return d.corked ? State::Corked : State::Ready;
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
        // Without a stream (no server, or one that went away) it is set up anew on the
        // setup thread. After a stall the stream's queue holds what was placed meanwhile,
        // and the server's clock has moved against ours: a fresh stream starts from the
        // server's word, so the rest of a rhythm keeps its grid and nothing stale sounds.
        // The server answers then, as it does for a new format, and a stream opens at once.
        if (!d.StreamReady())
            d.AskForStream(facts->rate, facts->bits);
        else if (d.rate != facts->rate || d.bits != facts->bits ||
                 std::exchange(d.answeredAfterStall, false))
            d.OpenStream(facts->rate, facts->bits);
        ready = d.StreamReady() && d.ServerAnswers() && d.ReadyToStart();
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
