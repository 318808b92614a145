// SPDX-License-Identifier: MIT
#include "platform/PulseVolume.h"

#include "platform/PulseContext.h"
#include "platform/SoundService.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace platform {
namespace {

constexpr std::uint32_t Channels = 2; // the service's streams are always stereo
// How long a program that ends goes on trying to give back a raised volume to a server that
// stopped answering: a busy machine's server, late by some hundreds of milliseconds, is
// met; one stopped for longer leaves it to the record and the next start.
constexpr auto EndPatience = std::chrono::milliseconds(1500);

pa_cvolume VolumeToCvolume(std::uint32_t word) {
    pa_cvolume cv;
    pa_cvolume_init(&cv);
    cv.channels = Channels;
    const auto channel = [](std::uint32_t value) {
        return static_cast<pa_volume_t>(std::uint64_t{value} * PA_VOLUME_NORM / FullChannelVolume);
    };
    cv.values[0] = channel(LeftOfVolumeWord(word));
    cv.values[1] = channel(RightOfVolumeWord(word));
    return cv;
}

std::uint32_t CvolumeToWord(const pa_cvolume& cv) {
    auto channel = [](pa_volume_t v) {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(
            FullChannelVolume,
            (std::uint64_t{v} * FullChannelVolume + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM));
    };
    const std::uint32_t left = channel(cv.values[0]);
    const std::uint32_t right = channel(cv.channels > 1 ? cv.values[1] : cv.values[0]);
    return VolumeWord(left, right);
}

void SignalSuccess(pa_context*, int, void* context) {
    PulseContext::Signal(context);
}

} // namespace

PulseVolume::PulseVolume(PulseContext& context, const std::string& applicationId,
                         std::function<pa_stream*()> readyStream, std::function<void()> dropLink,
                         std::function<bool()> reopen)
    : context_(context), readyStream_(std::move(readyStream)), dropLink_(std::move(dropLink)),
      reopen_(std::move(reopen)), volume_(VolumeWord(FullChannelVolume, FullChannelVolume)),
      userVolume_(VolumeRecord::ForSession(applicationId)) {}

bool PulseVolume::SessionOverrides() const {
    return context_.SessionOverridesStreamVolume();
}

// The record is a file, and a file may be slow (a busy disk, a network home): it is read
// and written without the loop's lock, which the real-time thread that feeds the server
// takes all the time. Two threads may record at once (the setup thread and the caller).
template <class Work> auto PulseVolume::WithoutLoopLock(Work work) {
    context_.unlock();
    struct Relock {
        PulseContext& context;
        ~Relock() { context.lock(); }
    } relock{context_};
    const std::lock_guard record(recordMutex_);
    return work();
}

std::optional<pa_cvolume> PulseVolume::ForNewStream() {
    if (!volumeSet_ || (SessionOverrides() && !userWord_)) return std::nullopt;
    if (userWord_ && volume_ != *userWord_) raised_ = true; // in case the server keeps it
    return VolumeToCvolume(volume_);
}

void PulseVolume::StreamRuns() {
    if (!SessionOverrides()) return;
    if (!userWord_) RecordUserVolume();
    if (userWord_ && volumeSet_ && readyStream_()) SetRunningVolume();
}

std::uint32_t PulseVolume::Get() {
    if (SessionOverrides()) {
        if (!userWord_ && readyStream_()) RecordUserVolume();
        // Until the server has told it, the volume the program would give: the user's is
        // given back on the stream at the end all the same (see End).
        return userWord_.value_or(volume_);
    }
    if (readyStream_())
        if (const std::optional<std::uint32_t> given = StreamVolume()) volume_ = *given;
    return volume_;
}

bool PulseVolume::Set(std::uint32_t word) {
    const bool changed = word != volume_ || !volumeSet_;
    volume_ = word;
    volumeSet_ = true;
    // A volume set on a running stream is one PulseAudio's mixer remembers as the user's
    // choice for the program (and a forced full volume would outlive a killed program). A
    // volume given when a stream connects is not remembered: so a new volume opens the
    // stream anew with it, and the user's own volume is never overwritten. Volumes change
    // only between tones, when the stream plays silence. (On PipeWire the new stream's
    // volume is set once it runs, and the record keeps the user's.)
    return changed && readyStream_();
}

void PulseVolume::End() {
    // The user's volume goes back on our stream (the tone generator gives back what it
    // found at the start, which is the user's once the server had told it), so the session
    // manager remembers it again: the record has done its work, unless another instance
    // still plays at full volume.
    if (!userWord_) return; // nothing was raised before the user's volume was in hand
    // The program's own volume, when it is not the user's, is taken back as well: the
    // stream may carry it, or what the session manager kept from a run that was killed.
    const bool notUsers = volume_ != *userWord_;
    volume_ = *userWord_;
    // The stream may be gone, dropped when the server answered late, while a raise has
    // reached the server all the same: the session manager keeps it for the program. A new
    // stream is opened to give the user's volume back (as it opens, see StreamRuns), and to
    // learn whether the record can go. A busy server that missed one deadline may meet the
    // next, so a raise is worth tries for a while (EndPatience; a few, where the server
    // refuses at once); each is bounded by the context's deadlines.
    const auto until = std::chrono::steady_clock::now() + EndPatience;
    for (int tries = raised_ ? 8 : 1;
         !readyStream_() && tries > 0 && std::chrono::steady_clock::now() < until; --tries)
        reopen_();
    if (!readyStream_()) return; // silent still: the record gives it back at the next start
    if (raised_ || notUsers) SetRunningVolume();
    if (!raised_ && readyStream_() && !OtherInstancePlays())
        WithoutLoopLock([&] { userVolume_.Remove(); });
}

// The volume the server gives our stream, or nothing when it does not say in time.
std::optional<std::uint32_t> PulseVolume::StreamVolume() {
    struct Query {
        PulseContext* context;
        std::optional<std::uint32_t> word;
    } query{&context_, std::nullopt};
    const bool answered = context_.Finish(pa_context_get_sink_input_info(
        context_.Context(), pa_stream_get_index(readyStream_()),
        [](pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
            auto* q = static_cast<Query*>(userdata);
            if (eol == 0 && info) q->word = CvolumeToWord(info->volume);
            PulseContext::Signal(q->context);
        },
        &query));
    if (!answered && context_.State() == PulseContext::Link::Ready) dropLink_();
    return query.word;
}

// Reads the volume the session manager gave the new stream and records it, unless a
// record exists: what it gave may be another instance's full volume, or that of a run
// that was killed, and the user's own is the first one recorded.
void PulseVolume::RecordUserVolume() {
    if (const std::optional<std::uint32_t> given = StreamVolume())
        userWord_ = WithoutLoopLock([&] { return userVolume_.KeepFirst(*given); });
}

// Sets the program's volume on the running stream, over whatever the session manager gave
// it. The session manager remembers it as the program's volume: see VolumeRecord.
void PulseVolume::SetRunningVolume() {
    const pa_cvolume cv = VolumeToCvolume(volume_);
    const bool users = userWord_ && volume_ == *userWord_;
    if (!users) raised_ = true; // before it is sent: an answer too late still counts
    if (!context_.Finish(pa_context_set_sink_input_volume(context_.Context(),
                                                          pa_stream_get_index(readyStream_()), &cv,
                                                          &SignalSuccess, &context_)))
        dropLink_();
    else if (users)
        raised_ = false;
}

// Whether another stream of this program (another instance) plays on the server.
bool PulseVolume::OtherInstancePlays() {
    struct Query {
        PulseContext* context;
        std::uint32_t ours;
        bool other = false;
    } query{&context_, pa_stream_get_index(readyStream_())};
    const bool answered = context_.Finish(pa_context_get_sink_input_info_list(
        context_.Context(),
        [](pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
            auto* q = static_cast<Query*>(userdata);
            if (eol == 0 && info && info->index != q->ours) {
                const char* id = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_ID);
                if (id && q->context->ApplicationId() == id) q->other = true;
            }
            if (eol != 0) PulseContext::Signal(q->context);
        },
        &query));
    return !answered || query.other; // in doubt, keep the record
}

} // namespace platform
