// SPDX-License-Identifier: MIT
#include "platform/PulseSoundService.h"

#include "platform/PulseContext.h"
#include "platform/PulseStream.h"
#include "platform/PulseVolume.h"
#include "platform/WaveHeader.h"
#include "platform/sound/DueWorker.h"
#include "platform/sound/StreamLifecycle.h"
#include "platform/sound/StreamTimeline.h"
#include "platform/sound/ToneMixer.h"
#include "platform/sound/TonePlacement.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

namespace {
using Steady = std::chrono::steady_clock;
using Action = StreamLifecycle::Action;
using Phase = StreamLifecycle::Phase;

// How long a silent stream plays on before it rests: the lifecycle's own 30 s, unless
// QUIVEL_REST_AFTER_MS names a shorter time (from 100 ms), so that tests of what happens
// after a rest need not wait the whole of it.
StreamLifecycle::Duration RestAfter() {
    const char* asked = std::getenv("QUIVEL_REST_AFTER_MS");
    if (!asked) return StreamLifecycle::IdleAfter;
    char* end = nullptr;
    const long ms = std::strtol(asked, &end, 10);
    if (end == asked || *end != '\0' || ms < 100) return StreamLifecycle::IdleAfter;
    return std::min<StreamLifecycle::Duration>(std::chrono::milliseconds(ms),
                                               StreamLifecycle::IdleAfter);
}
// The longest tone kept decoded for its next play: two seconds at the highest rate.
constexpr std::int64_t KeptToneFrames = 2 * 96000;
} // namespace

struct PulseSoundService::Impl final : PulseStream::Listener {
    Impl(std::string name, std::string id)
        : context(std::move(name), id),
          volume(
              context, id, [this] { return StreamReady() ? stream->Raw() : nullptr; },
              [this] { DropLink(PulseContext::NoAnswer); },
              [this] {
                  return context.ConnectNow() && OpenStream(rate ? rate : 96000, bits ? bits : 16);
              }) {}

    PulseContext context;
    std::unique_ptr<PulseStream> stream;
    std::uint32_t rate = 0, bits = 0; // the stream's format
    // What the stream is doing and what comes next: opening, playing, resting, stalled.
    // Told every event, and read, with the loop locked, on whichever thread.
    StreamLifecycle life{PulseContext::ReconnectInterval, RestAfter()};
    // The format the setup thread opens a stream in (with the loop locked).
    std::uint32_t wantedRate = 0, wantedBits = 0;
    std::unique_ptr<ToneMixer> mixer;
    std::unique_ptr<StreamTimeline> timeline;
    std::unique_ptr<TonePlacement> placement;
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
    // stream for a rest and asking a woken one's position. Rung, or at the moment the
    // lifecycle named, it asks the lifecycle what to do.
    DueWorker setupThread{[this] {
        const std::lock_guard lock(context);
        return DoSetupWork();
    }};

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
            setupThread.Ring();
    }

    bool StreamReady() const { return stream && stream->Ready(); }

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
        pa_operation* op = stream->AskTiming(
            [](pa_stream* s, int, void* self) {
                auto* d = static_cast<Impl*>(self);
                if (d->IsOurs(s)) d->life.PositionAnswered(Steady::now());
            },
            this);
        if (op)
            pa_operation_unref(op);
        else
            life.PositionAnswered(Steady::now()); // none is out
    }

    // An answer or an event from the service's stream, not one that has given its place.
    bool IsOurs(const pa_stream* s) const { return stream && s == stream->Raw(); }
    bool IsOurs(const PulseStream& s) const { return &s == stream.get(); }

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

    // A new stream starts from nothing: its timeline and its mixer.
    void ResetPlayState() {
        mixer = std::make_unique<ToneMixer>(rate, ToneMixer::RampSeconds);
        timeline = std::make_unique<StreamTimeline>(rate);
        placement = std::make_unique<TonePlacement>(*timeline, mixer->RampFrames());
    }

    // A stream in the service's format, asked to connect; the caller waits for it. Its
    // requests for samples are answered only once it is the service's stream.
    std::unique_ptr<PulseStream> ConnectStream(PulseStream::Kind kind) {
        const std::optional<pa_cvolume> given = volume.ForNewStream();
        return PulseStream::Connect(context, rate, bits, kind, given ? &*given : nullptr, *this);
    }

    bool OpenStream(std::uint32_t streamRate, std::uint32_t streamBits) {
        stream.reset();
        rate = streamRate;
        bits = streamBits;
        life.OpenStarted(Steady::now());
        ResetPlayState();
        stream = ConnectStream(PulseStream::Kind::Playing);
        const PulseContext::Setup setup =
            stream ? context.AwaitSetup([&] { return stream->Ready(); },
                                        [&] { return stream->Failed(); }, [&] { stream.reset(); })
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
        std::unique_ptr<PulseStream> resting = ConnectStream(PulseStream::Kind::Resting);
        PulseStream* made = resting.get();
        const PulseContext::Setup setup =
            made ? context.AwaitSetup([&] { return made->Ready(); }, [&] { return made->Failed(); },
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
            !context.Finish(made->AskTiming(&SignalDone, &context)))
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
        if (const std::size_t writable = stream->Writable()) WantsSamples(*stream, writable);
        volume.StreamRuns();
    }

    // The server asks for more: silence or the tones, and after a long silence, rest.
    void WantsSamples(PulseStream& asking, std::size_t bytes) override {
        if (!IsOurs(asking)) return;
        const std::int64_t from = stream->WriteIndex();
        const auto frames = static_cast<std::int64_t>(bytes / stream->FrameBytes());
        stream->Write(from, from + frames, *mixer);
        mixer->Prune(stream->WriteIndex());
        const StreamLifecycle::Step step =
            life.WriteRequest(Steady::now(), mixer->SoundingAfter(stream->WriteIndex() - frames));
        if (step.action == Action::Cork)
            CorkIdle();
        else
            Tell(step);
    }

    void RanDry(PulseStream& asking) override {
        if (IsOurs(asking)) life.RanDry();
    }

    void CorkIdle() {
        // Not waited for: this may run on the loop's thread.
        if (pa_operation* op = stream->Cork(true, nullptr, nullptr)) pa_operation_unref(op);
        // The setup thread hears now, rather than at its next question, that no more are
        // due, so that the rest is quiet from its start.
        setupThread.Ring();
    }

    static void SignalDone(pa_stream*, int, void* context) { PulseContext::Signal(context); }

    // The frame playing now by the server's clock; without a report, the timeline's own.
    std::int64_t PlayingFrame(Steady::time_point now) const {
        const std::optional<std::int64_t> playing = stream ? stream->PlayingFrame() : std::nullopt;
        return playing ? *playing : timeline->FrameAt(now);
    }

    // On a server that does not rewind (it takes a graph cycle's samples at a time), how
    // far it has taken them: nothing before that frame can change any more.
    std::optional<std::int64_t> Taken() const {
        if (context.ServerRewinds()) return std::nullopt;
        return stream->TakenFrame();
    }

    // Rewrites what is queued from `from` on, to carry a start's or a stop's change.
    void Rewrite(std::int64_t from) {
        if (from < stream->WriteIndex()) stream->Write(from, stream->WriteIndex(), *mixer);
    }

    static void ProbeAnswered(pa_stream* s, int, void* self) {
        auto* d = static_cast<Impl*>(self);
        if (!d->IsOurs(s)) return;
        // After a stall, what the server still holds of ours was placed for moments that
        // have passed: it is silenced now; the next start opens a new stream.
        if (d->life.ProbeAnswered(Steady::now()).action != Action::CutQueued ||
            !d->timeline->Anchored())
            return;
        const Steady::time_point now = Steady::now();
        const std::int64_t playing = d->PlayingFrame(now);
        if (const std::optional<std::int64_t> changed =
                d->mixer->CutAt(std::max(playing, d->Taken().value_or(playing))))
            d->Rewrite(std::max(*changed, playing));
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
                setupThread.Ring();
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
                if (!context.Finish(stream->Cork(false, &SignalDone, &context))) {
                    DropLink(PulseContext::NoAnswer);
                    return false;
                }
                timeline->Reset(); // its clock starts again
                Tell(life.Woken(Steady::now()));
                break;
            case Action::ProbeAndStart:
                if (pa_operation* op = stream->AskTiming(&ProbeAnswered, this)) {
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
        if (!timeline->Anchored() && !context.Finish(stream->AskTiming(&SignalDone, &context))) {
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
        Rewrite(start - mixer->RampFrames() / 2);
    }

    void StopTones(Schedule::Moment scheduled) {
        if (!timeline->Anchored()) return; // nothing has sounded on this stream yet
        const Steady::time_point now = Steady::now();
        life.Sounded(now);
        // A rhythm's stop keeps its tone exactly as long as scheduled; any other stop
        // silences the stream from when it was asked for, with the lead a start has, so a
        // key's tone lasts as long as the key was held.
        const std::optional<std::int64_t> changed =
            scheduled.rhythm ? mixer->StopAll(scheduled.at, stream->WriteIndex())
                             : mixer->CutAt(placement->KeyStop(
                                   TonePlacement::AskedAt(scheduled, now), now, Taken()));
        // Frames already queued past the stop are written again; what has already been
        // played cannot change.
        if (changed) Rewrite(std::max(*changed, PlayingFrame(now)));
    }
};

PulseSoundService::PulseSoundService(std::string applicationName, std::string applicationId)
    : impl_(std::make_unique<Impl>(std::move(applicationName), std::move(applicationId))) {
    {
        std::lock_guard lock(impl_->context);
        if (impl_->context.EnsureReady()) impl_->OpenStream(96000, 16);
    }
}

PulseSoundService::~PulseSoundService() {
    Impl& d = *impl_;
    d.setupThread.Stop();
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
    std::shared_ptr<const Tone> tone =
        d.lastTone && d.lastTone->Holds(image, *facts) ? d.lastTone : DecodeTone(image, *facts);
    // A tone played again and again (a generator's looped second) is decoded once; a long
    // image (a course's round) is not kept past its play, so that its megabytes go with it.
    d.lastTone = tone->FrameCount() <= KeptToneFrames ? tone : nullptr;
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
